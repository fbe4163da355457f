#pragma once

#include <QChar>

// A character that can break a line-based file or a one-line text: the C0 and C1 control
// characters (CR and LF among them), DEL, and the Unicode line and paragraph separators.
// Outside text (host, process and rule names) is checked or cleaned with this one test.
inline bool isBreakingChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}
