// The ELF note reader, the dpkg database and the version source on fixture files built with the
// tests, hand-made ELF images and a fixture dpkg folder.
#include "platform/VersionSource.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/DpkgDb.h"
#include "platform/ElfNote.h"
#include "tests/support/TestPaths.h"
#include "tests/support/FileProbes.h"

using Version::VersionData;

namespace {

using TestFiles::readAll;

// The fixture paths come from compile definitions. kNoted carries a package note, kPlain has none,
// and kShared is a shared object with a soname.
const QString kNoted = QStringLiteral(QRV_FIXTURE_NOTED);
const QString kPlain = QStringLiteral(QRV_FIXTURE_PLAIN);
const QString kShared = QStringLiteral(QRV_FIXTURE_SHARED);
const QString kDpkg = TestFixturesDir() + QStringLiteral("/dpkg");

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from writeFile. The calling test carries on, but
    // it is already marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A minimal ELF image: header, one PT_NOTE program header, and the notes; no sections.
class ElfImage {
public:
    ElfImage(bool is64, bool bigEndian)
        : m_is64(is64)
        , m_big(bigEndian)
    {
    }
    void addNote(const QByteArray& owner, uint32_t type, const QByteArray& desc)
    {
        // namesz counts the owner's NUL, and the name and desc are each padded to 4 bytes. Owner
        // "FDO" gives namesz 4 with no padding, while desc "wrong type" gives descsz 10 followed
        // by 12 bytes.
        put32(m_notes, uint32_t(owner.size() + 1));
        put32(m_notes, uint32_t(desc.size()));
        put32(m_notes, type);
        QByteArray name = owner + '\0';
        while (name.size() % 4)
            name += '\0';
        m_notes += name;
        QByteArray d = desc;
        while (d.size() % 4)
            d += '\0';
        m_notes += d;
    }
    QByteArray build() const
    {
        // These are the standard ELF header and program header sizes for 64-bit (64, 56) and
        // 32-bit (52, 32) images.
        const int ehsize = m_is64 ? 64 : 52;
        const int phsize = m_is64 ? 56 : 32;
        QByteArray out(ehsize, '\0');
        std::memcpy(out.data(),
            "\x7f"
            "ELF",
            4);
        // e_ident: class 2 is 64-bit and 1 is 32-bit, data 2 is big-endian and 1 is little-endian,
        // and version is 1.
        out[4] = char(m_is64 ? 2 : 1);
        out[5] = char(m_big ? 2 : 1);
        out[6] = 1;
        set16(out, 16, 2); // ET_EXEC
        // e_machine is 62 (x86-64) or 3 (i386), set to match the class.
        set16(out, 18, m_is64 ? 62 : 3);
        if (m_is64) {
            // e_phoff, e_phentsize and e_phnum sit at 32, 54 and 56 in a 64-bit header, and at 28,
            // 42 and 44 in a 32-bit one.
            set64(out, 32, uint64_t(ehsize)); // phoff
            set16(out, 54, uint16_t(phsize));
            set16(out, 56, 1);
        } else {
            set32(out, 28, uint32_t(ehsize));
            set16(out, 42, uint16_t(phsize));
            set16(out, 44, 1);
        }
        QByteArray ph(phsize, '\0');
        // The notes follow the single program header directly: offset 120 for 64-bit, 84 for
        // 32-bit.
        const uint64_t noteOffset = uint64_t(ehsize + phsize);
        set32(ph, 0, 4); // PT_NOTE
        if (m_is64) {
            // p_offset and p_filesz are at 8 and 32 in a 64-bit program header, and at 4 and 16 in
            // a 32-bit one. p_type is at 0 for both.
            set64(ph, 8, noteOffset);
            set64(ph, 32, uint64_t(m_notes.size()));
        } else {
            set32(ph, 4, uint32_t(noteOffset));
            set32(ph, 16, uint32_t(m_notes.size()));
        }
        return out + ph + m_notes;
    }

private:
    void put32(QByteArray& b, uint32_t v) const
    {
        QByteArray four(4, '\0');
        set32(four, 0, v);
        b += four;
    }
    void set16(QByteArray& b, int at, uint16_t v) const
    {
        for (int i = 0; i < 2; ++i)
            b[at + i] = char(v >> (8 * (m_big ? 1 - i : i)));
    }
    void set32(QByteArray& b, int at, uint32_t v) const
    {
        // The image's byte order is chosen per byte: 0x01020304 is written as 04 03 02 01
        // little-endian and 01 02 03 04 big-endian.
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * (m_big ? 3 - i : i)));
    }
    void set64(QByteArray& b, int at, uint64_t v) const
    {
        for (int i = 0; i < 8; ++i)
            b[at + i] = char(v >> (8 * (m_big ? 7 - i : i)));
    }
    bool m_is64;
    bool m_big;
    QByteArray m_notes;
};

