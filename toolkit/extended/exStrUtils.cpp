/*
 * Holds plain QString helpers: substring replacement, character removal, word lookup by
 * delimiters, and a byte XOR with hex text. WordPosition and ExtractWord share one scan, findWord,
 * which skips runs of delimiters and counts words. XorDecodeBytes undoes XorEncode pair by pair
 * through hexDigit, and XorDecode reads the bytes back as UTF-8. XorString works directly on
 * UTF-16 code units, with no hex step.
 */
#include "toolkit/extended/exStrUtils.h"

namespace exStrUtils {

QString ReplaceStr(const QString& text, const QString& search, const QString& replacement)
{
    // An empty search would be found at from on every pass, and from would never advance, so the
    // loop would not end.
    if (search.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // The search resumes after the whole match, not at at + 1, which is what keeps matches
        // from overlapping.
        from = at + search.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString DelChars(const QString& text, QChar ch)
{
    QString result = text;
    result.remove(ch);
    return result;
}

namespace {

    // Start (0-based) and length of word n, or start -1.
    std::pair<qsizetype, qsizetype> findWord(int n, const QString& text, const QString& delimiters)
    {
        // The counter starts at 0 and is compared after its increment, so a word number below 1
        // could never match anyway.
        if (n < 1)
            return { -1, 0 };
        int count = 0;
        qsizetype i = 0;
        const qsizetype len = text.size();
        while (i < len) {
            // Delimiters at the end of the text end the scan here without counting a word.
            while (i < len && delimiters.contains(text[i]))
                ++i;
            if (i >= len)
                break;
            const qsizetype start = i;
            while (i < len && !delimiters.contains(text[i]))
                ++i;
            // Example: for text " ab,cd" with delimiters " ,", word 2 starts at index 4 with
            // length 2, and WordPosition reports 5.
            if (++count == n)
                return { start, i - start };
        }
        return { -1, 0 };
    }

    int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

} // namespace

int WordCount(const QString& text, const QString& delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool delim = delimiters.contains(c);
        // A word is counted at its first character, when a non-delimiter follows a delimiter or
        // the start of the text. An empty text, or one of delimiters only, gives 0.
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

int WordPosition(int n, const QString& text, const QString& delimiters)
{
    const auto [start, length] = findWord(n, text, delimiters);
    Q_UNUSED(length);
    // The start is made 1-based so that 0 can mean "no such word".
    return start < 0 ? 0 : int(start + 1);
}

QString ExtractWord(int n, const QString& text, const QString& delimiters)
{
    const auto [start, length] = findWord(n, text, delimiters);
    return start < 0 ? QString() : text.mid(start, length);
}

QString XorEncode(const QString& key, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray k = key.toUtf8();
    const QByteArray t = text.toUtf8();
    QString result;
    result.reserve(t.size() * 2);
    for (qsizetype i = 0; i < t.size(); ++i) {
        quint8 b = quint8(t[i]);
        // The key byte follows the byte position, so the same text and key always give the same
        // output. With an empty key the bytes are only written as hex.
        if (!k.isEmpty())
            b ^= quint8(k[i % k.size()]);
        // The high nibble comes first, so byte 0x3A becomes "3a".
        result += QLatin1Char(kHex[b >> 4]);
        result += QLatin1Char(kHex[b & 0x0F]);
    }
    return result;
}

QByteArray XorDecodeBytes(const QString& key, const QString& text)
{
    const QByteArray k = key.toUtf8();
    const qsizetype pairs = text.size() / 2;
    QByteArray result(pairs, '\0');
    for (qsizetype p = 0; p < pairs; ++p) {
        const int hi = hexDigit(text[2 * p]);
        const int lo = hexDigit(text[2 * p + 1]);
        quint8 v = (hi < 0 || lo < 0) ? quint8(32) : quint8(hi * 16 + lo);
        if (!k.isEmpty())
            v ^= quint8(k[p % k.size()]);
        result[p] = char(v);
    }
    return result;
}

QString XorDecode(const QString& key, const QString& text)
{
    // Byte sequences that are not valid UTF-8, for example after decoding with another key, go
    // through fromUtf8's usual replacement.
    return QString::fromUtf8(XorDecodeBytes(key, text));
}

QString XorString(const QString& key, const QString& text)
{
    if (key.isEmpty())
        return text;
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = QChar(char16_t(result[i].unicode() ^ key[i % key.size()].unicode()));
    return result;
}

} // namespace exStrUtils
