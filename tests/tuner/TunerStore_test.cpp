// The tuner's own settings file: slots, original settings and the first-run flag.
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"
#include "tuner/TunerStore.h"

// With TempHome in place the default file sits under the temporary home as config/Kestrune1.ini,
// so every later test here touches only that temporary copy.
TEST(TunerStore, FileLivesInTheSettingsFolder)
{
    TempHome home;
    EXPECT_EQ(TunerStore::defaultFileName(), home.path() + QStringLiteral("/config/Kestrune1.ini"));
}

TEST(TunerStore, SlotRoundTripThroughTheFile)
{
    TempHome home;
    // Fields go in constructor order: window, duplicate ACKs, TTL, MTU, Tcp1323Opts, then three
    // flags. The expected text below writes MTU=1500 last, so the file order differs from the
    // field order.
    const TuningValues v { 224360, 3, 64, 1500, 1, 1, 1, 0 };
    {
        // The first store is destroyed at the end of this block, so the second one below has to
        // read the values back from disk.
        TunerStore store;
        ASSERT_TRUE(store.save(TunerStore::userSection(3), v));
    }
    TunerStore again;
    EXPECT_EQ(again.load(TunerStore::userSection(3)), v);
    QFile f(TunerStore::defaultFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read as UTF-8 text and checked for CRLF line ends and the exact key order within
    // the section.
    const QString text = QString::fromUtf8(f.readAll());
    // Raw section names and decimal values, in their fixed order.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "[User Setting 3]\r\nTcpWindowSize=224360\r\nTcpMaxDupAcks=3\r\nDefaultTTL=64\r\nTcp1323Opts=1\r\n"
        "SackOpts=1\r\nEnablePMTUDiscovery=1\r\nEnablePMTUBHDetect=0\r\nMTU=1500\r\n")))
        << text.toStdString();
}

TEST(TunerStore, NeverSavedSlotReadsOneEverywhere)
{
    TempHome home;
    TunerStore store;
    // A slot that was never written loads 1 in every field, not zero, and this holds for each of
    // the five slots.
    const TuningValues ones { 1, 1, 1, 1, 1, 1, 1, 1 };
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(store.load(TunerStore::userSection(n)), ones);
}

TEST(TunerStore, OriginalSettingsAndFlag)
{
    TempHome home;
    TunerStore store;
    // A fresh temporary home has no flag yet. Recording sets it, stores the values under the
    // original section and keeps the adapter name as MTUAdapter right after MTU.
    EXPECT_FALSE(store.originalSettingsRecorded());
    const TuningValues v { 131072, 3, 64, 1400, 3, 1, 1, 0 };
    ASSERT_TRUE(store.recordOriginalSettings(v, QStringLiteral("eth0")));
    TunerStore again;
    EXPECT_TRUE(again.originalSettingsRecorded());
    EXPECT_EQ(again.load(TunerStore::originalSection()), v);
    EXPECT_EQ(again.originalAdapter(), QStringLiteral("eth0"));
    QFile f(TunerStore::defaultFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Settings]\r\nOriginalSettingsRecorded=1\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("MTU=1400\r\nMTUAdapter=eth0\r\n")) << text.constData();
}

TEST(TunerStore, UnwritableFileIsReported)
{
    TempHome home;
    // A file stands where the folder would be.
    QFile blocker(home.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through a regular file, so the folder can't be made and save reports false.
    TunerStore store(home.path() + QStringLiteral("/blocker/Kestrune1.ini"));
    EXPECT_FALSE(store.save(TunerStore::userSection(1), TuningValues {}));
}

namespace {

// Returns an empty array when the file can't be opened, so a comparison against expected bytes
// then simply fails.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A file that is there but was not read cleanly is never written over, whatever is asked: the
// user's slots may be in it. The store says why, and every save is refused.
TEST(TunerStore, FileNotReadCleanlyIsNeverWrittenOver)
{
    struct Case {
        const char* what;
        std::optional<HostileFiles::Kind> kind; // else a regular file with these bytes
        QByteArray bytes;
    };
    // The literal is split so the hex escape ends after its two digits instead of running into the
    // letters after it. 64 zero bytes and a section header follow.
    const QByteArray binary = QByteArray("\x7f"
                                         "ELF\x02\x01\x01",
                                  7)
        + QByteArray(64, '\0') + "\xff\xfe[User Setting 1]\n";
    // The last case holds one good slot followed by a section header without its closing bracket,
    // so even a partly readable file counts as not read cleanly.
    const Case cases[] = {
        { "fifo", HostileFiles::Kind::Fifo, {} },
        { "folder", HostileFiles::Kind::Folder, {} },
        { "link to /dev/zero", HostileFiles::Kind::DeviceLink, {} },
        { "huge", HostileFiles::Kind::Huge, {} },
        { "binary", std::nullopt, binary },
        { "a slot and a broken line", std::nullopt,
            "[User Setting 1]\r\nTcpWindowSize=65535\r\n[User Setting 2\r\nDefaultTTL=64\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString path = TunerStore::defaultFileName();
        if (c.kind) {
            ASSERT_FALSE(HostileFiles::make(path, *c.kind).isEmpty());
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The QFile closes when this block ends, so the bytes are on disk before the store
            // opens the path.
            f.write(c.bytes);
        }
        // The fingerprint is taken before the store exists and compared after the refused calls.
        // This also covers special files whose bytes can't be read back.
        const std::string before = HostileFiles::fingerprint(path);
        TunerStore store;
        EXPECT_FALSE(store.problem().isEmpty());
        EXPECT_FALSE(store.originalSettingsRecorded());
        EXPECT_FALSE(store.recordOriginalSettings(TuningValues {}, QStringLiteral("eth0")));
        EXPECT_FALSE(store.save(TunerStore::userSection(2), TuningValues { 1, 2, 3, 4, 5, 6, 7, 8 }));
        EXPECT_FALSE(store.problem().isEmpty());
        EXPECT_EQ(HostileFiles::fingerprint(path), before);
        if (!c.kind) {
            EXPECT_EQ(fileBytes(path), c.bytes);
        }
    }
}

// Once the file reads cleanly again (the user moved the damaged one away), saving works.
TEST(TunerStore, FileThatReadsCleanlyAgainIsUsedAgain)
{
    TempHome home;
    const QString path = TunerStore::defaultFileName();
    ASSERT_FALSE(HostileFiles::make(path, HostileFiles::Kind::Folder).isEmpty());
    // The store is built while a folder blocks the path. After the folder is removed, the same
    // object saves, clears its problem and reads the slot back, so a problem found earlier does
    // not block it for good.
    TunerStore store;
    EXPECT_FALSE(store.save(TunerStore::userSection(1), TuningValues {}));
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(store.save(TunerStore::userSection(1), TuningValues { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_TRUE(store.problem().isEmpty());
    EXPECT_EQ(store.load(TunerStore::userSection(1)), (TuningValues { 1, 2, 3, 4, 5, 6, 7, 8 }));
}
