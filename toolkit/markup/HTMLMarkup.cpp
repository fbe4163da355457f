/*
 * Text helpers for the list's HTML dialect, none of which paint. colorOf turns a "#RRGGBB" value
 * or a colour name into a TColor. replaceEntities and preprocess prepare a whole text before it is
 * split at tags, and decodeRunEntities then treats each run. attribute, firstQuoted and
 * numberAfter read values out of a single tag. HTMLTextToPlain and the private visibleMap use the
 * same tag rule ("<" opens a tag, ">" closes it only when one is open), so a plain-text index
 * found by FindVisibleText or MarkVisibleText maps one for one onto a raw position.
 */
#include "toolkit/markup/HTMLMarkup.h"

#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace HTMLMarkup {

namespace {

    // One row of the colour-name table. Names are stored in lower case because colorOf lower-cases
    // the value before comparing.
    struct NameColor {
        QStringView name;
        TColor color;
    };

    // Names compared after lower-casing; the system colours keep their toolkit value.
    const NameColor kColorNames[] = {
        { u"clred", clRed },
        { u"clblack", clBlack },
        { u"clblue", clBlue },
        { u"clgreen", clGreen },
        { u"claqua", clAqua },
        { u"clyellow", clYellow },
        { u"clfuchsia", clFuchsia },
        { u"clwhite", clWhite },
        { u"cllime", clLime },
        { u"clsilver", clSilver },
        { u"clgray", clGray },
        { u"clolive", clOlive },
        { u"clnavy", clNavy },
        { u"clpurple", clPurple },
        { u"clteal", clTeal },
        { u"clmaroon", clMaroon },
        { u"clbackground", clBackground },
        { u"clactivecaption", clActiveCaption },
        { u"clinactivecaption", clInactiveCaption },
        { u"clmenu", clMenu },
        { u"clwindow", clWindow },
        { u"clwindowframe", clWindowFrame },
        { u"clmenutext", clMenuText },
        { u"clwindowtext", clWindowText },
        { u"clcaptiontext", clCaptionText },
        { u"clactiveborder", clActiveBorder },
        { u"clinactiveborder", clInactiveBorder },
        { u"clappworkspace", clAppWorkSpace },
        { u"clhighlight", clHighlight },
        { u"clhighlighttext", clHighlightText },
        { u"clbtnface", clBtnFace },
        { u"clbtnshadow", clBtnShadow },
        { u"clgraytext", clGrayText },
        { u"clbtntext", clBtnText },
        { u"clinactivecaptiontext", clInactiveCaptionText },
        { u"clbtnhighlight", clBtnHighlight },
        { u"cl3ddkshadow", cl3DDkShadow },
        { u"cl3dlight", cl3DLight },
        { u"clinfotext", clInfoText },
        { u"clinfobk", clInfoBk },
    };

    // One symbol entity. The name keeps its leading "&" and closing ";" so that replaceEntities
    // can compare it against the tail of the output built so far.
    struct Entity {
        QStringView name;
        QStringView text;
    };

    // The symbol entities give the characters their Windows-1252 bytes stand for.
    const Entity kEntities[] = {
        { u"&amp;", u"&&" },
        { u"&quot;", u"\"" },
        { u"&sect;", u"\u00A7" },
        { u"&permil;", u"\u2030" },
        { u"&reg;", u"\u00AE" },
        { u"&copy;", u"\u00A9" },
        { u"&para;", u"\u00B6" },
        { u"&trade;", u"\u2122" },
        { u"&euro;", u"\u20AC" },
    };

    // Unsigned so that any character gives a defined (wrapped) value.
    quint32 hexDigit(QChar c)
    {
        // ASCII arithmetic: '0'-'9' (48-57) give 0-9 and 'A'-'F' (65-70) give 10-15, so 'F' gives
        // 70 - 55 = 15. colorOf upper-cases first, so lower-case digits arrive here as 'A'-'F'.
        const quint32 code = c.unicode();
        return code < 65 ? code - 48 : code - 55;
    }

} // namespace

