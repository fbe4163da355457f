// The font combo box on the desktop's own font database, with fontconfig pointed at a folder of
// two fonts (copies from Debian's fonts-dejavu-core), so the list is known exactly.
#include "controls/combos/ExCombos.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace ExCombos;

namespace {

// Folder the three DejaVu files are copied from; if any of them is missing, ready stays false and
// every test fails in SetUp with this path in its message.
const QString kDejaVu = u"/usr/share/fonts/truetype/dejavu/"_s;

// Made before main(), so that fontconfig reads this configuration when the application starts.
struct FontFolder {
    // Builds a temporary folder and a fonts.conf whose only font dir is its fonts/ subfolder, with
    // a cache dir inside the same temporary folder, so fontconfig sees exactly the fonts copied
    // there.
    FontFolder()
    {
        // Without a usable temporary folder, nothing is written and ready stays false.
        if (!dir.isValid())
            return;
        QDir().mkpath(dir.filePath(u"fonts"_s));
        // DejaVuSerif goes beside fonts/, not into it, so fontconfig never lists it; the second
        // test brings it in as an application font instead.
        ready = QFile::copy(kDejaVu + u"DejaVuSans.ttf"_s, dir.filePath(u"fonts/DejaVuSans.ttf"_s))
            && QFile::copy(kDejaVu + u"DejaVuSansMono.ttf"_s, dir.filePath(u"fonts/DejaVuSansMono.ttf"_s))
            && QFile::copy(kDejaVu + u"DejaVuSerif.ttf"_s, dir.filePath(u"DejaVuSerif.ttf"_s));
        QFile conf(dir.filePath(u"fonts.conf"_s));
        ready = ready && conf.open(QIODevice::WriteOnly);
        conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
        conf.write("  <dir>" + dir.filePath(u"fonts"_s).toUtf8() + "</dir>\n");
        conf.write("  <cachedir>" + dir.filePath(u"cache"_s).toUtf8() + "</cachedir>\n</fontconfig>\n");
        conf.close();
        // FONTCONFIG_FILE is set only when all copies and the open succeeded, so a half-built
        // folder leaves the normal configuration in place.
        if (ready)
            qputenv("FONTCONFIG_FILE", dir.filePath(u"fonts.conf"_s).toLocal8Bit());
    }
    QTemporaryDir dir;
    bool ready = false;
};
// A global, so its constructor runs during static initialisation, before main() creates the
// application that reads the configuration.
FontFolder folder;

class FontFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ready) << "needs " << kDejaVu.toStdString() << " (Debian fonts-dejavu-core)";
    }
};

TEST_F(FontFolderTest, TheListHoldsTheFoldersFamiliesWithTheirKinds)
{
    const QList<FontFamilyInfo> families = SystemFontSource().screenFamilies();
    QStringList names;
    for (const FontFamilyInfo& f : families)
        names << f.name;
    ASSERT_TRUE(names.contains(u"DejaVu Sans"_s)) << names.join(u", "_s).toStdString();
    ASSERT_TRUE(names.contains(u"DejaVu Sans Mono"_s));

    // The folder's families, and the generic ones fontconfig resolves to them.
    const QStringList generic { u"Monospace"_s, u"Sans Serif"_s, u"Serif"_s };
    auto listed = [](const TFontComboBox& box, const QStringList& leaveOut) {
        QStringList list;
        for (int i = 0; i < box.count(); ++i) {
            if (!leaveOut.contains(box.itemText(i)))
                list << box.itemText(i);
        }
        return list;
    };
    TFontComboBox box;
    // Only the two families in fonts/ remain once the generic names are removed, and they come in
    // sorted order.
    EXPECT_EQ(listed(box, generic), (QStringList { u"DejaVu Sans"_s, u"DejaVu Sans Mono"_s }));
    // Sans is an outline font with a non-symbol character set, so its value carries both bits.
    EXPECT_EQ(box.ItemValue(box.findText(u"DejaVu Sans"_s)), kTrueTypeFontType | kNotSymbolMark);
    box.SetOptions(foFixedPitchOnly);
    EXPECT_EQ(listed(box, generic), QStringList { u"DejaVu Sans Mono"_s });
    // Each of these filters passes both families: they are TrueType, scalable and non-symbol, with
    // a Latin character set.
    box.SetOptions(foNoSymbolFonts | foAnsiOnly | foTrueTypeOnly | foScalableOnly | foNoOEMFonts);
    EXPECT_EQ(listed(box, generic), (QStringList { u"DejaVu Sans"_s, u"DejaVu Sans Mono"_s }));
    // Linux has no OEM fonts.
    box.SetOptions(foOEMFontsOnly);
    // The count is zero, so the generic names are filtered out too.
    EXPECT_EQ(box.count(), 0);
}

TEST_F(FontFolderTest, AddedAndRemovedApplicationFontsRebuildTheList)
{
    TFontComboBox box;
    int changes = 0;
    QObject::connect(&box, &TFontComboBox::OnChange, [&] { ++changes; });
    // Adding the font rebuilds the box's list with no explicit call; findText sees the new family
    // right away.
    const int id = QFontDatabase::addApplicationFont(folder.dir.filePath(u"DejaVuSerif.ttf"_s));
    ASSERT_GE(id, 0);
    ASSERT_GE(box.findText(u"DejaVu Serif"_s), 0);
    // The name matches without regard to case, and the choice takes the family's own spelling.
    box.SetFontName(u"dejavu serif"_s);
    EXPECT_EQ(box.FontName(), u"DejaVu Serif"_s);
    EXPECT_EQ(changes, 1);
    // Removing the font drops the item and clears the chosen name, which counts as a second
    // change.
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
    EXPECT_EQ(box.findText(u"DejaVu Serif"_s), -1);
    EXPECT_EQ(box.FontName(), QString());
    EXPECT_EQ(changes, 2);
}

} // namespace
