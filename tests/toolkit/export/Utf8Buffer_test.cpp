// The exports' byte buffer: its UTF-8 is QString::toUtf8's for every text, lone surrogates and
// all, and its XML text QXmlStreamWriter's; the pieces it hands to a file arrive whole and in
// order, and the buffer is reused.
#include <random>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include "toolkit/export/ListExport.h"
#include "toolkit/export/SaveTarget.h"
#include "toolkit/export/Utf8Buffer.h"
#include "tests/support/SameBytes.h"

using namespace Qt::StringLiterals;
using ListExport::Utf8Buffer;

namespace {

// Starts at 16 bytes so longer texts make the buffer grow, and copies out exactly size() bytes.
QByteArray utf8Of(const QString& text)
{
    Utf8Buffer out(16);
    out.appendUtf8(text);
    return QByteArray(out.data(), out.size());
}

// Built one unit at a time because a C++ string literal cannot hold a lone surrogate.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t c : list)
        text += QChar(c);
    return text;
}

TEST(Utf8Buffer, Utf8IsThatOfQStringForAwkwardTexts)
{
    // The reference is whatever toUtf8 makes of each text, lone surrogates included; the ASCII
    // cases sit below, at and across groups of four units.
    const std::vector<std::pair<const char*, QString>> cases {
        { "empty", QString() },
        { "ASCII shorter than four", u"abc"_s },
        { "ASCII of many fours and a rest", u"host-1234.example.net"_s },
        { "two-byte", u"caf\u00E9 \u00DF\u07FF"_s },
        { "three-byte", u"\u0800\u65E5\u672C\uFFFD"_s },
        { "a pair", QString::fromUcs4(U"\U0001F600 \U0010FFFF") },
        { "non-characters", units({ 0xFFFE, 0xFFFF, u'x' }) },
        { "a lone high surrogate at the end", units({ u'a', 0xD800 }) },
        { "a lone high surrogate alone", units({ 0xD83D }) },
        { "a lone low surrogate", units({ 0xDC00, u'b' }) },
        { "low before high", units({ 0xDE00, 0xD83D, u'c' }) },
        { "a high before a pair", units({ 0xD800, 0xD83D, 0xDE00 }) },
        { "a pair split by ASCII", units({ 0xD83D, u'x', 0xDE00 }) },
        { "ASCII then beyond inside one four", units({ u'a', u'b', 0x80, u'c', u'd', u'e', u'f', 0x7F }) },
        { "NUL and controls", units({ 0, 1, 0x1F, 0x7F, u'z' }) },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameBytes(utf8Of(text), text.toUtf8()));
    }
}

TEST(Utf8Buffer, Utf8IsThatOfQStringForGeneratedTexts)
{
    // Texts drawn from the ranges that UTF-8 treats apart, surrogates of both halves included,
    // written into one buffer after each other with a blank between them (as the exports do).
    std::mt19937 random(4711);
    // Ranges are inclusive, as the draw adds one to the span (0x7E - 0x20 + 1 gives 95 values);
    // the fixed seed draws the same texts on every run.
    const char16_t ranges[][2] = { { 0x20, 0x7E }, { 0x00, 0x1F }, { 0x80, 0x7FF }, { 0x800, 0xD7FF },
        { 0xD800, 0xDBFF }, { 0xDC00, 0xDFFF }, { 0xE000, 0xFFFF } };
    // One buffer starting at 64 bytes takes all 2000 texts, so growth must keep the bytes already
    // written.
    Utf8Buffer out(64);
    QString joined;
    for (int n = 0; n < 2000; ++n) {
        QString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) {
            const auto& range = ranges[random() % std::size(ranges)];
            text += QChar(char16_t(range[0] + random() % (range[1] - range[0] + 1)));
        }
        out.appendUtf8(text);
        // Without the blank, a high surrogate ending one text and a low one starting the next
        // would form a pair in joined that the separate calls are not asked to match.
        out.append(' ');
        joined += text + u' ';
    }
    EXPECT_TRUE(SameBytes(QByteArray(out.data(), out.size()), joined.toUtf8()));
}

// What QXmlStreamWriter writes as character data for XmlSafe(text), in UTF-8.
QByteArray streamWriterText(const QString& text)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(u"t"_s);
    // XmlSafe runs first, so the reference is XmlSafe followed by the writer's own escaping.
    writer.writeCharacters(ListExport::XmlSafe(text));
    writer.writeEndElement();
    // "<t>" is 3 characters and "</t>" 4, so for "ab" the writer's 9-character "<t>ab</t>" yields
    // mid(3, 2), which is "ab".
    return xml.mid(3, xml.size() - 7).toUtf8(); // between <t> and </t>
}

