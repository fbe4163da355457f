#pragma once

// The line engine behind DrawHTMLText; private to HTMLText.cpp and HTMLTags.cpp.

#include <QFontMetrics>
#include <QHash>

#include "toolkit/htmltext/HTMLText.h"

namespace HTMLEngine {

enum class Mode { Measure, Place };
enum class Align { Left, Right, Center };

// The renderer's state, carried from line to line; saved before a line's measuring pass and
// restored before its placing pass.
struct State {
    QFont font;
    TColor color = clBlack;
    TColor brush = clNone;
    bool shadow = false;
    bool sub = false;
    bool sup = false;
    bool hidden = false;
    bool error = false;
    bool paraBackground = false;
    TColor paraFrom = clNone;
    TColor paraTo = clNone;
    Align align = Align::Left;
    int indent = 0;
    int listLevel = 0;
    int anchorCount = 0;
    bool inAnchor = false;
    QString anchorValue;
    int anchorStart = 0;
    int imageCount = 0;
    int angle = 0;
    // Colours saved by the tags that restore them at their end tag.
    TColor anchorSavedBrush = clNone;
    TColor anchorSavedColor = clBlack;
    TColor fontSavedBrush = clNone;
    TColor hiSavedColor = clBlack;
    TColor hiSavedBrush = clNone;
    TColor paraSavedBrush = clNone;
};

// What a line's measuring pass found.
struct Line {
    qsizetype length = 0; // characters consumed
    int width = 0;
    int height = 0;
    int subExtra = 0;
    int supExtra = 0;
    int imageOffset = 0;
};

class Engine {
public:
    Engine(const THTMLParams& params, THTMLResult& result);
    void run(const QString& text);

private:
    // One line from m_text at pos. Place mode uses m_lineInfo and the pen at m_x/m_lineTop.
    Line line(Mode mode, qsizetype pos, qsizetype end);
    // Applies the tag; returns false when the line must end before it (the tag stays).
    bool tag(Mode mode, const QString& tagText, Line& ln, int& w, bool& lineDone);
    void anchorStart(Mode mode, const QString& tagText, const QString& upper, int w);
    void anchorEnd(Mode mode, int w);
    bool image(Mode mode, const QString& tagText, const QString& upper, Line& ln, int& w, bool& lineDone);
    void fontTag(Mode mode, const QString& upper);
    void paragraphTag(Mode mode, const QString& upper);
    void bodyTag(Mode mode, const QString& tagText, const QString& upper);
    void listItem(Mode mode, int& w);

    const QFontMetrics& metrics();
    void setFont(const QFont& font);
    int ghHeight() { return metrics().height(); }
    QImage pictureFor(const QString& source, QPoint* offset);
    void push(THTMLItem item);

    const THTMLParams& m_p;
    THTMLResult& m_r;
    State m_s;
    QString m_text;
    QFontMetrics m_fm;
    bool m_fmValid = false;
    // Placing pass only.
    int m_x = 0; // the line's horizontal start
    int m_lineTop = 0;
    int m_line = 0;
    Line m_lineInfo;
    bool m_liOnLine = false;
    // Images looked up by source once per call (both passes use them).
    struct Found {
        QImage image;
        QPoint offset;
    };
    QHash<QString, Found> m_images;
};

} // namespace HTMLEngine
