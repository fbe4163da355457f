#pragma once

#include <QString>

#include "framework/Colors.h"

// A font as the toolkit describes it: family, size in points, style, colour and character set.
// framework/widgets/FontQt.h turns it into a QFont and a QColor and back.
struct TFontDesc {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    TColor color = clWindowText;
    int charset = 1; // DEFAULT_CHARSET; kept for the stored text, Qt does not use it

    friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};
