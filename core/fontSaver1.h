#pragma once

#include <QString>

#include "framework/FontDesc.h"

// A font as one line of text and back: ",name,size,styles,colour,charset,".
// Styles are the letters b, i, u and s (bold, italic, underline, strike-out) in that order; the
// colour is a colour constant's name ("clWindowText") or "$00BBGGRR"; the character set a number.

QString FontToText(const TFontDesc& font);
// Reads text into font. False, with font unchanged and error (optional) saying which field is
// wrong, when the size or the character set is not a whole number, the size is not positive, or the
// colour is not a colour text.
bool FontFromText(TFontDesc& font, const QString& text, QString* error = nullptr);
