// Process names and details from the snapshot of the running system.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include "core/ProcessNames.h"
#include "platform/VersionSource.h"

using namespace Qt::StringLiterals;

namespace {

class FakeVersions final : public Version::VersionSource {
public:
    Version::VersionData data;
    QStringList asked;
    Version::VersionData read(const QString& path) override
    {
        asked << path;
        return data;
    }
};

constexpr quint32 kNoSuchPid = 0x7ffffff0;

TEST(ProcessNames, OwnNameAndPathFromTheSnapshot)
{
    RetakeProcessSnapshot();
    const quint32 me = quint32(getpid());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(GetProcessName(me), QFileInfo(exe).fileName());
    EXPECT_EQ(QFileInfo(GetProcessPath(me)).canonicalFilePath(), exe);
    EXPECT_TRUE(GetProcessName(kNoSuchPid).isEmpty());
    EXPECT_TRUE(GetProcessPath(kNoSuchPid).isEmpty());
    EXPECT_EQ(GetProcessName(0), u"[kernel]"_s);
    // A row with no owner (time-wait, or another user's socket we may not see) shows no name.
    EXPECT_TRUE(OwnerProcessName(0).isEmpty());
    EXPECT_EQ(OwnerProcessName(me), GetProcessName(me));
}

TEST(ProcessNames, DetailsMapTheVersionItems)
{
    RetakeProcessSnapshot();
    FakeVersions versions;
    versions.data.found = true;
    versions.data.items[Version::kCompanyName] = u"Maker"_s;
    versions.data.items[Version::kFileDescription] = u"A tool"_s;
    versions.data.items[Version::kInternalName] = u"tool"_s;
    versions.data.items[Version::kLegalCopyright] = u"(c) Maker"_s;
    versions.data.items[Version::kProductName] = u"toolpkg"_s;
    versions.data.items[Version::kComments] = u"https://example.org"_s;
    versions.data.items[Version::kFileVersion] = u"1.2-3~deb12u1"_s;
    versions.data.productVersion = {1, 2, 0, 0}; // no product version text: the numbers show

    ProcessDetails d;
    QString error;
    ASSERT_TRUE(GetProcessDetails(quint32(getpid()), d, error, &versions));
    EXPECT_EQ(versions.asked, QStringList{d.path});
    EXPECT_EQ(d.fileName, QFileInfo(d.path).fileName());
    EXPECT_EQ(d.company, u"Maker"_s);
    EXPECT_EQ(d.description, u"A tool"_s);
    EXPECT_EQ(d.internalName, u"tool"_s);
    EXPECT_EQ(d.copyright, u"(c) Maker"_s);
    EXPECT_EQ(d.productName, u"toolpkg"_s);
    EXPECT_EQ(d.comments, u"https://example.org"_s);
    EXPECT_EQ(d.fileVersion, u"1.2-3~deb12u1"_s);
    EXPECT_EQ(d.productVersion, u"1.2.0.0"_s);
    EXPECT_NE(d.modified, u"???"_s);

    versions.data = Version::VersionData{}; // a file without version details
    ASSERT_TRUE(GetProcessDetails(quint32(getpid()), d, error, &versions));
    EXPECT_TRUE(d.fileVersion.isEmpty());
    EXPECT_TRUE(d.productVersion.isEmpty());
    EXPECT_FALSE(d.path.isEmpty());
}

TEST(ProcessNames, KernelAndMissingProcesses)
{
    RetakeProcessSnapshot();
    FakeVersions versions;
    ProcessDetails d;
    QString error;
    ASSERT_TRUE(GetProcessDetails(0, d, error, &versions));
    EXPECT_EQ(d.fileName, u"[kernel]"_s);
    EXPECT_TRUE(d.description.startsWith(u"Linux"_s));
    EXPECT_TRUE(versions.asked.isEmpty());

    EXPECT_FALSE(GetProcessDetails(kNoSuchPid, d, error, &versions));
    EXPECT_EQ(error, u"Could not find the process EXE file."_s);
    EXPECT_TRUE(versions.asked.isEmpty());
}

} // namespace
