// The file version reader component over a scripted version source and the real one.
#include "toolkit/versinfo/VersInfo.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Returns what the test put in it, and counts reads.
class ScriptedSource final : public Version::VersionSource {
public:
    // Each read records the path and bumps the count, so tests can tell which file was read and
    // whether a setter read again.
    Version::VersionData read(const QString& path) override
    {
        lastPath = path;
        ++reads;
        return data;
    }
    Version::VersionData data;
    QString lastPath;
    int reads = 0;
};

// A label stand-in: any object with a "text" property.
class Label final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
public:
    QString text;
};

class ListTarget final : public QObject, public TVersionListTarget {
    Q_OBJECT
    Q_INTERFACES(TVersionListTarget)
public:
    void versionListReset(const QStringList& c) override
    {
        // A reset starts a fresh listing: columns are stored and rows and done cleared, so a
        // refill never appends to old rows.
        columns = c;
        rows.clear();
        done = false;
    }
    void versionListAdd(const QString& caption, const QString& value) override
    {
        // Rows are kept as "caption=value" so a single string compare checks both columns.
        rows << caption + u'=' + value;
    }
    void versionListDone() override { done = true; }
    QStringList columns;
    QStringList rows;
    bool done = false;
};

Version::VersionData fullData()
{
    Version::VersionData d;
    d.found = true;
    const char* texts[] = { "Maker", "Tool", "7.1-2", "tool", "(C) Maker", "", "tool.bin", "ToolSuite",
        "7.1-2", "https://x" };
    for (int i = 0; i < Version::kItemCount; ++i)
        d.items[size_t(i)] = QString::fromLatin1(texts[i]);
    d.fileVersion = { 7, 1, 0, 0 };
    d.productVersion = { 7, 1, 0, 0 };
    return d;
}

class VersInfo : public ::testing::Test {
protected:
    // The fixture keeps its own handle to the source, so a test can change the scripted data and
    // read the counters after handing it over.
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    // Built with a null first argument and the scripted source in place of a real reader.
    TVersionInfoResource res { nullptr, source };
};

TEST_F(VersInfo, ItemsAndTextOverNumbers)
{
    source->data = fullData();
    res.SetFilename(QStringLiteral("/opt/tool"));
    // SetFilename reads at once, passing the path on as given.
    EXPECT_EQ(source->lastPath, QStringLiteral("/opt/tool"));
    EXPECT_EQ(res.GetVersionItem(TVersionInfoResource::vrCompanyName), QStringLiteral("Maker"));
    EXPECT_EQ(res.GetVersionItem(TVersionInfoResource::vrProductName), QStringLiteral("ToolSuite"));
    // Indices outside the item range, above or below, give an empty string.
    EXPECT_EQ(res.GetVersionItem(11), QString());
    EXPECT_EQ(res.GetVersionItem(-1), QString());
    // The text of the version item wins over the fixed numbers.
    EXPECT_EQ(res.FileVersion().GetAsString(), QStringLiteral("7.1-2"));
    // Major 7 and minor 1 pack into the high and low 16 bits as 0x0007 and 0x0001.
    EXPECT_EQ(res.FixedFileInfo().FileVersionMS, 0x00070001u);
    EXPECT_TRUE(res.GetTranslations().isEmpty());
    EXPECT_EQ(res.Version(), QStringLiteral("TVersionInfoResource v2.36"));

    // Without a version text the numbers are shown.
    source->data.items[Version::kFileVersion].clear();
    source->data.fileVersion = { 65535, 2, 3, 4 };
    // Setting the same name again still rereads, which is how the changed data is picked up.
    res.SetFilename(QStringLiteral("/opt/tool"));
    EXPECT_EQ(res.FileVersion().GetAsString(), QStringLiteral("65535.2.3.4"));
}

TEST_F(VersInfo, NothingFoundLeavesEverythingEmpty)
{
    source->data = fullData();
    res.SetFilename(QStringLiteral("/a"));
    // An empty VersionData has found false; the second read must drop every item kept from the
    // first.
    source->data = {};
    res.SetFilename(QStringLiteral("/b"));
    // 0..10 covers every item index, build flags included.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(res.GetVersionItem(i), QString()) << i;
    EXPECT_FALSE(res.FileVersion().Valid);
    EXPECT_EQ(res.ProductVersion().GetAsString(), QString());
}