ElfNote::ElfInfo parse(const QByteArray& image)
{
    return ElfNote::parseMemory(image.constData(), size_t(image.size()));
}

// The JSON has no NUL of its own; tests add one where the note should carry it.
const QByteArray kJson = R"({"type":"deb","name":"x","version":"1.2"})";

TEST(ElfNoteReader, BuiltFixtures)
{
    const ElfNote::ElfInfo noted = ElfNote::parseFile(kNoted);
    ASSERT_TRUE(noted.isElf);
    EXPECT_TRUE(noted.packageNote.contains(R"("name":"fixture-product")")) << noted.packageNote.constData();
    // The reader must strip the terminating NUL and the 4-byte padding from the desc.
    EXPECT_TRUE(noted.packageNote.endsWith('}')) << "no NUL or padding after the JSON";
    EXPECT_FALSE(noted.hasDebugInfo);
    EXPECT_FALSE(noted.sharedObject);

    const ElfNote::ElfInfo plain = ElfNote::parseFile(kPlain);
    EXPECT_TRUE(plain.isElf);
    EXPECT_TRUE(plain.packageNote.isEmpty());
    EXPECT_TRUE(plain.hasDebugInfo);

    const ElfNote::ElfInfo shared = ElfNote::parseFile(kShared);
    EXPECT_TRUE(shared.sharedObject);
    EXPECT_EQ(shared.soname, QByteArray("libqrv_fixture_shared.so.3"));
}

TEST(ElfNoteReader, ClassesAndByteOrdersThroughSegments)
{
    for (const bool is64 : { false, true })
        for (const bool big : { false, true }) {
            SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << big);
            ElfImage img(is64, big);
            img.addNote("GNU", 3, QByteArray(20, 'b'));
            // Only owner "FDO" with kPackageNoteType counts, so the notes before it, with a wrong
            // owner or type, must be walked past. The trailing NUL of the last note is not part of
            // the result.
            img.addNote("FDX", ElfNote::kPackageNoteType, "wrong owner");
            img.addNote("FDO", 1, "wrong type");
            img.addNote("FDO", ElfNote::kPackageNoteType, kJson + '\0');
            const ElfNote::ElfInfo info = parse(img.build());
            EXPECT_TRUE(info.isElf);
            EXPECT_EQ(info.packageNote, kJson);
        }
}

TEST(ElfNoteReader, DamagedAndHostileImages)
{
    ElfImage good(true, false);
    good.addNote("FDO", ElfNote::kPackageNoteType, kJson);
    const QByteArray image = good.build();

    // Every truncation: never a crash, never a note that is not whole.
    for (int size = 0; size < image.size(); ++size) {
        const ElfNote::ElfInfo info = parse(image.left(size));
        EXPECT_TRUE(info.packageNote.isEmpty()) << size;
        // The image is 64-bit, so it counts as ELF once its whole 64-byte header is present, and
        // the note is absent in every cut.
        EXPECT_EQ(info.isElf, size >= 64) << size;
    }

    // A note whose size runs past its segment.
    QByteArray longDesc = image;
    // The notes start at 64 + 56 = 120. After the 4-byte namesz comes descsz at 124, and setting
    // its two low little-endian bytes to 0xff makes it at least 65535, far past the segment.
    const int descSizeAt = 64 + 56 + 4;
    longDesc[descSizeAt] = char(0xff);
    longDesc[descSizeAt + 1] = char(0xff);
    EXPECT_TRUE(parse(longDesc).packageNote.isEmpty());

    // A segment larger than the cap is not read.
    ElfImage huge(true, false);
    // The desc alone is kMaxNoteBytes, so with its header and name the segment is larger than the
    // cap.
    huge.addNote("FDO", ElfNote::kPackageNoteType, QByteArray(int(ElfNote::kMaxNoteBytes), 'j'));
    EXPECT_TRUE(parse(huge.build()).packageNote.isEmpty());

    // A program header table said to be at the end of the 64-bit range.
    QByteArray farTable = image;
    // e_phoff is set to 2^64 - 1, so adding the table size to it would wrap around if unchecked.
    for (int i = 32; i < 40; ++i)
        farTable[i] = char(0xff);
    EXPECT_TRUE(parse(farTable).packageNote.isEmpty());

    EXPECT_FALSE(parse("#!/bin/sh\necho hello\n").isElf);
    EXPECT_FALSE(parse(QByteArray()).isElf);
}

