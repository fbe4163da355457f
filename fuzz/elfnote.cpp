// Fuzz target for the ELF package-note reader: any bytes parse without a crash or an out-of-bounds
// read, and what comes out respects the reader's caps.
#include <cstdint>
#include <cstdlib>

#include "platform/ElfNote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ElfNote::ElfInfo info = ElfNote::parseMemory(data, size);
    if (!info.isElf && (!info.packageNote.isEmpty() || info.hasDebugInfo || !info.soname.isEmpty()))
        std::abort();
    if (size_t(info.packageNote.size()) > ElfNote::kMaxNoteBytes || info.soname.size() > 255)
        std::abort();
    if (info.sharedObject && info.soname.isEmpty())
        std::abort();
    return 0;
}