TColor colorOf(const QString& value)
{
    if (value.startsWith(u'#')) {
        // Fewer than seven characters cannot hold "#" plus six digits, so they give black instead
        // of reading past the end.
        if (value.size() < 7)
            return clBlack;
        const QString v = value.toUpper();
        // Two digits make one channel: "8" and "0" give 8 * 16 + 0 = 128. "#FF8000" puts red 255
        // in the low byte, green 128 in the middle and blue 0 in the high byte, giving 0x0080FF,
        // so the byte order is the reverse of the text.
        auto pair = [&](int at) { return hexDigit(v.at(at)) * 16 + hexDigit(v.at(at + 1)); };
        // Digits outside 0-9/A-F give odd values, as they always did; the result stays a
        // plain colour, never a system colour or "no colour".
        return (pair(1) + pair(3) * 256u + pair(5) * 65536u) & 0x00FFFFFFu;
    }
    // Names match in any case: "CLBTNFACE" and "clBtnFace" both lower-case to the table's
    // "clbtnface". Unknown names and an empty value fall through to black.
    const QString name = value.toLower();
    for (const NameColor& entry : kColorNames) {
        if (entry.name == name)
            return entry.color;
    }
    return clBlack;
}

QString replaceEntities(const QString& text)
{
    // A text without "&" cannot hold an entity, so it is returned as it is.
    if (!text.contains(u'&'))
        return text;
    // One pass, in linear time. An entity runs from "&" to the first ";" with neither inside, so
    // two can never overlap, and each replacement is shorter than its entity: replacing until none
    // is left ends in the same text whatever the order. The output is kept free of entities; a new
    // one can only end at a ";" just added (no replacement text holds a ";"), so each ";" is
    // checked against the names once. A replacement may start an entity with what follows
    // ("&amp;amp;" gives "&&amp;" and then "&&&"): that is found when its ";" comes.
    QString out;
    out.reserve(text.size());
    // Each character is appended first. Only a ";" can close an entity, so the table is consulted
    // only then.
    for (const QChar c : text) {
        out.append(c);
        if (c != u';')
            continue;
        for (const Entity& e : kEntities) {
            const qsizetype n = e.name.size();
            // The entity must end exactly at the end of the output so far, and case is ignored, so
            // "&AMP;" matches too. The length check keeps last(n) inside the string.
            if (out.size() >= n && QStringView(out).last(n).compare(e.name, Qt::CaseInsensitive) == 0) {
                out.chop(n);
                out.append(e.text);
                // Entity names are distinct, so at most one can end here; stop after it.
                break;
            }
        }
    }
    return out;
}

QString preprocess(const QString& text)
{
    QString s = replaceEntities(text);
    // Only the first "<#" is treated. Its "<" and the first ">" after it are dropped, so
    // "a<#FF0000>b" becomes "a#FF0000b". Any later "<#" stays.
    const qsizetype hash = s.indexOf(u"<#");
    if (hash >= 0) {
        s.remove(hash, 1);
        // After the removal, hash holds the "#", so the ">" found is the one that closes this tag.
        const qsizetype close = s.indexOf(u'>', hash);
        if (close >= 0)
            s.remove(close, 1);
    }
    // Line feeds are removed before carriage returns become <BR>, so a "\r\n" pair yields a single
    // <BR>.
    if (s.contains(u'\n'))
        s.remove(u'\n');
    if (s.contains(u'\r'))
        s.replace(u"\r"_s, u"<BR>"_s);
    return s;
}

QString decodeRunEntities(QString run)
{
    if (!run.contains(u'&'))
        return run;
    // These are decoded only after the text has been split at its tags, so a decoded "<" or ">"
    // can no longer be read as a tag. Matching ignores case.
    run.replace(u"&nbsp;"_s, u" "_s, Qt::CaseInsensitive);
    run.replace(u"&lt;"_s, u"<"_s, Qt::CaseInsensitive);
    run.replace(u"&gt;"_s, u">"_s, Qt::CaseInsensitive);
    return run;
}

QString attribute(const QString& upperTag, const QString& caseTag, QStringView name, bool* found)
{
    if (found)
        *found = false;
    // name is searched as given, so it has to be upper case to match upperTag. The first
    // occurrence wins.
    const qsizetype at = upperTag.indexOf(name);
    if (at < 0)
        return {};
    const qsizetype open = upperTag.indexOf(u'"', at + name.size());
    if (open < 0)
        return {};
    const qsizetype close = upperTag.indexOf(u'"', open + 1);
    if (close < 0)
        return {};
    if (found)
        *found = true;
    // Offsets found in upperTag cut caseTag, so both must have the same layout. For <A
    // HREF="Page"> with the name HREF, the result is Page in its own case.
    return caseTag.mid(open + 1, close - open - 1);
}

QString firstQuoted(const QString& tag)
{
    // No name is looked for: <FONT "Arial"> gives Arial. A single quote with no partner gives
    // empty.
    const qsizetype open = tag.indexOf(u'"');
    if (open < 0)
        return {};
    const qsizetype close = tag.indexOf(u'"', open + 1);
    if (close < 0)
        return {};
    return tag.mid(open + 1, close - open - 1);
}

