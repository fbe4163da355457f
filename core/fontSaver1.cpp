/*
 * Converts a font description to a comma-framed line of text and back. FontFromText reads the same
 * field positions that FontToText writes, into a copy that replaces the caller's font only when
 * every checked field is valid.
 */
#include "core/fontSaver1.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString FontToText(const TFontDesc& font)
{
    QString styles;
    if (font.bold)
        styles += u'b';
    if (font.italic)
        styles += u'i';
    if (font.underline)
        styles += u'u';
    if (font.strikeOut)
        styles += u's';
    // The leading comma leaves field 0 empty and the trailing one closes field 5, so a 10-point
    // bold italic font gives ",<name>,10,bi,<colour>,<charset>,".
    return u","_s + font.name + u',' + QString::number(font.size) + u',' + styles + u','
        + ColorToString(font.color) + u',' + QString::number(font.charset) + u',';
}

bool FontFromText(TFontDesc& font, const QString& text, QString* error)
{
    // Field N is the text between the N-th and the (N+1)-th comma; a missing field is empty.
    const QStringList parts = text.split(u',');
    const auto field = [&](int n) { return n < parts.size() ? parts[n] : QString(); };
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    // Working on a copy keeps the caller's font untouched on every failure path, because it is
    // assigned back only after all checks pass.
    TFontDesc result = font;
    result.name = field(1);

    bool ok = false;
    result.size = field(2).trimmed().toInt(&ok);
    if (!ok)
        return fail(u"'"_s + field(2) + u"' is not a valid font size"_s);
    if (result.size <= 0)
        return fail(u"'"_s + field(2) + u"' is not a valid font size"_s);

    // Style letters count anywhere in the field, in any order, and unknown letters are ignored, so
    // "ib" and "bix" both give bold italic.
    const QString styles = field(3);
    result.bold = styles.contains(u'b');
    result.italic = styles.contains(u'i');
    result.underline = styles.contains(u'u');
    result.strikeOut = styles.contains(u's');

    const auto color = StringToColor(field(4).trimmed());
    if (!color)
        return fail(u"'"_s + field(4) + u"' is not a valid colour"_s);
    result.color = *color;

    result.charset = field(5).trimmed().toInt(&ok);
    if (!ok)
        return fail(u"'"_s + field(5) + u"' is not a valid character set"_s);

    font = result;
    if (error)
        error->clear();
    return true;
}
