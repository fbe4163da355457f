#pragma once

#include <algorithm>

#include <QChar>
#include <QString>

// A character that can break a line-based file or a one-line text: the C0 and C1 control
// characters (CR and LF among them), DEL, and the Unicode line and paragraph separators.
// Outside text (host, process and rule names) is checked or cleaned with this one test.
inline bool isBreakingChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// The Unicode bidirectional formatting characters: the embeddings and overrides (U+202A..U+202E),
// the isolates (U+2066..U+2069) and the marks LRM, RLM (U+200E, U+200F) and ALM (U+061C). Inside a
// name from outside (a process or host name) they reorder what the user reads, so that
// "evil\u202Etxt.exe" shows as "evilexe.txt"; they are removed wherever breaking characters are.
inline bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

// Outside text made safe to show on one line: breaking characters become blanks and
// bidirectional controls are removed.
inline QString oneLineOutsideText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isBidiControl(c))
            continue;
        out.append(isBreakingChar(c) ? QChar(u' ') : c);
    }
    return out;
}

// Outside text (a process name, a whois answer) as a button's or a menu item's caption: every "&"
// doubled, so that the caption shows it as it stands instead of taking the next letter as its
// mnemonic.
inline QString plainCaption(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&&"));
    return out;
}

// Outside text shown as one line of a memo (a whois, finger or DNS answer): what the name cache
// takes out of a name is taken out here too (bidirectional controls, control characters, line
// separators), except the tab, which keeps the answer's columns.
inline QString memoLineText(const QString& text)
{
    const auto unsafe = [](QChar c) { return c != u'\t' && (isBreakingChar(c) || isBidiControl(c)); };
    if (std::none_of(text.cbegin(), text.cend(), unsafe))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!unsafe(c))
            out.append(c);
    }
    return out;
}