QByteArray xmlTextOf(const QString& text)
{
    Utf8Buffer out(16);
    out.appendXmlText(text);
    return QByteArray(out.data(), out.size());
}

TEST(Utf8Buffer, XmlTextIsThatOfQXmlStreamWriter)
{
    const std::vector<std::pair<const char*, QString>> cases {
        { "markup", u"<b>&amp;</b> \"q\" 'a'"_s },
        { "blanks and tab", u" \t x "_s },
        { "line breaks", u"a\r\nb\nc\rd"_s },
        { "controls", units({ 0, 1, 0x0B, 0x0C, 0x1F, 0x7F, 0x85 }) },
        { "non-characters", units({ 0xFFFD, 0xFFFE, 0xFFFF, 0xFDD0 }) },
        { "pairs and lone halves", units({ 0xD83D, 0xDE00, 0xD800, u'x', 0xDC00, 0xDBFF }) },
        { "beyond ASCII", u"caf\u00E9 \u65E5\u672C \uE000"_s },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameBytes(xmlTextOf(text), streamWriterText(text)));
    }
    std::mt19937 random(99);
    // The extra range 0xFFFE to 0xFFFF makes the two non-characters far likelier than their share
    // of the 0xE000 range.
    const char16_t ranges[][2] = { { 0x20, 0x7E }, { 0x00, 0x1F }, { 0x80, 0xD7FF }, { 0xD800, 0xDBFF },
        { 0xDC00, 0xDFFF }, { 0xE000, 0xFFFF }, { 0xFFFE, 0xFFFF } };
    for (int n = 0; n < 2000; ++n) {
        QString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) {
            const auto& range = ranges[random() % std::size(ranges)];
            text += QChar(char16_t(range[0] + random() % (range[1] - range[0] + 1)));
        }
        // ASSERT stops at the first differing text and names its index instead of reporting up to
        // 2000 failures.
        ASSERT_TRUE(SameBytes(xmlTextOf(text), streamWriterText(text))) << "text " << n;
    }
}

TEST(Utf8Buffer, AsciiPiecesNumbersAndBlanks)
{
    Utf8Buffer out(4); // grows as needed
    out.appendLiteral("<td>");
    out.appendDecimal(0);
    out.append(' ');
    out.appendDecimal(1114111);
    out.appendBlanks(3);
    out.appendBlanks(0);
    // A count of zero or below adds nothing, and append with a length of 2 takes only "xy".
    out.appendBlanks(-2);
    out.append("xyz", 2);
    // The largest unsigned 64-bit value, written with all 20 digits.
    out.appendDecimal(18446744073709551615ull);
    EXPECT_EQ(QByteArray(out.data(), out.size()), "<td>0 1114111   xy18446744073709551615");
    out.removeFront(4);
    EXPECT_EQ(QByteArray(out.data(), out.size()), "0 1114111   xy18446744073709551615");
    out.clear();
    EXPECT_EQ(out.size(), 0);
    out.appendLiteral("again");
    // take hands back the contents and leaves the buffer empty and ready for more.
    EXPECT_EQ(out.take(), "again");
    EXPECT_EQ(out.size(), 0);
    out.appendLiteral("after take");
    EXPECT_EQ(out.take(), "after take");
}

TEST(Utf8Buffer, PiecesReachTheFileWholeAndInOrder)
{
    // Pieces below, at and above the target's own buffer, and the buffer used again after each.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pieces.txt"_s);
    ListExport::SaveTarget target(path);
    ASSERT_TRUE(target.open());
    Utf8Buffer out(1024);
    QByteArray expected;
    for (const qsizetype size :
        { qsizetype(10), qsizetype(256 * 1024), qsizetype(300 * 1024), qsizetype(1) }) {
        for (qsizetype i = 0; i < size; ++i)
            out.append(char('a' + (i + expected.size()) % 26));
        for (qsizetype i = 0; i < size; ++i)
            expected += char('a' + expected.size() % 26);
        // The buffer is emptied by writeTo and reused for the next size.
        out.writeTo(target);
        EXPECT_EQ(out.size(), 0);
    }
    ASSERT_TRUE(target.commit().ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SameBytes(file.readAll(), expected));
}

} // namespace
