#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QString>

// A bounds-checked reader for the few things the version reader wants from an ELF file: the
// package-metadata note (owner "FDO", type 0xcafe1a7e, a JSON object), whether a .debug_info
// section exists, and the DT_SONAME of a shared object. Files come from other users (any process's
// executable), so every offset and size is checked, nothing large is read (headers, note sections
// and the dynamic string table only, each capped) and the file is never run or mapped.
namespace ElfNote {

constexpr uint32_t kPackageNoteType = 0xcafe1a7e;
constexpr size_t kMaxNoteBytes = 64 * 1024; // one note section or segment
constexpr size_t kMaxTableBytes = 1024 * 1024; // section headers, string tables, dynamic section
constexpr unsigned kMaxSections = 4096;

struct ElfInfo {
    bool isElf = false; // a well-formed ELF header was read
    QByteArray packageNote; // the note's JSON text, empty when there is none
    bool hasDebugInfo = false; // a .debug_info section is present
    bool sharedObject = false; // ET_DYN with a DT_SONAME
    QByteArray soname; // DT_SONAME, empty when none
};

// Reads `size` bytes at `offset` into `buffer`; false when the range cannot be read whole.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// Parses an ELF image of `fileSize` bytes read through `read`.
ElfInfo parse(uint64_t fileSize, const ReadAt& read);
// Parses an image in memory (tests, fuzzing).
ElfInfo parseMemory(const void* data, size_t size);
// Parses a file; an unreadable or non-ELF file gives isElf false.
ElfInfo parseFile(const QString& path);

} // namespace ElfNote
