/*
 * Reads an ELF image through a caller-supplied ReadAt and fills an ElfInfo with the package note,
 * whether .debug_info exists, and the DT_SONAME. parse checks the identification bytes and sets
 * the Reader's class and byte order, then decodes the header fields and passes them to
 * readSections. When the section table is unusable or holds no package note, readSegments scans
 * the PT_NOTE program headers instead. Both paths hand note bytes to scanNotes, which keeps the
 * first package note. readSections also calls readSoname for a dynamic section while no soname is
 * set. parseMemory and parseFile differ only in the ReadAt they build, one over a buffer and one
 * over a file descriptor.
 */
#include "platform/ElfNote.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

// Implementation notes.
// ELF32 and ELF64 in either byte order are read into one neutral form field by field, so no
// structure is ever cast over file bytes. Section headers are preferred (they name .debug_info and
// link the dynamic section to its string table); a file without them is searched through its
// PT_NOTE segments for the package note. Every (offset, size) pair is checked against the file size
// with overflow-safe arithmetic before it is read.

namespace ElfNote {

namespace {

    // Carries the file size, the read callback, and the class and byte order from the
    // identification bytes. is64 and swap start false, and parse sets them before any wider field
    // is decoded. Every multi-byte field goes through u16, u32 or u64, so a big-endian file read
    // on a little-endian host decodes by byte swapping.
    struct Reader {
        uint64_t fileSize;
        // Held by reference, so a Reader must not outlive the ReadAt given to parse.
        const ReadAt& readAt;
        bool is64 = false;
        bool swap = false;

        bool inFile(uint64_t offset, uint64_t size) const
        {
            // Written as a subtraction so that offset + size cannot wrap. With fileSize 100,
            // offset 90 and size 20, the check compares 20 > 10 and fails. An offset past the end
            // fails before the subtraction is reached.
            return offset <= fileSize && size <= fileSize - offset;
        }
        bool read(uint64_t offset, void* buffer, size_t size) const
        {
            return inFile(offset, size) && readAt(offset, buffer, size);
        }
        // Refuses blocks larger than cap before resizing, so a header claiming a huge section
        // never allocates it. A zero-size block succeeds with an empty vector and no call to
        // readAt.
        bool readBlock(uint64_t offset, uint64_t size, uint64_t cap, std::vector<unsigned char>& out) const
        {
            if (size > cap || !inFile(offset, size))
                return false;
            out.resize(size_t(size));
            return size == 0 || readAt(offset, out.data(), size_t(size));
        }
        uint16_t u16(const unsigned char* p) const
        {
            uint16_t v;
            // Copied with memcpy rather than cast, because p can point at any alignment inside a
            // byte buffer.
            std::memcpy(&v, p, 2);
            return swap ? __builtin_bswap16(v) : v;
        }
        uint32_t u32(const unsigned char* p) const
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return swap ? __builtin_bswap32(v) : v;
        }
        uint64_t u64(const unsigned char* p) const
        {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return swap ? __builtin_bswap64(v) : v;
        }
        // An address-sized field.
        uint64_t word(const unsigned char* p) const { return is64 ? u64(p) : u32(p); }
    };

    struct Section {
        uint32_t name = 0;
        uint32_t type = 0;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint32_t link = 0;
    };

    // True when the host stores the low byte first. parse compares this with the file's EI_DATA to
    // decide whether fields need swapping.
    bool little()
    {
        const uint16_t one = 1;
        unsigned char b;
        std::memcpy(&b, &one, 1);
        return b == 1;
    }

    // p must have 40 readable bytes for ELF32 or 64 for ELF64. Flags and address are skipped
    // because nothing here uses them.
    Section sectionAt(const Reader& r, const unsigned char* p)
    {
        Section s;
        s.name = r.u32(p);
        s.type = r.u32(p + 4);
        if (r.is64) { // Elf64_Shdr: name 0, type 4, flags 8, addr 16, offset 24, size 32, link 40
            s.offset = r.u64(p + 24);
            s.size = r.u64(p + 32);
            s.link = r.u32(p + 40);
        } else { // Elf32_Shdr: name 0, type 4, flags 8, addr 12, offset 16, size 20, link 24
            s.offset = r.u32(p + 16);
            s.size = r.u32(p + 20);
            s.link = r.u32(p + 24);
        }
        return s;
    }

