#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a toolbar button puts its glyph, caption and drop arrow: plain arithmetic on sizes, so it
// is tested without a display. Integer division truncates toward zero throughout.

enum TButtonLayout {
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom,
};

struct TButtonLayoutInput {
    QSize client; // the rectangle inside the border (W x H)
    TButtonLayout layout = blGlyphLeft;
    int margin = -1; // -1: centred
    int spacing = 4; // -1: spread evenly
    QSize glyph; // empty when no glyph is drawn
    bool arrow = false; // the small drop arrow beside the glyph
    int arrowWidth = 9; // DropdownArrowWidth
    bool hasText = false; // the caption is drawn and not empty
    bool wordWrap = false;
    // Size of the caption laid out in a given width (word-broken when wordWrap is set).
    std::function<QSize(int width)> measureText;
};

struct TButtonLayoutResult {
    QPoint glyphPos;
    QRect textBounds;
    QPoint arrowPos; // the arrow's anchor (before the arrow step adds half its width)
    bool hasGlyph = false;
    bool hasArrow = false;
};

// Lays out glyph, caption and arrow in client coordinates (the caller adds the rectangle's corner
// and the pushed offset).
TButtonLayoutResult CalcButtonLayout(const TButtonLayoutInput& input);
