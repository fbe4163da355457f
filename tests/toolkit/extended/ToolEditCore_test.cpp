// The file-name rules of the edits with a button, the filter text of their dialog and the
// ellipsis glyph, apart from any widget.
#include "toolkit/extended/ToolEditCore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace ToolEdit;

namespace {

TEST(ToolEditCore, QuoteFileNameQuotesOnlyUnquotedNamesWithBlanks)
{
    EXPECT_EQ(QuoteFileName(u"/usr/bin/ls"_s), u"/usr/bin/ls"_s);
    EXPECT_EQ(QuoteFileName(u"/opt/x y/app"_s), u"\"/opt/x y/app\""_s);
    EXPECT_EQ(QuoteFileName(u"\"/opt/x y/app\" -v"_s), u"\"/opt/x y/app\" -v"_s);
    EXPECT_EQ(QuoteFileName(QString()), QString());
}

TEST(ToolEditCore, ClearFileNameTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString withBlank = dir.filePath(u"a b"_s);
    QFile file(withBlank);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString longName = u"/tmp/"_s + QString(400, u'n');

    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        { withBlank, withBlank }, // a file of exactly that name
        { u"\"/opt/x y/app\""_s, u"/opt/x y/app"_s }, // quotes taken off
        { u"prog --flag x"_s, u"prog"_s }, // the first word only
        { u"  \"\" prog"_s, u"prog"_s }, // blanks and "" skipped first
        { u"/a/Song [Live].wav"_s, u"/a/Song"_s }, // not a file: its first word
        { u"\"/a/Song [Live].wav\""_s, u"/a/Song [Live].wav"_s },
        { longName, longName }, // never cut
        { QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClearFileName(c.text), c.expected) << c.text.toStdString();
    // The probe decides what exists.
    EXPECT_EQ(ClearFileName(u"x y"_s, [](const QString&) { return true; }), u"x y"_s);
    EXPECT_EQ(ClearFileName(u"x y"_s, [](const QString&) { return false; }), u"x"_s);
}

TEST(ToolEditCore, TypedFileNameKeepsTheTextWhole)
{
    const auto none = [](const QString&) { return false; };
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        { u"/x/No Such.wav"_s, u"/x/No Such.wav"_s }, // not a file yet: never cut at the blank
        { u"/x/Song [Live] 2.wav"_s, u"/x/Song [Live] 2.wav"_s },
        { u"\"/x/No Such.wav\""_s, u"/x/No Such.wav"_s }, // quoted: without the quotes
        { u"  \"/x/a b\" "_s, u"/x/a b"_s },
        { u"/x/plain.wav"_s, u"/x/plain.wav"_s },
        { QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedFileName(c.text, none), c.expected) << c.text.toStdString();
}

TEST(ToolEditCore, EveryLinuxNameIsValidButAQuoteOrNul)
{
    EXPECT_TRUE(ValidEditFileName(u"/music/Song [Live].wav"_s));
    EXPECT_TRUE(ValidEditFileName(u"a<b>c|d\\e"_s));
    EXPECT_FALSE(ValidEditFileName(QString()));
    EXPECT_FALSE(ValidEditFileName(u"a\"b"_s));
    EXPECT_FALSE(ValidEditFileName(u"a"_s + QChar(0) + u"b"_s));
}

TEST(ToolEditCore, FolderAndNameParts)
{
    EXPECT_EQ(FolderPart(u"/a/b/c.txt"_s), u"/a/b"_s);
    EXPECT_EQ(FolderPart(u"/c.txt"_s), u"/"_s);
    EXPECT_EQ(FolderPart(u"c.txt"_s), QString());
    EXPECT_EQ(NamePart(u"/a/b/c.txt"_s), u"c.txt"_s);
    EXPECT_EQ(NamePart(u"/a/b/"_s), QString());
    EXPECT_EQ(NamePart(u"c.txt"_s), u"c.txt"_s);
}

TEST(ToolEditCore, FilterTextBecomesNameFilters)
{
    struct Case {
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        { kDefaultFilter, { u"All files (*)"_s } },
        { u"Programs (*.EXE, *.COM, *.BAT)|*.exe; *.bat; *.com|All files (*.*)|*.*"_s,
            { u"Programs (*.exe *.bat *.com)"_s, u"All files (*)"_s } },
        { u"WAV File (*.WAV)|*.wav|MP3 File (*.MP3)|*.mp3|All files (*.*)|*.*"_s,
            { u"WAV File (*.wav)"_s, u"MP3 File (*.mp3)"_s, u"All files (*)"_s } },
        // A description without the list, or with another one, gets the list appended.
        { u"Sounds|*.wav;*.ogg"_s, { u"Sounds (*.wav *.ogg)"_s } },
        { u"Pictures (*.png)|*.png;*.jpg"_s, { u"Pictures (*.png) (*.png *.jpg)"_s } },
        // A pair without patterns, and a dangling description, are dropped.
        { u"Nothing||Text|*.txt|Dangling"_s, { u"Text (*.txt)"_s } },
        { QString(), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFiltersOf(c.filter), c.expected) << c.filter.toStdString();
}

TEST(ToolEditCore, EllipsisGeometryTable)
{
    struct Case {
        int buttonWidth;
        int width;
        int firstX;
        int gap;
    };
    // width = max(1, bw - 6); gap = clamp((width - 6) div 2, 1, 3); x = (width - 6 - 2 gap) div 2.
    const Case cases[] = {
        { 21, 15, 1, 3 },
        { 16, 10, 0, 2 },
        { 14, 8, 0, 1 },
        { 30, 24, 6, 3 },
        { 4, 1, -3, 1 },
    };
    for (const Case& c : cases) {
        const EllipsisGlyph g = EllipsisGeometry(c.buttonWidth);
        EXPECT_EQ(g.width, c.width) << c.buttonWidth;
        EXPECT_EQ(g.height, 4);
        ASSERT_EQ(g.dots.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g.dots[i], QRect(c.firstX + i * (c.gap + 2), 1, 2, 2)) << c.buttonWidth << " dot " << i;
    }
}

TEST(ToolEditCore, DialogSettingsStartWithTheDefaults)
{
    const TFileDialogSettings d;
    EXPECT_EQ(d.filter, u"All files (*.*)|*.*"_s);
    EXPECT_EQ(d.title, u"Browse"_s);
    EXPECT_EQ(d.filterIndex, 1);
    EXPECT_EQ(d.options, TOpenOptions(ofHideReadOnly));
    EXPECT_EQ(d.kind, TFileDialogKind::dkOpen);
}

} // namespace
