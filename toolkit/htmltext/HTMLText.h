#pragma once

#include <climits>
#include <functional>

#include <QFont>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include "framework/Colors.h"

class QPaintDevice;
class QPainter;
class TPictureContainer;
class THTMLPictureCache;

// The HTML-formatted text of list cells, owner-drawn header captions and hints: a line engine
// of our own that lays a text out in two passes per line (measure, then place or hit-test) and
// returns a layout trace, which a second step paints with QPainter. The engine itself needs
// fonts and images only (no widgets); colours stay the toolkit's values until painted, so
// system colours follow the palette.
//
// The dialect: <A "value">, <B>, <BLINK>, <BODY BACKGROUND= BGCOLOR= BGCOLORTO= DIR=>, <BR>,
// <E>, <FONT FACE= COLOR= BGCOLOR= SIZE=>, <HI>, <HR>, <I>, <IND X=>, <IMG SRC= ALT= WIDTH=
// HEIGHT= ALIGN=>, <LI>, <P ALIGN= INDENT= BGCOLOR= BGCOLORTO=>, <R A=>, <S>, <SHAD>, <SUB>,
// <SUP>, <U>, <UL>, <Z> and their end tags, recognised by their first one or two letters.

// One item of a layout trace, in the order it is painted.
struct THTMLItem {
    enum Kind {
        Text, // a run of text: text, font, color, background (clNone: none), angle
        Shadow, // the shadow of the following run, in the shadow colour
        Bullet, // a list bullet
        Image, // a picture at rect (stretched to rect)
        Tile, // a picture tiled over rect
        Fill, // rect filled with color
        Gradient, // rect from color to color2 (horizontal or not), 64 steps
        Rule, // a 1-pixel black line along rect's top
        ErrorMark, // a red zigzag under a run, between rect's top and bottom
        FocusRect, // the focus anchor's frame
    };
    Kind kind = Text;
    QRect rect;
    QString text;
    int mnemonic = -1; // index in text of the character shown underlined
    QFont font;
    TColor color = clBlack;
    TColor color2 = clNone; // Text: background; Gradient: the end colour
    bool horizontal = true;
    int angle = 0; // degrees, counter-clockwise
    int ascent = 0; // text items: the font's ascent (the baseline below rect's top)
    int line = 0; // 0-based line number
    int anchor = 0; // the anchor's number, 0 outside anchors
    QImage image;
};

// Everything the renderer takes for one call.
struct THTMLParams {
    QString text;
    QRect rect;
    int lineSpacing = 0;
    QFont font; // the canvas font
    TColor fontColor = clWindowText; // the canvas font colour
    TColor brushColor = clNone; // the canvas brush at the start
    const QPaintDevice* device = nullptr; // for font metrics; nullptr: the screen
    const TPictureContainer* pictures = nullptr;
    THTMLPictureCache* pictureCache = nullptr;
    const QList<QPixmap>* imageList = nullptr; // for "IDX:" sources
    // Shell icons for "SSYS:" (small) and "LSYS:" (large): a path; null image when none.
    std::function<QImage(const QString& path, bool large)> shellIcon;
    TColor shadowColor = clGray;
    int shadowOffset = 1;
    TColor anchorTextColor = clNone;
    TColor anchorBackground = clNone;
    TColor anchorColor = clBlue;
    double imageScale = 1.0;
    bool wordWrap = true;
    bool hoverUnderline = false;
    int hoverAnchor = -1;
    bool blinkVisible = true;
    bool colorLock = false;
    bool scaled = false;
    bool checkOnly = false; // measure every line, place nothing
    bool hitTest = false; // the second pass tests the hit point instead of drawing
    int focusAnchor = -1;
    QPoint hit = QPoint(INT_MIN / 2, INT_MIN / 2);
};

// What a call returns.
struct THTMLResult {
    bool anchorHit = false;
    QString anchorValue;
    QRect anchorRect;
    int anchorNumber = 0;
    QString focusAnchorText;
    QString plainText; // tags removed, line breaks as "\r"
    int width = 0; // the widest line
    int height = 0; // all lines
    int lines = 0;
    int hoverImage = -1; // the image under the hit point inside an anchor, -1 none
    QList<THTMLItem> trace;
};

// Lays the text out: measures it (checkOnly), tests the hit point (hitTest) or builds the layout
// trace that PaintHTMLTrace paints. Needs fonts and images only (library qrv_listview_text, no
// widgets). Cost: two measuring passes per line; places only what fits in rect.
THTMLResult LayoutHTMLText(const THTMLParams& params);

// The painting half (library qrv_listview):
// Lays the text out and paints it when painter is given and neither checkOnly nor hitTest is set.
THTMLResult DrawHTMLText(QPainter* painter, const THTMLParams& params, const QPalette& palette = QPalette());

// The short form for header captions and hints: no pictures, default anchor colours.
THTMLResult DrawHTMLTextSimple(QPainter* painter, const QString& text, const QRect& rect, const QFont& font,
    TColor fontColor, const QPalette& palette, bool checkOnly = false);

// Paints a layout trace.
void PaintHTMLTrace(QPainter* painter, const QList<THTMLItem>& trace, const QPalette& palette);