    // Walks the notes of one block; keeps the first package note found.
    void scanNotes(const Reader& r, const std::vector<unsigned char>& block, ElfInfo& info)
    {
        size_t at = 0;
        const size_t end = block.size();
        // Each note is a 12-byte header (name size, descriptor size, type), then the name and
        // descriptor, each padded to 4 bytes. The walk ends when fewer than 12 bytes remain.
        while (end - at >= 12) {
            const uint64_t nameSize = r.u32(&block[at]);
            const uint64_t descSize = r.u32(&block[at + 4]);
            const uint32_t type = r.u32(&block[at + 8]);
            at += 12;
            // Rounds up to a multiple of 4: a name size of 4 stays 4, and 5 becomes 8. The sizes
            // are 32-bit values widened to 64 bits, so adding 3 cannot overflow.
            const uint64_t namePadded = (nameSize + 3) & ~uint64_t(3);
            const uint64_t descPadded = (descSize + 3) & ~uint64_t(3);
            // A name running past the block ends the walk, since no later note can be located.
            if (namePadded > end - at)
                return;
            const unsigned char* name = &block[at];
            at += size_t(namePadded);
            // The descriptor must fit unpadded. Its padding is clipped in the next steps, so a
            // last note whose padding is cut off by the block end is still accepted.
            if (descSize > end - at)
                return;
            const unsigned char* desc = &block[at];
            at += size_t(std::min<uint64_t>(descPadded, end - at));
            // A name size of 4 covers "FDO" with its terminating NUL, and memcmp compares all four
            // bytes.
            const bool fdo = nameSize == 4 && std::memcmp(name, "FDO", 4) == 0;
            // Later package notes are skipped once one is stored, but the walk still goes on to
            // the block's end.
            if (fdo && type == kPackageNoteType && info.packageNote.isEmpty()) {
                size_t len = size_t(descSize);
                while (len > 0 && desc[len - 1] == '\0')
                    --len; // the JSON is stored with its terminating NUL (and padding)
                info.packageNote = QByteArray(reinterpret_cast<const char*>(desc), qsizetype(len));
            }
        }
    }

    // DT_SONAME from a dynamic section and its string table.
    void readSoname(
        const Reader& r, const Section& dynamic, const std::vector<Section>& sections, ElfInfo& info)
    {
        std::vector<unsigned char> dyn;
        if (!r.readBlock(dynamic.offset, dynamic.size, kMaxTableBytes, dyn))
            return;
        // Each dynamic entry is a tag word then a value word: 16 bytes in ELF64 and 8 in ELF32, so
        // the value starts at entry / 2. Entries are read up to DT_NULL, and the last DT_SONAME
        // before it is the one kept.
        const size_t entry = r.is64 ? 16 : 8;
        // UINT64_MAX means no DT_SONAME was seen.
        uint64_t sonameOffset = UINT64_MAX;
        for (size_t at = 0; at + entry <= dyn.size(); at += entry) {
            const uint64_t tag = r.word(&dyn[at]);
            if (tag == DT_NULL)
                break;
            if (tag == DT_SONAME)
                sonameOffset = r.word(&dyn[at + entry / 2]);
        }
        // The dynamic section's link field names its string table. A link outside the section list
        // leaves soname empty.
        if (sonameOffset == UINT64_MAX || dynamic.link >= sections.size())
            return;
        const Section& strtab = sections[dynamic.link];
        if (sonameOffset >= strtab.size)
            return;
        char name[256];
        // Reads at most 255 bytes and never past the string table's end. For example, a 40-byte
        // table with the name at 30 reads 10 bytes.
        const uint64_t want = std::min<uint64_t>(sizeof name - 1, strtab.size - sonameOffset);
        // Keeps strtab.offset + sonameOffset from wrapping before Reader::read checks the range
        // against the file.
        if (strtab.offset > UINT64_MAX - sonameOffset
            || !r.read(strtab.offset + sonameOffset, name, size_t(want)))
            return;
        // Terminating at want and then taking strlen stops the soname at its first NUL. A name
        // longer than 255 bytes is cut at 255.
        name[want] = '\0';
        info.soname = QByteArray(name, qsizetype(std::strlen(name)));
    }

