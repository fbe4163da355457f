/*
 * Tests TStringList, a list of lines that can be read as name=value pairs. Names are looked up
 * without regard to case and the first match wins; the name ends at the first "=", and lines
 * without one have no name. SetValue replaces a line in place, appends one, or deletes it when the
 * value is empty. Text is read at CR LF, LF or CR and written with CR LF after every line, and the
 * file functions save and load that text.
 */
#include "framework/StringList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(TStringList, NamesAndValues)
{
    TStringList list(QStringList {
        u"Host=a.example"_s, u"plain line"_s, u"host=shadowed"_s, u"=empty name"_s, u"Path=/x=y"_s });
    // IndexOfName ignores case, so "HOST" finds the first line; "host=shadowed" at index 2 is
    // never reached by Values.
    EXPECT_EQ(list.IndexOfName(u"HOST"_s), 0); // the first one wins
    EXPECT_EQ(list.Values(u"host"_s), u"a.example"_s);
    EXPECT_EQ(list.Names(1), QString());
    EXPECT_EQ(list.ValueFromIndex(1), QString());
    EXPECT_EQ(list.Names(2), u"host"_s);
    EXPECT_EQ(list.Names(3), QString());
    // "=empty name" has an empty name, so looking up an empty name finds index 3.
    EXPECT_EQ(list.IndexOfName(QString()), 3);
    // Only the first "=" splits a line, so the value of "Path=/x=y" is "/x=y".
    EXPECT_EQ(list.Values(u"path"_s), u"/x=y"_s);
    EXPECT_EQ(list.Values(u"missing"_s), QString());
    EXPECT_EQ(list.IndexOfName(u"plain line"_s), -1);
    EXPECT_EQ(list.IndexOf(u"PLAIN LINE"_s), 1);
    EXPECT_EQ(list.Names(99), QString());
}

TEST(TStringList, SetValueReplacesAppendsOrDeletes)
{
    TStringList list;
    list.SetValue(u"a"_s, u"1"_s);
    list.SetValue(u"b"_s, u"2"_s);
    // The line keeps its place but takes the new spelling of the name, giving "A=3" at index 0.
    list.SetValue(u"A"_s, u"3"_s); // replaces, keeping the place
    EXPECT_EQ(list.Strings(), (QStringList { u"A=3"_s, u"b=2"_s }));
    list.SetValue(u"a"_s, QString()); // an empty value deletes the line
    EXPECT_EQ(list.Strings(), QStringList { u"b=2"_s });
    list.SetValue(u"zzz"_s, QString()); // nothing to delete
    EXPECT_EQ(list.Count(), 1);
}

TEST(TStringList, AddInsertDelete)
{
    TStringList list;
    EXPECT_EQ(list.Add(u"x"_s), 0);
    EXPECT_EQ(list.Add(u"z"_s), 1);
    list.Insert(1, u"y"_s);
    // An index past the end appends; Delete ignores -1 and 10 below.
    list.Insert(99, u"end"_s);
    EXPECT_EQ(list.Strings(), (QStringList { u"x"_s, u"y"_s, u"z"_s, u"end"_s }));
    list.Delete(0);
    list.Delete(-1);
    list.Delete(10);
    EXPECT_EQ(list.Strings(), (QStringList { u"y"_s, u"z"_s, u"end"_s }));
    list.Put(0, u"Y"_s);
    EXPECT_EQ(list[0], u"Y"_s);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TStringList, TextUsesCrLfAndReadsEveryLineEnd)
{
    TStringList list;
    list.SetText(u"one\r\ntwo\nthree\rfour\r\n\r\nsix"_s);
    EXPECT_EQ(
        list.Strings(), (QStringList { u"one"_s, u"two"_s, u"three"_s, u"four"_s, QString(), u"six"_s }));
    // Each line, the last included, ends in CR LF, while the blank fifth line stays.
    EXPECT_EQ(list.Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n"_s);
    list.SetText(u"last\r\n"_s); // a final line end adds no empty line
    EXPECT_EQ(list.Strings(), QStringList { u"last"_s });
    list.SetText(QString());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), QString());
}

TEST(TStringList, FileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_s);
    TStringList list(QStringList { u"Grüße=1"_s, u""_s, u"x"_s });
    ASSERT_TRUE(list.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected bytes fix the encoding of the non-ASCII name and the CR LF after every line,
    // the empty one included.
    EXPECT_EQ(f.readAll(),
        QByteArray("Gr\xc3\xbc\xc3\x9f"
                   "e=1\r\n\r\nx\r\n"));
    TStringList again;
    ASSERT_TRUE(again.LoadFromFile(path));
    EXPECT_EQ(again.Strings(), list.Strings());
    TStringList untouched(QStringList { u"keep"_s });
    // A failed load leaves the list's lines unchanged.
    EXPECT_FALSE(untouched.LoadFromFile(dir.filePath(u"missing.txt"_s)));
    EXPECT_EQ(untouched.Strings(), QStringList { u"keep"_s });
    EXPECT_FALSE(list.SaveToFile(path + u"/below/a/file"_s)); // a file stands where a folder must be
}

} // namespace