TEST(ElfNoteReader, TruncatedAndForeignFiles)
{
    QTemporaryDir dir;
    const QByteArray bytes = readAll(kNoted);
    // The file must be large enough that cutting it in half still keeps the note segment found
    // below.
    ASSERT_GT(bytes.size(), 4096);
    const QString cut = dir.filePath(QStringLiteral("cut"));
    // Without its section headers (at the end) the note is still found through its segment.
    writeFile(cut, bytes.left(bytes.size() / 2));
    EXPECT_FALSE(ElfNote::parseFile(cut).packageNote.isEmpty());
    // 40 bytes is shorter than even a 32-bit ELF header (52), so the file is not ELF.
    writeFile(cut, bytes.left(40));
    EXPECT_FALSE(ElfNote::parseFile(cut).isElf);
    const QString text = dir.filePath(QStringLiteral("text"));
    writeFile(text, "not an executable\n");
    EXPECT_FALSE(ElfNote::parseFile(text).isElf);
    EXPECT_FALSE(ElfNote::parseFile(dir.path()).isElf) << "a folder";
    EXPECT_FALSE(ElfNote::parseFile(dir.filePath(QStringLiteral("missing"))).isElf);
}

TEST(VersionNumbers, LeadingFourParts)
{
    // An epoch such as "1:" is dropped, and numbers stop at '-', '~' or any non-digit. Missing
    // parts are 0. A part above 65535, even one too long for 64 bits, becomes 65535.
    const std::pair<const char*, std::array<uint16_t, 4>> cases[] = {
        { "252.38-1~deb12u1", { 252, 38, 0, 0 } },
        { "1:2.4.1-3~deb12u1", { 2, 4, 1, 0 } },
        { "1.2.3.4.5", { 1, 2, 3, 4 } },
        { "70000.1", { 65535, 1, 0, 0 } },
        { "99999999999999999999.2", { 65535, 2, 0, 0 } },
        { "9.1-1", { 9, 1, 0, 0 } },
        { "2.0~rc1", { 2, 0, 0, 0 } },
        { "", { 0, 0, 0, 0 } },
        { "abc", { 0, 0, 0, 0 } },
        { "5.", { 5, 0, 0, 0 } },
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(Version::parseNumbers(QString::fromLatin1(text)), want) << text;
}

TEST(Dpkg, LookUpThroughTheUsrMerge)
{
    DpkgDatabase db(kDpkg, kDpkg + QStringLiteral("/doc"));
    for (const char* path : { "/usr/bin/foo", "/bin/foo" }) {
        SCOPED_TRACE(path);
        // The list file names /bin/foo, yet both spellings of the path resolve to it, and
        // listedPath keeps the form written in the list.
        const auto pkg = db.lookup(QString::fromLatin1(path));
        ASSERT_TRUE(pkg);
        EXPECT_EQ(pkg->name, QStringLiteral("foo"));
        EXPECT_EQ(pkg->version, QStringLiteral("1:2.4.1-3~deb12u1"));
        EXPECT_EQ(pkg->maintainer, QStringLiteral("Foo Maintainers <foo@example.org>"));
        EXPECT_EQ(pkg->summary, QStringLiteral("frobnicates the foo"));
        EXPECT_EQ(pkg->homepage, QStringLiteral("https://foo.example.org"));
        EXPECT_EQ(pkg->copyright, QStringLiteral("2001-2024 The Foo Authors"));
        EXPECT_EQ(pkg->listedPath, QStringLiteral("/bin/foo"));
    }
    const auto lib = db.lookup(QStringLiteral("/usr/lib/x86_64-linux-gnu/libbaz.so.1"));
    ASSERT_TRUE(lib) << "a multi-arch list file";
    EXPECT_EQ(lib->name, QStringLiteral("libbaz"));
    EXPECT_EQ(lib->copyright, QStringLiteral("Copyright (C) 2001 Baz Team"));
    // A file listed by a package that the status file marks as removed is not reported.
    EXPECT_FALSE(db.lookup(QStringLiteral("/usr/bin/bar"))) << "listed, but the package is removed";
    EXPECT_FALSE(db.lookup(QStringLiteral("/usr/bin/nothing")));
}

TEST(Dpkg, AliasesOfAPath)
{
    using V = std::vector<QString>;
    // Only the usr-merged top folders get an alias, each in both directions. /opt gets none, and
    // /usr/binary is not taken as /usr/bin followed by more text.
    EXPECT_EQ(DpkgDatabase::aliases(QStringLiteral("/usr/sbin/x")),
        (V { QStringLiteral("/usr/sbin/x"), QStringLiteral("/sbin/x") }));
    EXPECT_EQ(DpkgDatabase::aliases(QStringLiteral("/lib64/ld.so")),
        (V { QStringLiteral("/lib64/ld.so"), QStringLiteral("/usr/lib64/ld.so") }));
    EXPECT_EQ(DpkgDatabase::aliases(QStringLiteral("/opt/x")), (V { QStringLiteral("/opt/x") }));
    EXPECT_EQ(DpkgDatabase::aliases(QStringLiteral("/usr/binary")), (V { QStringLiteral("/usr/binary") }));
}

// A copy of the fixture admin folder that lists the built plain fixture as a file of "foo".
class DpkgCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only status and one list file are copied, and the list names the built kPlain, so
        // lookups of kPlain resolve to "foo".
        admin = m_dir.filePath(QStringLiteral("dpkg"));
        ASSERT_TRUE(QDir().mkpath(admin + QStringLiteral("/info")));
        writeFile(admin + QStringLiteral("/status"), readAll(kDpkg + QStringLiteral("/status")));
        writeFile(admin + QStringLiteral("/info/foo.list"), QFile::encodeName(kPlain) + '\n');
    }
    void touchStatus(const QByteArray& text)
    {
        writeFile(admin + QStringLiteral("/status"), text);
        // Make sure the modification time differs even on coarse clocks.
        struct timespec times[2] = { { 0, UTIME_OMIT }, { time(nullptr) + 5, 0 } };
        ::utimensat(AT_FDCWD, QFile::encodeName(admin + QStringLiteral("/status")).constData(), times, 0);
    }
    QTemporaryDir m_dir;
    QString admin;
};