    // Returns false when the section table itself cannot be used: no table, entries smaller than a
    // header, or an oversized or unreadable table. parse then falls back to program headers. Once
    // the table is read it returns true, even if names, notes or the soname are missing.
    bool readSections(
        const Reader& r, uint64_t shoff, uint32_t shnum, uint32_t shstrndx, uint16_t shentsize, ElfInfo& info)
    {
        const size_t minEntry = r.is64 ? 64 : 40;
        if (shoff == 0 || shentsize < minEntry)
            return false;
        std::vector<unsigned char> table;
        // Extended numbering: a count of 0 (or an index of SHN_XINDEX) lives in section 0.
        if (shnum == 0 || shstrndx == SHN_XINDEX) {
            // Sized for the larger ELF64 header; only minEntry bytes are read into it.
            unsigned char first[64];
            if (!r.read(shoff, first, minEntry))
                return false;
            const Section zero = sectionAt(r, first);
            // With extended numbering the real count is section 0's size and the string-table
            // index is its link. The count is clamped to 32 bits here, and kMaxSections then
            // rejects anything too large.
            if (shnum == 0)
                shnum = uint32_t(std::min<uint64_t>(zero.size, UINT32_MAX));
            if (shstrndx == SHN_XINDEX)
                shstrndx = zero.link;
        }
        // shnum is at most 4096 and shentsize at most 65535, so the product cannot overflow.
        // readBlock also caps it at kMaxTableBytes; for example, 4096 × 64 = 262144 bytes fits.
        if (shnum == 0 || shnum > kMaxSections
            || !r.readBlock(shoff, uint64_t(shnum) * shentsize, kMaxTableBytes, table))
            return false;
        std::vector<Section> sections;
        sections.reserve(shnum);
        // Entries sit shentsize apart, which may exceed the header size. readBlock guaranteed
        // shnum × shentsize bytes, and shentsize ≥ minEntry, so each sectionAt stays inside table.
        for (uint32_t i = 0; i < shnum; ++i)
            sections.push_back(sectionAt(r, &table[size_t(i) * shentsize]));

        std::vector<unsigned char> names;
        // Names resolve only when shstrndx points at a string table. Otherwise names stays empty
        // and no section counts as .debug_info.
        if (shstrndx < sections.size() && sections[shstrndx].type == SHT_STRTAB)
            r.readBlock(sections[shstrndx].offset, sections[shstrndx].size, kMaxTableBytes, names);
        static constexpr char kDebugInfo[] = ".debug_info";
        std::vector<unsigned char> notes;
        for (const Section& s : sections) {
            // sizeof kDebugInfo includes the NUL, so only the exact name ".debug_info" matches,
            // not a longer name that starts with it. SHT_NOBITS sections have no bytes in the file
            // and are not counted.
            if (s.type != SHT_NOBITS && s.name < names.size() && names.size() - s.name >= sizeof kDebugInfo
                && std::memcmp(&names[s.name], kDebugInfo, sizeof kDebugInfo) == 0)
                info.hasDebugInfo = true;
            // The notes buffer is reused for each section, and note sections over kMaxNoteBytes
            // are skipped.
            if (s.type == SHT_NOTE && info.packageNote.isEmpty()
                && r.readBlock(s.offset, s.size, kMaxNoteBytes, notes))
                scanNotes(r, notes, info);
            if (s.type == SHT_DYNAMIC && info.soname.isEmpty())
                readSoname(r, s, sections, info);
        }
        return true;
    }

    void readSegments(const Reader& r, uint64_t phoff, uint32_t phnum, uint16_t phentsize, ElfInfo& info)
    {
        const size_t minEntry = r.is64 ? 56 : 32;
        // PN_XNUM means the real count lives in section 0, which this path does not read, so such
        // files get no segment scan.
        if (phoff == 0 || phnum == 0 || phnum == PN_XNUM || phentsize < minEntry)
            return;
        std::vector<unsigned char> table;
        if (!r.readBlock(phoff, uint64_t(phnum) * phentsize, kMaxTableBytes, table))
            return;
        std::vector<unsigned char> notes;
        // Stops at the first segment that yields a package note.
        for (uint32_t i = 0; i < phnum && info.packageNote.isEmpty(); ++i) {
            const unsigned char* p = &table[size_t(i) * phentsize];
            // The segment type is the first 32-bit field in both classes.
            if (r.u32(p) != PT_NOTE)
                continue;
            // Elf64_Phdr: type 0, flags 4, offset 8, vaddr 16, paddr 24, filesz 32;
            // Elf32_Phdr: type 0, offset 4, vaddr 8, paddr 12, filesz 16.
            const uint64_t offset = r.is64 ? r.u64(p + 8) : r.u32(p + 4);
            const uint64_t size = r.is64 ? r.u64(p + 32) : r.u32(p + 16);
            if (r.readBlock(offset, size, kMaxNoteBytes, notes))
                scanNotes(r, notes, info);
        }
    }

} // namespace

