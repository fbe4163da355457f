#pragma once

#include <QString>

// Column padding of the daily log: pad with blanks on the right (left for PadLeftTo6),
// never cut a longer text.
inline QString PadTo(const QString& text, int width)
{
    return text.leftJustified(width, u' ', false);
}
inline QString PadTo30(const QString& text)
{
    return PadTo(text, 30);
}
inline QString PadTo13(const QString& text)
{
    return PadTo(text, 13);
}
inline QString PadTo14(const QString& text)
{
    return PadTo(text, 14);
}
inline QString PadTo27(const QString& text)
{
    return PadTo(text, 27);
}
inline QString PadTo6(const QString& text)
{
    return PadTo(text, 6);
}
inline QString PadLeftTo6(const QString& text)
{
    return text.rightJustified(6, u' ', false);
}
