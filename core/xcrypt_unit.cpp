/*
 * Maps each letter or digit to the character at the same index of a second table, and back by
 * swapping the two tables; the end-character exchange is separate and is its own inverse.
 */
#include "core/xcrypt_unit.h"

namespace {

constexpr char16_t kPlain[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char16_t kSubst[] = u"QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0987654321";
constexpr int kAlphabet = 62;
static_assert(sizeof(kPlain) / sizeof(kPlain[0]) == kAlphabet + 1);
static_assert(sizeof(kSubst) / sizeof(kSubst[0]) == kAlphabet + 1);

QString translate(const QString& text, const char16_t* from, const char16_t* to)
{
    QString result = text;
    for (QChar& c : result) {
        for (int i = 0; i < kAlphabet; ++i) {
            if (c.unicode() == from[i]) {
                c = QChar(to[i]);
                // Stops at the first hit so a character already replaced is not matched again by a
                // later table entry.
                break;
            }
        }
    }
    return result;
}

} // namespace

QString ScramblePassword(const QString& text)
{
    return translate(text, kPlain, kSubst);
}

QString UnscramblePassword(const QString& text)
{
    return translate(text, kSubst, kPlain);
}

QString SwapEndChars(const QString& text)
{
    if (text.size() <= 1)
        return text;
    QString result = text;
    const QChar first = result.front();
    result.front() = result.back();
    result.back() = first;
    return result;
}