// Things in place of the database's files neither block (a FIFO) nor are read whole (a device,
// a huge file); the rest of the database still answers.
TEST_F(DpkgCopy, ThingsInPlaceOfItsFilesAreSkipped)
{
    // The FIFO would block a plain read, the /dev/zero link never ends, and the 40 MiB file is too
    // big. Each must be skipped while foo.list is still used.
    ASSERT_EQ(::mkfifo(QFile::encodeName(admin + QStringLiteral("/info/fifo.list")).constData(), 0600), 0);
    ASSERT_EQ(
        ::symlink("/dev/zero", QFile::encodeName(admin + QStringLiteral("/info/zero.list")).constData()), 0);
    {
        QFile huge(admin + QStringLiteral("/info/huge.list"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(40LL * 1024 * 1024));
    }
    const QString doc = m_dir.filePath(QStringLiteral("doc"));
    ASSERT_TRUE(QDir().mkpath(doc + QStringLiteral("/foo")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(doc + QStringLiteral("/foo/copyright")).constData(), 0600), 0);
    DpkgDatabase db(admin, doc);
    const auto pkg = db.lookup(kPlain);
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->name, QStringLiteral("foo"));
    EXPECT_EQ(pkg->copyright, QString());
    // A status file that is a FIFO: no packages, no hang.
    QFile::remove(admin + QStringLiteral("/status"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(admin + QStringLiteral("/status")).constData(), 0600), 0);
    DpkgDatabase fifo(admin, doc);
    EXPECT_FALSE(fifo.lookup(kPlain));
}