ElfInfo parse(uint64_t fileSize, const ReadAt& read)
{
    ElfInfo info;
    Reader r { fileSize, read };
    unsigned char h[64];
    // The identification bytes come first, because class and byte order decide how every later
    // field is decoded. Any failure before isElf is set returns an ElfInfo with isElf false.
    if (!r.read(0, h, EI_NIDENT) || std::memcmp(h, ELFMAG, SELFMAG) != 0)
        return info;
    if (h[EI_CLASS] != ELFCLASS32 && h[EI_CLASS] != ELFCLASS64)
        return info;
    if (h[EI_DATA] != ELFDATA2LSB && h[EI_DATA] != ELFDATA2MSB)
        return info;
    r.is64 = h[EI_CLASS] == ELFCLASS64;
    r.swap = (h[EI_DATA] == ELFDATA2LSB) != little();
    const size_t headerSize = r.is64 ? 64 : 52;
    // Rereads the whole header now that its size is known: 64 bytes for ELF64, 52 for ELF32. A
    // shorter file is treated as not ELF.
    if (!r.read(0, h, headerSize))
        return info;
    const uint16_t type = r.u16(h + 16);
    uint64_t phoff, shoff;
    uint16_t phentsize, phnum, shentsize, shnum, shstrndx;
    if (r.is64) { // Elf64_Ehdr: phoff 32, shoff 40, phentsize 54, phnum 56, shentsize 58, shnum 60, shstrndx
                  // 62
        phoff = r.u64(h + 32);
        shoff = r.u64(h + 40);
        phentsize = r.u16(h + 54);
        phnum = r.u16(h + 56);
        shentsize = r.u16(h + 58);
        shnum = r.u16(h + 60);
        shstrndx = r.u16(h + 62);
    } else { // Elf32_Ehdr: phoff 28, shoff 32, phentsize 42, phnum 44, shentsize 46, shnum 48, shstrndx 50
        phoff = r.u32(h + 28);
        shoff = r.u32(h + 32);
        phentsize = r.u16(h + 42);
        phnum = r.u16(h + 44);
        shentsize = r.u16(h + 46);
        shnum = r.u16(h + 48);
        shstrndx = r.u16(h + 50);
    }
    // Set once the header is decoded. Tables that fail to read afterwards still leave isElf true.
    info.isElf = true;
    // Program headers are scanned only when the section path fails or finds no package note, so a
    // note found through sections is kept.
    if (!readSections(r, shoff, shnum, shstrndx, shentsize, info) || info.packageNote.isEmpty())
        readSegments(r, phoff, phnum, phentsize, info);
    // Both conditions are needed: an ET_DYN file without DT_SONAME stays false.
    info.sharedObject = type == ET_DYN && !info.soname.isEmpty();
    return info;
}

ElfInfo parseMemory(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Checks bounds in the same overflow-safe way as Reader::inFile. The buffer must stay valid
    // for the duration of the call.
    return parse(size, [bytes, size](uint64_t offset, void* buffer, size_t n) {
        if (offset > size || n > size - offset)
            return false;
        std::memcpy(buffer, bytes + offset, n);
        return true;
    });
}

ElfInfo parseFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on something such as a FIFO. The fstat test then
    // rejects anything that is not a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st { };
    ElfInfo info;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // pread may return fewer bytes than asked, so the loop continues from where it stopped.
        // EINTR retries, and an error or end of file fails the whole read.
        info = parse(uint64_t(st.st_size), [fd](uint64_t offset, void* buffer, size_t n) {
            auto* p = static_cast<char*>(buffer);
            while (n > 0) {
                const ssize_t got = ::pread(fd, p, n, off_t(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                // A result of 0 is end of file, for example a file that shrank after fstat.
                if (got <= 0)
                    return false;
                p += got;
                n -= size_t(got);
                offset += uint64_t(got);
            }
            return true;
        });
    }
    ::close(fd);
    return info;
}

} // namespace ElfNote
