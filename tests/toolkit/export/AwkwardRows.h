#pragma once

#include <QChar>
#include <QString>

#include "tests/toolkit/export/ExportRows.h"

// A small table of the cells that each export treats in its own way: delimiters, quotes and line
// breaks of every kind, blanks at the ends, tabs, characters beyond ASCII (wide, combining, a
// surrogate pair, lone surrogates), characters XML cannot hold, markup, numbers a spreadsheet
// keeps as numbers and near-numbers it must not, rows shorter and longer than the columns, an
// empty caption and a cell wider than 255 characters; columns of all three alignments with
// captions that need quoting and escaping. The files made of it are kept under
// tests/fixtures/exports/, byte for byte.
inline ExportRows AwkwardRows()
{
    using namespace Qt::StringLiterals;
    using ListExport::Align;
    ExportRows rows;
    rows.addColumn(u"#"_s, Align::Right);
    rows.addColumn(u"Remote Addr"_s);
    rows.addColumn(u"Port, \"p\""_s, Align::Right);
    rows.addColumn(u"State"_s, Align::Center);
    rows.addColumn(u"Name <&>"_s);
    rows.addColumn(QString::fromUcs4(U"Proze\u00DF \U0001F600"));

    const QString nul(QChar(0));
    rows.addRow(u"1"_s, { u"host-1.example.net"_s, u"443"_s, u"Established"_s, QString(), u"firefox-esr"_s });
    rows.addRow(u"2"_s, { u"a,b"_s, u"say \"hi\""_s, u"x"_s, u" lead and trail "_s, u"tab\there"_s });
    rows.addRow(u"3"_s, { u"one\r\ntwo"_s, u"3\n4"_s, u"a\rb\r\nc"_s, QString(), u"last\n"_s });
    rows.addRow(u"4"_s,
        { u"caf\u00E9"_s, u"\u65E5\u672C\u8A9E"_s, QString::fromUcs4(U"\U0001F600 emoji"), u"u\u0308n"_s,
            u"\u03A9mega"_s });
    rows.addRow(u"5"_s,
        { u"<b>&amp;</b>"_s, u"ctl\u0001"_s + nul + u"x"_s, u"\uFFFE\uFFFF"_s,
            u"lone "_s + QChar(0xD800) + u" high"_s, u"lone "_s + QChar(0xDC00) + u" low"_s });
    rows.addRow(u"0"_s, { u"-0"_s, u"007"_s, u"-12"_s, u"123456789012345"_s, u"1234567890123456"_s });
    rows.addRow(u"7"_s);
    rows.addRow(u"8"_s, { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"beyond"_s, u"further"_s });
    rows.addRow(QString(), { u"=1+2"_s, u"'quote"_s, QString(), u"\""_s, u","_s });
    rows.addRow(u"10"_s, { QString(300, u'w'), u"1.5"_s, u"  "_s, u"x\r"_s, u"\n"_s });
    rows.addRow(u"-5"_s, { QString(), QString(), QString(), QString(), QString() });
    return rows;
}
