// Fuzz target for whois answers: the text from any bytes, its lines (which give the answer back
// whole), the referrals of both kinds and the check of the server they name, the server label,
// the memo's first line and the focus-query items. A server that passes the check is a plain
// host and a port 1..65535; every index stays inside the lines.
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "names/WhoisText.h"

namespace {

void checkServer(const std::optional<QString>& referral)
{
    if (!referral)
        return;
    (void)Whois::serverLabel(*referral);
    const auto endpoint = Whois::parseServer(*referral);
    if (!endpoint)
        return;
    if (endpoint->host.isEmpty() || endpoint->host.size() > 254 || endpoint->port == 0)
        std::abort();
    for (const QChar c : endpoint->host) {
        const bool ok = c.isLetterOrNumber() || c == u'.' || c == u'-';
        if (!ok || c.unicode() > 0x7E)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString answer = Whois::decodeAnswer(bytes);
    const QStringList lines = Whois::SplitAnswerLines(answer);
    if (lines.isEmpty())
        std::abort();
    const QString joined = lines.join(u'\n');
    if (answer != joined && answer != joined + u'\n')
        std::abort();
    checkServer(Whois::domainReferral(lines));
    checkServer(Whois::addressReferral(lines));

    const Whois::MemoFocus focus = Whois::memoFocus(lines, lines.front().left(20));
    if (focus.caretLine < -1 || focus.caretLine >= lines.size() || focus.scrollLines < 0
        || focus.scrollLines >= qMax<qsizetype>(lines.size(), 1))
        std::abort();
    const QList<Whois::FocusQueryItem> items = Whois::focusQueryItems(lines);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].name != QStringLiteral("mnuFQ") + QString::number(i) || items[i].caption.contains(u'\n'))
            std::abort();
    }
    if (Whois::queryLine(answer).count('\n') != 1)
        std::abort();

    // Decoded line by line: the same lines (an LF is never part of a multi-byte character), and
    // the same text as a whole for one line.
    const QString byLine = Whois::decodeAnswerLines(bytes);
    if (byLine.count(u'\n') != bytes.count('\n'))
        std::abort();
    if (bytes.count('\n') == 0 && byLine != answer)
        std::abort();
    // The first lines: a prefix of the bytes with at most that many lines, cut exactly when
    // something was left out.
    const QByteArray all = bytes.toByteArray();
    for (const int max : { 0, 1, 3 }) {
        bool cut = false;
        const QByteArray first = Whois::firstLines(all, max, &cut);
        if (!all.startsWith(first) || first.count('\n') > max || cut != (first.size() < all.size()))
            std::abort();
    }
    return 0;
}
