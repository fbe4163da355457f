/*
 * Works out speed-button geometry without a widget: how many sections a glyph strip splits into,
 * how much room the caption gets, where glyph, caption and drop-down mark sit, and which frame
 * steps a button paints for its look and state. The caller limits the measured caption to TextRoom
 * before passing it to CalcButtonLayout. CalcButtonLayout works relative to the client and shifts
 * every result by the client's top-left at the end.
 */
#include "toolkit/extended/ExCtrlsCore.h"

#include <algorithm>

namespace ExCtrls {

namespace {

    // Glyph left or right puts glyph and caption side by side along x; top and bottom stack them
    // along y.
    bool isHorizontal(TButtonLayout layout)
    {
        return layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    }

} // namespace

// Only an exact multiple splits: 64 x 16 gives 4, 96 x 16 gives 6, which is over the maximum and
// becomes 1, and 50 x 16 keeps current. The zero checks run first, so the modulo never divides by
// zero.
int NumGlyphsForStrip(int width, int height, int current)
{
    if (height <= 0 || width <= 0 || width % height != 0)
        return current;
    const int count = width / height;
    return count > kMaxNumGlyphs ? 1 : count;
}

QSize TextRoom(QSize client, QSize glyph, int margin, int spacing, TButtonLayout layout, bool mark)
{
    // A -1 margin or spacing is computed later, so it takes no room here. Example: client 75 wide,
    // glyph 16, margin 4, glyph left with a mark gives 75 - (16 + 4 + 9) = 46.
    const int used = (margin != -1 ? margin : 0) + (spacing != -1 ? spacing : 0);
    int width = client.width();
    int height = client.height();
    if (isHorizontal(layout))
        width -= glyph.width() + used + (mark ? kMarkTextRoom : 0);
    else
        height -= glyph.height() + used;
    return QSize(std::max(width, 0), std::max(height, 0));
}

ButtonLayout CalcButtonLayout(const QRect& client, QSize glyph, QSize textSize, int margin, int spacing,
    TButtonLayout layout, bool mark)
{
    const bool horizontal = isHorizontal(layout);
    const int W = client.width();
    const int H = client.height();
    // The glyph's and the text's extents, with the mark's room added to one of them.
    int gw = glyph.width();
    const int gh = glyph.height();
    int tw = textSize.width();
    const int th = textSize.height();
    // The mark follows the caption when there is no glyph or the glyph is on the left; otherwise
    // it widens the glyph, and the same test places it below.
    if (mark) {
        if (glyph.width() == 0 || layout == TButtonLayout::blGlyphLeft)
            tw += kMarkTextRoom;
        else
            gw += kMarkGlyphRoom;
    }

    // Across the layout axis both are centred, each half truncated on its own.
    QPoint glyphPos;
    QPoint textPos;
    if (horizontal) {
        glyphPos.setY(H / 2 - gh / 2);
        textPos.setY(H / 2 - th / 2);
    } else {
        glyphPos.setX(W / 2 - gw / 2);
        textPos.setX(W / 2 - tw / 2);
    }

    // With nothing on one side, spacing means nothing.
    if (tw == 0 || gw == 0)
        spacing = 0;

    const int L = horizontal ? W : H;
    const int G = horizontal ? gw : gh;
    const int T = horizontal ? tw : th;
    // When both are automatic, margin, spacing and the leftover are equal thirds: with L 75, G 16
    // and T 30 each is 9, so the glyph starts at 9 and the caption at 34.
    if (margin == -1 && spacing == -1) {
        margin = (L - G - T) / 3;
        spacing = margin;
    } else if (margin == -1) {
        // Automatic margin only: the group of glyph, spacing and caption is centred.
        margin = L / 2 - (G + spacing + T) / 2;
    } else if (spacing == -1) {
        spacing = (L - margin - G) / 2 - T / 2;
    }

    int glyphAlong = 0;
    int textAlong = 0;
    if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphTop) {
        glyphAlong = margin;
        textAlong = margin + G + spacing;
    } else {
        // Glyph right or bottom: the glyph ends one margin before the far edge, and the caption
        // ends one spacing before the glyph.
        glyphAlong = L - margin - G;
        textAlong = glyphAlong - spacing - T;
    }
    if (horizontal) {
        glyphPos.setX(glyphAlong);
        textPos.setX(textAlong);
    } else {
        glyphPos.setY(glyphAlong);
        textPos.setY(textAlong);
    }

    ButtonLayout result;
    result.glyph = glyphPos + client.topLeft();
    // The caption's box is the measured text; the mark's room beside it is not part of it.
    result.text = QRect(textPos + client.topLeft(), textSize);
    if (mark) {
        if (glyph.width() > 0 && layout != TButtonLayout::blGlyphLeft) {
            // Beside the glyph: one pixel past its unwidened right edge, at its vertical middle.
            result.mark = QPoint(result.glyph.x() + glyph.width() + 1, result.glyph.y() + gh / 2);
        } else {
            // Right ends are exclusive here (left + width), as the room was measured.
            const int x = textSize.width() > 0 ? result.text.x() + textSize.width() + 3
                                               : (client.left() + client.left() + W - kMarkWidth) / 2;
            result.mark = QPoint(x, result.text.y() + th / 2);
        }
    }
    return result;
}

// Steps are listed outermost first. Flat buttons get one ring. Raised non-flat buttons get two:
// the new look is two 3-D rings, and the old look is a window-frame border around a 3-D ring.
// Pressed buttons swap the light and dark sides, and an old non-flat pressed button adds only the
// shadow line inside its border.
std::vector<FrameStep> ButtonFrames(bool pressed, bool newLook, bool flat)
{
    using K = FrameStep::Kind;
    if (!pressed) {
        if (newLook && !flat)
            return { { K::Frame3D, clBtnHighlight, clWindowFrame }, { K::Frame3D, clBtnFace, clBtnShadow } };
        if (newLook)
            return { { K::Frame3D, clBtnHighlight, clBtnShadow } };
        if (!flat)
            return { { K::Frame3D, clWindowFrame, clWindowFrame },
                { K::Frame3D, clBtnHighlight, clBtnShadow } };
        return { { K::Frame3D, clBtnHighlight, clWindowFrame } };
    }
    if (newLook) {
        if (flat)
            return { { K::Frame3D, clWindowFrame, clBtnHighlight } };
        return { { K::Frame3D, clWindowFrame, clBtnHighlight }, { K::Frame3D, clBtnShadow, clBtnFace } };
    }
    if (!flat)
        return { { K::Frame3D, clWindowFrame, clWindowFrame }, { K::ShadowLine, clBtnShadow, 0 } };
    return { { K::Frame3D, clWindowFrame, clBtnHighlight } };
}

} // namespace ExCtrls