TEST_F(VersInfo, BuildFlagNames)
{
    // Names are joined with ", " in a fixed order; the 0x3f row expects all six names.
    const std::pair<uint32_t, const char*> cases[] = {
        { 0, "" },
        { Version::kFlagDebug | Version::kFlagPreRelease, "Debug, Pre-Release" },
        { 0x3f, "Debug, Info Inferred, Patched, Pre-Release, Private, Special" },
        { Version::kFlagSpecial, "Special" },
    };
    for (const auto& [flags, text] : cases) {
        source->data = fullData();
        source->data.flags = flags;
        res.SetFilename(QStringLiteral("/x"));
        EXPECT_EQ(res.GetBuildFlags(), QString::fromLatin1(text));
        // GetBuildFlags and the build-flags item give the same text.
        EXPECT_EQ(res.GetVersionItem(TVersionInfoResource::vrBuildFlags), QString::fromLatin1(text));
    }
}

TEST_F(VersInfo, DefaultFileIsTheProgramAndForceExeReloads)
{
    // With no file name set, ReadVersionInfo reads the running program's own path.
    res.ReadVersionInfo();
    EXPECT_EQ(source->lastPath, QCoreApplication::applicationFilePath());
    const int reads = source->reads;
    res.SetForceEXE(true);
    // Turning force-exe on rereads once; setting it to the value it already holds does not.
    EXPECT_EQ(source->reads, reads + 1);
    res.SetForceEXE(true);
    EXPECT_EQ(source->reads, reads + 1) << "no change, no reload";
}

TEST_F(VersInfo, LabelsListViewAndUnbinding)
{
    source->data = fullData();
    source->data.flags = Version::kFlagDebug;
    res.SetFilename(QStringLiteral("/opt/tool"));
    ListTarget list;
    // Binding the list fills it at once: a reset with two columns, one add per non-empty item,
    // then done.
    res.SetVersionListView(&list);
    EXPECT_EQ(list.columns, (QStringList { QStringLiteral("Resource"), QStringLiteral("Value") }));
    EXPECT_TRUE(list.done);
    // Fixed order; the empty trademarks row is left out.
    EXPECT_EQ(list.rows,
        (QStringList {
            QStringLiteral("Product Name=ToolSuite"),
            QStringLiteral("Product Version=7.1-2"),
            QStringLiteral("Company Name=Maker"),
            QStringLiteral("Legal Copyright=(C) Maker"),
            QStringLiteral("File Description=Tool"),
            QStringLiteral("File Version=7.1-2"),
            QStringLiteral("Internal Name=tool"),
            QStringLiteral("Original Filename=tool.bin"),
            QStringLiteral("Build Flags=Debug"),
            QStringLiteral("Comments=https://x"),
        }));

    // Binding a label shows its item there and takes it out of the list.
    Label product;
    Label version;
    res.SetProductLabel(&product);
    res.SetVersionLabel(&version);
    EXPECT_EQ(product.text, QStringLiteral("ToolSuite"));
    EXPECT_EQ(version.text, QStringLiteral("7.1-2"));
    // Bits follow the item slots: product name is slot 7 and file version slot 2, so binding those
    // labels clears bits 7 and 2 from the shown set.
    EXPECT_EQ(res.ShowResource(), TVersionInfoResource::kAllResources & ~((1u << 7) | (1u << 2)));
    EXPECT_FALSE(list.rows.contains(QStringLiteral("Product Name=ToolSuite")));
    EXPECT_FALSE(list.rows.contains(QStringLiteral("File Version=7.1-2")));
    // The Product Version row stays, as only the file version was bound to a label.
    EXPECT_TRUE(list.rows.contains(QStringLiteral("Product Version=7.1-2")));

    {
        // Scoped so this label is destroyed before the reload below.
        Label description;
        res.SetDescriptionLabel(&description);
        EXPECT_EQ(description.text, QStringLiteral("Tool"));
    }
    // The description label is gone: reloading must not touch it.
    source->data.items[Version::kFileDescription] = QStringLiteral("Other");
    res.SetFilename(QStringLiteral("/opt/tool"));
    // The reload runs after the description label is gone, and the still-bound product label keeps
    // its unchanged text.
    EXPECT_EQ(product.text, QStringLiteral("ToolSuite"));
}

TEST(VersInfoReal, ReadsAFileWithoutDetailsAsEmpty)
{
    // The real reader is pointed at the dpkg fixture directory and its doc subdirectory.
    TVersionInfoResource res(nullptr,
        std::make_shared<Version::LinuxVersionSource>(
            TestFixturesDir() + QStringLiteral("/dpkg"), TestFixturesDir() + QStringLiteral("/dpkg/doc")));
    // Reading the status file itself finds no product name and no valid version.
    res.SetFilename(TestFixturesDir() + QStringLiteral("/dpkg/status"));
    EXPECT_EQ(res.GetVersionItem(TVersionInfoResource::vrProductName), QString());
    EXPECT_FALSE(res.FileVersion().Valid);
}

} // namespace

#include "VersInfo_test.moc"