TEST_F(DpkgCopy, SourceFallsBackToThePackage)
{
    Version::LinuxVersionSource source(admin, kDpkg + QStringLiteral("/doc"));
    // kPlain has no package note, so every item comes from the "foo" package. The internal and
    // original names come from the file name.
    const VersionData d = source.read(kPlain);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.items[Version::kCompanyName], QStringLiteral("Foo Maintainers <foo@example.org>"));
    EXPECT_EQ(d.items[Version::kFileDescription], QStringLiteral("frobnicates the foo"));
    EXPECT_EQ(d.items[Version::kFileVersion], QStringLiteral("1:2.4.1-3~deb12u1"));
    EXPECT_EQ(d.items[Version::kInternalName], QStringLiteral("qrv_fixture_plain"));
    EXPECT_EQ(d.items[Version::kLegalCopyright], QStringLiteral("2001-2024 The Foo Authors"));
    EXPECT_EQ(d.items[Version::kOriginalFilename], QStringLiteral("qrv_fixture_plain"));
    EXPECT_EQ(d.items[Version::kProductName], QStringLiteral("foo"));
    EXPECT_EQ(d.items[Version::kComments], QStringLiteral("https://foo.example.org"));
    EXPECT_EQ(d.fileVersion, (std::array<uint16_t, 4> { 2, 4, 1, 0 }));
    // kFlagDebug follows from the plain fixture having debug info. The "~" in the version does not
    // set a pre-release flag.
    EXPECT_EQ(d.flags, uint32_t(Version::kFlagDebug)) << "debug info; no pre-release from the ~";

    // The database is read again once its status file changes.
    QByteArray status = readAll(admin + QStringLiteral("/status"));
    // A fresh source is built after the change, and it must see the new version.
    status.replace("Version: 1:2.4.1-3~deb12u1", "Version: 3.0");
    touchStatus(status);
    Version::LinuxVersionSource fresh(admin, kDpkg + QStringLiteral("/doc"));
    EXPECT_EQ(fresh.read(kPlain).items[Version::kFileVersion], QStringLiteral("3.0"));
}

TEST_F(DpkgCopy, NoteWinsItemByItem)
{
    Version::LinuxVersionSource source(admin, kDpkg + QStringLiteral("/doc"));
    // The noted fixture is also listed as "foo"'s file nowhere, yet every item is taken from its
    // note. kLegalTrademarks stays empty, and flags are 0 because the fixture has no debug info.
    const VersionData d = source.read(kNoted);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.items[Version::kCompanyName], QStringLiteral("Fixture Vendor"));
    EXPECT_EQ(d.items[Version::kFileDescription], QStringLiteral("Fixture program for tests"));
    EXPECT_EQ(d.items[Version::kFileVersion], QStringLiteral(QRV_PROJECT_VERSION));
    EXPECT_EQ(d.items[Version::kProductVersion], QStringLiteral(QRV_PROJECT_VERSION));
    EXPECT_EQ(d.items[Version::kLegalCopyright], QStringLiteral("Copyright 2026 Fixture Vendor"));
    EXPECT_EQ(d.items[Version::kOriginalFilename], QStringLiteral("qrv_fixture_noted"));
    EXPECT_EQ(d.items[Version::kProductName], QStringLiteral("fixture-product"));
    EXPECT_EQ(d.items[Version::kComments], QStringLiteral("https://fixture.example"));
    EXPECT_TRUE(d.items[Version::kLegalTrademarks].isEmpty());
    EXPECT_EQ(d.flags, 0u);
    const auto n = Version::parseNumbers(QStringLiteral(QRV_PROJECT_VERSION));
    EXPECT_EQ(d.fileVersion, n);

    const VersionData lib = source.read(kShared);
    // kShared has no package note and is not in the copied list, so nothing is found.
    EXPECT_FALSE(lib.found) << "neither a note nor a package";
}

TEST_F(DpkgCopy, CacheFollowsTheFile)
{
    Version::LinuxVersionSource source(admin, kDpkg + QStringLiteral("/doc"));
    const QString copy = m_dir.filePath(QStringLiteral("prog"));
    writeFile(copy, readAll(kNoted));
    EXPECT_TRUE(source.read(copy).found);
    // Rewriting the same path with a script must drop the earlier result for that path.
    writeFile(copy, "#!/bin/sh\n");
    EXPECT_FALSE(source.read(copy).found) << "a changed file is read again";
    EXPECT_FALSE(source.read(m_dir.filePath(QStringLiteral("missing"))).found);
    // An empty path is answered as not found.
    EXPECT_FALSE(source.read(QString()).found);
}

TEST(VersionSmoke, SystemctlBelongsToSystemd)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/systemctl")))
        GTEST_SKIP() << "/usr/bin/systemctl is not installed here (Debian package systemd)";
    Version::LinuxVersionSource source;
    const VersionData d = source.read(QStringLiteral("/usr/bin/systemctl"));
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.items[Version::kProductName], QStringLiteral("systemd"));
    // An installed distribution version is not expected to be marked pre-release.
    EXPECT_FALSE(d.flags & Version::kFlagPreRelease);
}

} // namespace
