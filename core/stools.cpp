/*
 * Small host-name and text helpers, plus thin forwards to the identity, path and message-box
 * layers. Host helpers cut a name at dots counted from the right; the control-character filter
 * gives its input back untouched when nothing needs replacing.
 */
#include "core/stools.h"

#include <algorithm>

#include "framework/MessageBox.h"
#include "framework/TextChars.h"
#include "platform/LocalIdentity.h"
#include "platform/Paths.h"

using namespace Qt::StringLiterals;

QString GetRegistrableDomain(const QString& host)
{
    // Walk back from the second-to-last character: a trailing dot is not a label separator.
    const int wanted = host.contains(u".co."_s) ? 3 : 2;
    int dots = 0;
    for (qsizetype i = host.size() - 2; i >= 0; --i) {
        if (host.at(i) == u'.' && ++dots == wanted)
            return host.mid(i + 1);
    }
    // Too few dots, or a trailing dot that hides one: "example.com." meets a single dot and comes
    // back whole.
    return host;
}

QString GetTopLevelDomain(const QString& host)
{
    const qsizetype dot = host.lastIndexOf(u'.');
    return dot < 0 ? host : host.mid(dot + 1);
}

QString TextBeforeSlash(const QString& text)
{
    const qsizetype at = text.indexOf(u" /"_s);
    // at + 1 keeps the blank: "a /b" gives "a ".
    return at < 0 ? text : text.left(at + 1);
}

bool ContainsLetter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters count; letters of other scripts give false.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return true;
    }
    return false;
}

bool IsNTPlatform()
{
    return true;
}

QString ReplaceAllText(const QString& search, const QString& replacement, const QString& text)
{
    // Needed: an empty search matches at every position without moving from, so the loop would
    // never end.
    if (search.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // Skipping the whole match means no overlaps: "aa" in "aaa" is replaced once, leaving the
        // last "a".
        from = at + search.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString TextBetween(const QString& text, const QString& start, const QString& end)
{
    QString rest = text;
    if (!start.isEmpty()) {
        const qsizetype at = rest.indexOf(start);
        if (at < 0)
            return text;
        rest = rest.mid(at + start.size());
    }
    if (!end.isEmpty()) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            rest.truncate(at);
    }
    return rest;
}

QString NoBrackets(const QString& text)
{
    if (!text.contains(u"[["_s))
        return text;
    // Cuts one character from each end, whatever they are: "[[kernel]]" becomes "[kernel]".
    return text.mid(1, text.size() - 2);
}

namespace {

QString replaceControls(const QString& text, bool keepBreaks)
{
    // Nearly every text is clean already: it is given back shared, with no copy.
    const bool clean = std::none_of(text.cbegin(), text.cend(), [keepBreaks](QChar c) {
        return isBidiControl(c) || (isBreakingChar(c) && !(keepBreaks && (c == u'\r' || c == u'\n')));
    });
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    // Bidi controls are dropped, not blanked, so the result can be shorter than the input.
    for (const QChar c : text) {
        if (isBidiControl(c))
            continue; // would reorder what is read
        if (keepBreaks && (c == u'\r' || c == u'\n'))
            out.append(c);
        else
            out.append(isBreakingChar(c) ? QChar(u' ') : c);
    }
    return out;
}

} // namespace

QString OneLineText(const QString& text)
{
    return replaceControls(text, false);
}

QString KeepLineBreaksText(const QString& text)
{
    return replaceControls(text, true);
}

QString GetLocalHostName()
{
    return LocalIdentity::hostName().left(128);
}

QString GetLocalAddress()
{
    return LocalIdentity::ownAddress();
}

QString GetExeDir()
{
    return Paths::ExeDir();
}

int AppMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return MsgBox::show(text, caption, flags);
}

QString GetWindowsDir()
{
    return u"/"_s;
}

QString GetSystemDir()
{
    return u"/usr/bin"_s;
}

QString GetWindowsUserName()
{
    return LocalIdentity::userName();
}
