/*
 * Tests the string holder and its macro list. It covers scanning text for names after a macro
 * character, keeping macros and their values as lines are added, deleted or rescanned, duplicate
 * names, change events, sorting, and the stored form with an optional key plus an older format.
 * Macros follow the holder's text, so a change to the lines or to the macro character rebuilds
 * them. Loading holds back both the events and the scan until EndLoading.
 */
#include "toolkit/extended/StrHlder.h"

#include <gtest/gtest.h>

#include "toolkit/extended/exStrUtils.h"

namespace {

// One scan input with the names expected in order of first appearance.
struct ScanCase {
    const char* text;
    QStringList names;
};

TEST(StrHlder, MacroScannerTable)
{
    // Names end at a blank, comma, semicolon, closing parenthesis, full stop or line break, but
    // not at & or digits. A doubled macro character is literal, and a quoted name after the
    // character may hold blanks.
    const ScanCase cases[] = {
        { "100%% sure", {} },
        { "see %name here", { QStringLiteral("name") } },
        { "'%quoted' %real", { QStringLiteral("real") } }, // inside quotes is no macro
        { "\"%quoted\" %real", { QStringLiteral("real") } },
        { "http://x/?q=%QUERY&n=1", { QStringLiteral("QUERY&n=1") } },
        { "a%2Fb", { QStringLiteral("2Fb") } },
        { "%a,%b;%c)%d.%e %f\r\n%g",
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g") } },
        { "%'two words' x", { QStringLiteral("two words") } },
        { "%\"dq name\" x", { QStringLiteral("dq name") } },
        { "%x %X %y", { QStringLiteral("x"), QStringLiteral("y") } }, // case-insensitive unique
        { "don't %x", {} }, // an apostrophe disables up to the next quote
        { "end %\r\nnext", {} }, // an empty name is not kept
        { "%", {} },
        { "%%%a", { QStringLiteral("a") } },
    };
    // The extra message shows which text failed.
    for (const auto& c : cases)
        EXPECT_EQ(ScanMacroNames(QString::fromUtf8(c.text), QLatin1Char('%')), c.names) << c.text;
    // A null character finds no macros, and another character replaces %, which then counts as
    // plain text.
    EXPECT_TRUE(ScanMacroNames(QStringLiteral("%a"), QChar()).isEmpty());
    EXPECT_EQ(ScanMacroNames(QStringLiteral("$a %b"), QLatin1Char('$')), QStringList { QStringLiteral("a") });
}

TEST(StrHlder, MacrosFollowTheLinesAndKeepTheirValues)
{
    TStrHolder holder;
    holder.SetText(QStringLiteral("http://a/?x=%HOST\r\nhttp://b/%PORT"));
    ASSERT_EQ(holder.Macros().Count(), 2);
    // Lookups ignore case, so the macro written HOST is found as host.
    holder.Macros().FindMacro(QStringLiteral("host"))->SetValue(QStringLiteral("example.org"));
    // Adding a line rescans but keeps HOST's value, and NEW joins it.
    holder.Add(QStringLiteral("more %HOST %NEW"));
    ASSERT_EQ(holder.Macros().Count(), 3);
    EXPECT_EQ(
        holder.Macros().FindMacro(QStringLiteral("HOST"))->Value().toString(), QStringLiteral("example.org"));
    holder.Delete(1); // PORT goes
    EXPECT_EQ(holder.Macros().FindMacro(QStringLiteral("PORT")), nullptr);
    EXPECT_NE(holder.Macros().FindMacro(QStringLiteral("NEW")), nullptr);

    // Changing the character rescans every line; no line uses $, so the list empties, and
    // switching back rebuilds HOST and NEW.
    holder.SetMacroChar(QLatin1Char('$'));
    EXPECT_EQ(holder.Macros().Count(), 0);
    holder.SetMacroChar(QLatin1Char('%'));
    EXPECT_EQ(holder.Macros().Count(), 2);
    EXPECT_TRUE(
        holder.Macros().FindMacro(QStringLiteral("HOST"))->Value().isNull()); // dropped with the rescan
    holder.SetMacroChar(QChar());
    EXPECT_EQ(holder.Macros().Count(), 0);
}

TEST(StrHlder, DuplicateMacroNameRaises)
{
    TMacros macros;
    macros.Add(QStringLiteral("Host"));
    macros.Add(QStringLiteral("Port"));
    // Names compare without case, so HOST clashes with Host and raises EDuplicateName with this
    // exact message.
    try {
        macros.Add(QStringLiteral("HOST"));
        FAIL();
    } catch (const EDuplicateName& e) {
        EXPECT_EQ(e.message(), QStringLiteral("String list does not allow duplicates"));
    }
    EXPECT_THROW(macros.SetName(1, QStringLiteral("host")), EDuplicateName);
    macros.SetName(1, QStringLiteral("PORT")); // its own name in another case is fine
    EXPECT_EQ(macros[1].Name(), QStringLiteral("PORT"));

    TMacros values;
    values.Add(QStringLiteral("port")).SetValue(80);
    values.Add(QStringLiteral("other")).SetValue(1);
    // Values are copied by name without regard to case: port fills Port, while other has no match
    // and adds nothing.
    macros.AssignValues(values);
    EXPECT_EQ(macros[1].Value().toInt(), 80);
    EXPECT_EQ(macros.Count(), 2);
}

TEST(StrHlder, ChangeEventsInOrderAndNoneWhileLoading)
{
    TStrHolder holder;
    QStringList log;
    // Each handler logs the count at the moment it fires, showing OnChanging before the edit and
    // OnChange after it.
    QObject::connect(&holder, &TStrHolder::OnChanging, &holder,
        [&] { log << QStringLiteral("changing %1").arg(holder.Count()); });
    QObject::connect(&holder, &TStrHolder::OnChange, &holder,
        [&] { log << QStringLiteral("change %1").arg(holder.Count()); });
    holder.Add(QStringLiteral("a"));
    holder.Clear();
    holder.Clear(); // nothing to clear: no events
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("changing 0"), QStringLiteral("change 1"), QStringLiteral("changing 1"),
            QStringLiteral("change 0") }));
    log.clear();
    // While loading, SetText sends no events and leaves macros unscanned; EndLoading then scans,
    // still without events.
    holder.BeginLoading();
    holder.SetText(QStringLiteral("x %m\r\ny"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(holder.Macros().Count(), 0);
    holder.EndLoading();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(holder.Macros().Count(), 1);
}

TEST(StrHlder, SortedAndDuplicates)
{
    TStrHolder holder;
    // Sorting ignores case, so A goes before b.
    holder.SetSorted(true);
    holder.Add(QStringLiteral("b"));
    holder.Add(QStringLiteral("A"));
    EXPECT_EQ(holder.Add(QStringLiteral("a")), -1); // dupIgnore
    EXPECT_EQ(holder.Strings(), (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
    holder.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(holder.Add(QStringLiteral("B")), EDuplicateName);
    holder.SetDuplicates(TDuplicates::dupAccept);
    holder.Add(QStringLiteral("B"));
    EXPECT_EQ(holder.Count(), 3);
}

TEST(StrHlder, StoredFormRoundTrip)
{
    TStrHolder empty;
    // InternalVer is 1 in what WriteData writes; ReadData treats 0 as plain strings, as
    // OldFormatRead shows.
    const TStrHolderData none = empty.WriteData();
    EXPECT_EQ(none.InternalVer, 1);
    EXPECT_FALSE(none.StrData.has_value()); // an empty holder with an empty key writes no StrData

    TStrHolder holder;
    holder.SetStrings({ QStringLiteral("abc"), QStringLiteral("\u00e9t\u00e9 %x"), QString() });
    const TStrHolderData plain = holder.WriteData();
    ASSERT_TRUE(plain.StrData.has_value());
    // StrData holds the key first and then one entry per line. With an empty key, abc becomes its
    // bytes in hex, the non-ASCII line goes through XorEncode, and the empty line stays empty.
    EXPECT_EQ(*plain.StrData,
        (QStringList { QString(), QStringLiteral("616263"),
            exStrUtils::XorEncode(QString(), QStringLiteral("\u00e9t\u00e9 %x")), QString() }));

    holder.SetKeyString(QStringLiteral("k"));
    const TStrHolderData keyed = holder.WriteData();
    EXPECT_EQ(keyed.StrData->at(0), QStringLiteral("k"));
    // Each byte is combined with the key: a (0x61) with k (0x6b) gives 0x0a, then b gives 0x09 and
    // c gives 0x08.
    EXPECT_EQ(keyed.StrData->at(1), QStringLiteral("0a0908"));

    TStrHolder copy;
    // Reading restores the key and the lines, and rescans the macros, so x is found again.
    copy.ReadData(keyed);
    EXPECT_EQ(copy.KeyString(), QStringLiteral("k"));
    EXPECT_EQ(copy.Strings(), holder.Strings());
    EXPECT_NE(copy.Macros().FindMacro(QStringLiteral("x")), nullptr);

    // A key alone is written.
    TStrHolder keyOnly;
    keyOnly.SetKeyString(QStringLiteral("z"));
    EXPECT_EQ(keyOnly.WriteData().StrData, QStringList { QStringLiteral("z") });
}

TEST(StrHlder, StoredFormAgainstAnAncestor)
{
    TStrHolder ancestor;
    ancestor.SetStrings({ QStringLiteral("One"), QStringLiteral("Two") });
    TStrHolder same;
    same.SetStrings({ QStringLiteral("one"), QStringLiteral("TWO") });
    // Against an ancestor whose lines differ only in case, and with no key, neither field is
    // written.
    const TStrHolderData data = same.WriteData(&ancestor);
    EXPECT_FALSE(data.InternalVer.has_value());
    EXPECT_FALSE(data.StrData.has_value()); // equal without regard to case
    same.Add(QStringLiteral("three"));
    EXPECT_TRUE(same.WriteData(&ancestor).StrData.has_value());
    TStrHolder keyed;
    keyed.SetStrings(ancestor.Strings());
    keyed.SetKeyString(QStringLiteral("q"));
    // A key alone makes the form differ from an otherwise equal ancestor.
    EXPECT_TRUE(keyed.WriteData(&ancestor).StrData.has_value());
}

TEST(StrHlder, OldFormatRead)
{
    TStrHolder holder;
    TStrHolderData data;
    const QString key = QStringLiteral("\x01\x02");
    // With no InternalVer the data is read in the older form: each line is XORed with the key, and
    // an over-long line is cut.
    data.StrData = QStringList { key, exStrUtils::XorString(key, QStringLiteral("abc")), QString(300, u'x') };
    holder.ReadData(data);
    ASSERT_EQ(holder.Count(), 2);
    EXPECT_EQ(holder.Strings()[0], QStringLiteral("abc"));
    EXPECT_EQ(holder.Strings()[1].size(), 255); // cut to 255 before the XOR
    TStrHolderData plain;
    plain.StrData = QStringList { QString(), QStringLiteral("as is") };
    plain.InternalVer = 0;
    // InternalVer 0 takes the lines as written, and this read replaces the earlier lines rather
    // than adding to them.
    holder.ReadData(plain);
    EXPECT_EQ(holder.Strings(), QStringList { QStringLiteral("as is") });
}

} // namespace