int numberAfter(const QString& upperTag, QStringView name, int fallback)
{
    const qsizetype at = upperTag.indexOf(name);
    if (at < 0)
        return fallback;
    // The value starts after the first "=" that follows the name, whatever lies between them.
    qsizetype i = upperTag.indexOf(u'=', at + name.size());
    if (i < 0)
        return fallback;
    ++i;
    // Quotes and blanks after the "=" are skipped, so SIZE=3 and SIZE="3" read alike.
    while (i < upperTag.size() && (upperTag.at(i) == u'"' || upperTag.at(i) == u' '))
        ++i;
    qsizetype end = i;
    if (end < upperTag.size() && (upperTag.at(end) == u'-' || upperTag.at(end) == u'+'))
        ++end;
    // An optional sign and then digits, nine characters at most counting the sign, so the text
    // always fits an int. SIZE="+2" reads "+2" and gives 2.
    while (end < upperTag.size() && upperTag.at(end).isDigit() && end - i < 9)
        ++end;
    bool ok = false;
    const int value = QStringView(upperTag).mid(i, end - i).toInt(&ok);
    // A bare sign, no digit or an empty field makes toInt fail and gives fallback.
    return ok ? value : fallback;
}

QString HTMLTextToPlain(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inTag = false;
    // A ">" outside a tag is kept as text, and an unclosed "<" hides the rest of the text.
    // "<B>a>b</B>" gives "a>b".
    for (const QChar c : text) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>' && inTag)
            inTag = false;
        else if (!inTag)
            out += c;
    }
    return out;
}

namespace {

    // Raw positions (0-based) of the visible characters.
    QList<qsizetype> visibleMap(const QString& text, QString* plain)
    {
        // Same tag rule as HTMLTextToPlain, so plain (when asked for) equals that function's
        // result, and map.at(k) is the raw index of plain's k-th character.
        QList<qsizetype> map;
        bool inTag = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'<') {
                inTag = true;
            } else if (c == u'>' && inTag) {
                inTag = false;
            } else if (!inTag) {
                map.push_back(i);
                if (plain)
                    *plain += c;
            }
        }
        return map;
    }

} // namespace

int VisiblePosition(const QString& text, int n)
{
    // No character has a position below 1.
    if (n < 1)
        return 0;
    // For "<B>ab</B>" the map is {3, 4}: n = 1 gives 4, n = 2 gives 5, n = 3 gives the length plus
    // one, 10, and n = 4 gives 0.
    const QList<qsizetype> map = visibleMap(text, nullptr);
    if (n <= map.size())
        return int(map.at(n - 1)) + 1;
    if (n == map.size() + 1)
        return int(text.size()) + 1;
    return 0;
}

int FindVisibleText(const QString& text, const QString& find, bool caseSensitive, int offset)
{
    if (find.isEmpty())
        return 0;
    // offset is a 0-based index into the visible text and the result is 1-based. Passing a found
    // position back as offset therefore searches from just after that match's first character. A
    // negative offset counts as 0.
    const QString plain = HTMLTextToPlain(text);
    const qsizetype at
        = plain.indexOf(find, std::max(offset, 0), caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return at < 0 ? 0 : int(at) + 1;
}

QString MarkVisibleText(const QString& text, const QString& find, bool caseSensitive, const QString& tag)
{
    if (find.isEmpty())
        return text;
    QString plain;
    const QList<qsizetype> map = visibleMap(text, &plain);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString out;
    qsizetype rawFrom = 0;
    // Matches are taken left to right without overlap, because the next search starts after the
    // whole match.
    for (qsizetype at = plain.indexOf(find, 0, cs); at >= 0; at = plain.indexOf(find, at + find.size(), cs)) {
        const qsizetype rawStart = map.at(at);
        // rawEnd is one past the match's last visible character, so tags between matched
        // characters end up inside the wrap. In "a<I>b</I>c", finding "bc" gives
        // "a<I><tag>b</I>c</tag>".
        const qsizetype rawEnd = map.at(at + find.size() - 1) + 1;
        out += QStringView(text).mid(rawFrom, rawStart - rawFrom);
        out += u'<' + tag + u'>' + QStringView(text).mid(rawStart, rawEnd - rawStart) + u"</" + tag + u'>';
        rawFrom = rawEnd;
    }
    // The remainder after the last match, or the whole text when nothing matched.
    out += QStringView(text).mid(rawFrom);
    return out;
}

} // namespace HTMLMarkup
