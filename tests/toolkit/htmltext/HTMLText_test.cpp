// The HTML-formatted text engine, pinned on its layout trace (runs with font, colour and place)
// rather than on pixels; a few pixel checks on a QImage for what only painting shows.
#include "toolkit/htmltext/HTMLText.h"

#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include "controls/listview/AlvUtil.h"
#include "toolkit/htmltext/PictureContainer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed family and point size keep the advances and line heights stable, since the expected
// positions are computed from them.
QFont testFont()
{
    QFont f(u"DejaVu Sans"_s);
    f.setPointSize(10);
    return f;
}

// Default parameters are a 400 by 200 rectangle, black text and blue anchors; tests that need more
// set further fields on the returned value.
THTMLParams params(const QString& text, QRect rect = QRect(0, 0, 400, 200))
{
    THTMLParams p;
    p.text = text;
    p.rect = rect;
    p.font = testFont();
    p.fontColor = clBlack;
    p.anchorColor = clBlue;
    return p;
}

// With no painter the engine only lays out the text and returns its trace of placed items, which
// is what most checks read.
THTMLResult layout(const QString& text, QRect rect = QRect(0, 0, 400, 200))
{
    return DrawHTMLText(nullptr, params(text, rect));
}

QList<THTMLItem> itemsOf(const THTMLResult& r, THTMLItem::Kind kind)
{
    QList<THTMLItem> out;
    for (const THTMLItem& i : r.trace) {
        if (i.kind == kind)
            out << i;
    }
    return out;
}

// The run whose text contains s.
THTMLItem run(const THTMLResult& r, const QString& s)
{
    for (const THTMLItem& i : r.trace) {
        if (i.kind == THTMLItem::Text && i.text.contains(s))
            return i;
    }
    // A missing run fails the test but returns an empty item, so the remaining checks in the case
    // still run.
    ADD_FAILURE() << "no run with " << s.toStdString();
    return {};
}

int advance(const QString& s, const QFont& f = testFont())
{
    return QFontMetrics(f).horizontalAdvance(s);
}

} // namespace

TEST(HTMLText, TagsAndQuirks)
{
    // Each case pairs a markup string with the checks on its layout; SCOPED_TRACE below names the
    // markup in any failure.
    struct Case {
        const char* text;
        std::function<void(const THTMLResult&)> check;
    };
    const Case cases[] = {
        { "<b>x</b>y",
            [](const THTMLResult& r) {
                EXPECT_TRUE(run(r, u"x"_s).font.bold());
                EXPECT_FALSE(run(r, u"y"_s).font.bold());
            } },
        { "<i>x</i>y",
            [](const THTMLResult& r) {
                EXPECT_TRUE(run(r, u"x"_s).font.italic());
                EXPECT_FALSE(run(r, u"y"_s).font.italic());
            } },
        { "<u>x</u>y",
            [](const THTMLResult& r) {
                EXPECT_TRUE(run(r, u"x"_s).font.underline());
                EXPECT_FALSE(run(r, u"y"_s).font.underline());
            } },
        { "<s>x</s>y",
            [](const THTMLResult& r) {
                EXPECT_TRUE(run(r, u"x"_s).font.strikeOut());
                EXPECT_FALSE(run(r, u"y"_s).font.strikeOut());
            } },
        // <EM> is the error mark; <ABBR> an anchor; <LINK> a list item; <STRONG> and <STRIKE> nothing.
        { "<EM>x</EM>",
            [](const THTMLResult& r) {
                ASSERT_EQ(itemsOf(r, THTMLItem::ErrorMark).size(), 1);
                EXPECT_EQ(itemsOf(r, THTMLItem::ErrorMark)[0].color, clRed);
            } },
        { "<ABBR>x</ABBR>",
            [](const THTMLResult& r) {
                EXPECT_EQ(run(r, u"x"_s).anchor, 1);
                EXPECT_TRUE(run(r, u"x"_s).font.underline());
                EXPECT_EQ(run(r, u"x"_s).color, clBlue);
            } },
        { "<LINK>x", [](const THTMLResult& r) { EXPECT_EQ(itemsOf(r, THTMLItem::Bullet).size(), 1); } },
        { "<STRONG>x</STRONG>",
            [](const THTMLResult& r) {
                EXPECT_FALSE(run(r, u"x"_s).font.bold());
                EXPECT_FALSE(run(r, u"x"_s).font.strikeOut());
            } },
        { "<STRIKE>x</STRIKE>", [](const THTMLResult& r) { EXPECT_FALSE(run(r, u"x"_s).font.strikeOut()); } },
        // </IMG> and </IND> end italic.
        { "<i>x</IMG>y",
            [](const THTMLResult& r) {
                EXPECT_TRUE(run(r, u"x"_s).font.italic());
                EXPECT_FALSE(run(r, u"y"_s).font.italic());
            } },
        { "<i>x</IND>y", [](const THTMLResult& r) { EXPECT_FALSE(run(r, u"y"_s).font.italic()); } },
        // A FONT end tag after two nested FONTs restores the base font, not the outer FONT.
        { "<FONT face=\"DejaVu Serif\" size=\"5\" color=\"#FF0000\"><FONT size=\"1\" "
          "color=\"#00FF00\">a</FONT>b</FONT>c",
            [](const THTMLResult& r) {
                EXPECT_EQ(run(r, u"a"_s).color, 0x00FF00u);
                // The inner FONT's size 1 gives 8 points.
                EXPECT_EQ(run(r, u"a"_s).font.pointSize(), 8);
                EXPECT_EQ(run(r, u"b"_s).color, clBlack);
                EXPECT_EQ(run(r, u"b"_s).font.pointSize(), 10);
                EXPECT_EQ(run(r, u"b"_s).font.family(), u"DejaVu Sans"_s);
            } },
        { "<FONT SIZE=\"3\">a</FONT><FONT SIZE=\"20\">b</FONT>",
            [](const THTMLResult& r) {
                // Size 3 maps to 12 points, while 20 is kept as a point size.
                EXPECT_EQ(run(r, u"a"_s).font.pointSize(), 12);
                EXPECT_EQ(run(r, u"b"_s).font.pointSize(), 20);
            } },
        { "<FONT COLOR=\"clRed\" BGCOLOR=\"#0000ff\">x</FONT>y",
            [](const THTMLResult& r) {
                EXPECT_EQ(run(r, u"x"_s).color, clRed);
                // Hex colours are stored with red in the low byte, so "#0000ff" becomes 0xFF0000,
                // while "#00FF00" keeps 0x00FF00 because green sits in the middle either way.
                // Named colours such as clRed are accepted, and the background ends with the FONT.
                EXPECT_EQ(run(r, u"x"_s).color2, 0xFF0000u);
                EXPECT_EQ(run(r, u"y"_s).color2, clNone);
            } },
        { "<FONT color=\"nosuch\">x</FONT>",
            [](const THTMLResult& r) { EXPECT_EQ(run(r, u"x"_s).color, clBlack); } },
        { "<HI>x</HI>y",
            [](const THTMLResult& r) {
                // HI swaps in the highlight pair, text colour and background, for its span only.
                EXPECT_EQ(run(r, u"x"_s).color, clHighlightText);
                EXPECT_EQ(run(r, u"x"_s).color2, clHighlight);
                EXPECT_EQ(run(r, u"y"_s).color2, clNone);
            } },
        { "<SHAD>x</SHAD>y",
            [](const THTMLResult& r) {
                const auto shadows = itemsOf(r, THTMLItem::Shadow);
                ASSERT_EQ(shadows.size(), 1);
                EXPECT_EQ(shadows[0].color, clGray);
                // The shadow is a grey copy of its run, offset one pixel right and one down.
                EXPECT_EQ(shadows[0].rect, run(r, u"x"_s).rect.translated(1, 1));
            } },
        { "a<Z>hidden</Z>b",
            [](const THTMLResult& r) {
                // Text inside Z is dropped from both the plain text and the trace.
                EXPECT_EQ(r.plainText, u"ab"_s);
                EXPECT_EQ(itemsOf(r, THTMLItem::Text).size(), 2);
            } },
        { "a<BR>b",
            [](const THTMLResult& r) {
                EXPECT_EQ(r.plainText, u"a\rb"_s);
                EXPECT_EQ(run(r, u"b"_s).line, 1);
                EXPECT_EQ(r.lines, 2);
            } },
        { "a<HR>b",
            [](const THTMLResult& r) {
                ASSERT_EQ(itemsOf(r, THTMLItem::Rule).size(), 1);
                // A rule spans the whole 400-pixel width, and the text after it goes on the next
                // line.
                EXPECT_EQ(itemsOf(r, THTMLItem::Rule)[0].rect.width(), 400);
                EXPECT_EQ(run(r, u"b"_s).line, 1);
            } },
        { "<IND x=\"50\">x", [](const THTMLResult& r) { EXPECT_EQ(run(r, u"x"_s).rect.left(), 51); } },
        { "<R a=\"90\">x</R>y",
            [](const THTMLResult& r) {
                // The rotation applies only inside the R span.
                EXPECT_EQ(run(r, u"x"_s).angle, 90);
                EXPECT_EQ(run(r, u"y"_s).angle, 0);
            } },
        { "<BODY BGCOLOR=\"clRed\">x",
            [](const THTMLResult& r) {
                ASSERT_EQ(itemsOf(r, THTMLItem::Fill).size(), 1);
                // The body fill starts two pixels left of the rectangle and reaches its right
                // edge.
                EXPECT_EQ(itemsOf(r, THTMLItem::Fill)[0].rect, QRect(-2, 0, 402, 200));
            } },
        { "<BODY BGCOLOR=\"clRed\" BGCOLORTO=\"clBlue\" DIR=\"V\">x",
            [](const THTMLResult& r) {
                ASSERT_EQ(itemsOf(r, THTMLItem::Gradient).size(), 1);
                EXPECT_FALSE(itemsOf(r, THTMLItem::Gradient)[0].horizontal);
            } },
        { "a&amp;b &lt;b&gt;c",
            [](const THTMLResult& r) {
                // Entities are decoded after tags are read, so &lt;b&gt; shows as text and makes
                // nothing bold.
                EXPECT_EQ(r.plainText, u"a&b <b>c"_s);
                EXPECT_FALSE(run(r, u"c"_s).font.bold());
            } },
        { "&euro;5", [](const THTMLResult& r) { EXPECT_EQ(r.plainText, u"\u20AC5"_s); } },
        // A lone & is hidden and underlines the next character.
        { "&File",
            [](const THTMLResult& r) {
                // The ampersand is removed, and mnemonic 0 marks the run's first character, F.
                EXPECT_EQ(run(r, u"File"_s).text, u"File"_s);
                EXPECT_EQ(run(r, u"File"_s).mnemonic, 0);
            } },
        { "<SUP>x</SUP>y<SUB>z</SUB>",
            [](const THTMLResult& r) {
                EXPECT_LT(run(r, u"x"_s).rect.bottom(), run(r, u"y"_s).rect.bottom());
                EXPECT_GT(run(r, u"z"_s).rect.bottom(), run(r, u"y"_s).rect.bottom());
                // For a 16-pixel line the expected height is 16 + 2 * 4 = 24.
                const int h = QFontMetrics(testFont()).height();
                EXPECT_EQ(r.height, h + 2 * (h / 4)); // room above and below the line
            } },
        // A lone "<" at the very end, unbalanced quotes and unclosed tags end quietly.
        { "ab<", [](const THTMLResult& r) { EXPECT_EQ(r.plainText, u"ab"_s); } },
        { "a<FONT color=\"#FF0000>b",
            [](const THTMLResult& r) {
                EXPECT_EQ(r.plainText, u"ab"_s);
                // The malformed tag changes no colour, so b keeps the default black.
                EXPECT_EQ(run(r, u"b"_s).color, clBlack);
            } },
        { "", [](const THTMLResult& r) { EXPECT_EQ(r.height, QFontMetrics(testFont()).height()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each string is laid out in the default 400 by 200 rectangle.
        c.check(layout(QString::fromUtf8(c.text)));
    }
}

TEST(HTMLText, ParagraphAlignmentPrecedenceAndIndent)
{
    const QRect rect(0, 0, 300, 100);
    const int xw = advance(u"x"_s);
    // Right alignment puts the run flush with the right edge at 300 - xw. Otherwise text starts
    // one pixel in from the left, as the 1 below shows.
    EXPECT_EQ(run(layout(u"<P ALIGN=\"RIGHT\">x</P>"_s, rect), u"x"_s).rect.left(), 300 - xw);
    EXPECT_EQ(run(layout(u"<P ALIGN=\"center\">x</P>"_s, rect), u"x"_s).rect.left(), (300 - xw) / 2);
    // RIGHT, LEFT and CENTER are tested in that order: the last match wins.
    EXPECT_EQ(run(layout(u"<P ALIGN=\"right-left\">x</P>"_s, rect), u"x"_s).rect.left(), 1);
    EXPECT_EQ(run(layout(u"<P ALIGN=\"center right\">x</P>"_s, rect), u"x"_s).rect.left(), (300 - xw) / 2);
    // INDENT adds to that one-pixel margin: 20 gives 21.
    EXPECT_EQ(run(layout(u"<P INDENT=\"20\">x</P>"_s, rect), u"x"_s).rect.left(), 21);
    // A trailing blank does not count for right alignment.
    EXPECT_EQ(run(layout(u"<P ALIGN=\"RIGHT\">x </P>"_s, rect), u"x"_s).rect.left(), 300 - xw);
    // A paragraph background fills the line's band.
    const THTMLResult bg = layout(u"<P BGCOLOR=\"#00FF00\">x</P>"_s, rect);
    ASSERT_EQ(itemsOf(bg, THTMLItem::Fill).size(), 1);
    EXPECT_EQ(itemsOf(bg, THTMLItem::Fill)[0].color, 0x00FF00u);
    // The fill covers the full 300-pixel width, not only the run.
    EXPECT_EQ(itemsOf(bg, THTMLItem::Fill)[0].rect.width(), 300);
}

TEST(HTMLText, ListLevelsAndBullets)
{
    // Two nested UL levels, then two items after both lists are closed.
    const THTMLResult r = layout(u"<UL><LI>a<UL><LI>b</UL></UL><LI>c<LI>d"_s);
    const auto bullets = itemsOf(r, THTMLItem::Bullet);
    ASSERT_EQ(bullets.size(), 4);
    EXPECT_EQ(bullets[0].text, u"\u2022"_s); // level 1
    EXPECT_EQ(bullets[1].text, u"o"_s); // level 2
    // Each list level indents text by 12 pixels past the one-pixel margin, and the level-2 bullet
    // sits where level-1 text starts, at 13.
    EXPECT_EQ(run(r, u"a"_s).rect.left(), 1 + 12);
    EXPECT_EQ(run(r, u"b"_s).rect.left(), 1 + 24);
    EXPECT_EQ(bullets[1].rect.left(), 1 + 12);
    // Two list items on one line: the second starts a new line.
    EXPECT_EQ(run(r, u"d"_s).line, run(r, u"c"_s).line + 1);
}

TEST(HTMLText, WrappingKeepsWordsWholeAndStopsAtTheBottom)
{
    const int lineH = QFontMetrics(testFont()).height();
    // The width fits "aaaa bbbb " plus one pixel of margin on each side, so the third word must
    // wrap.
    const int width = advance(u"aaaa bbbb "_s) + 2;
    THTMLResult r = layout(u"aaaa bbbb cccc dddd"_s, QRect(0, 0, width, 500));
    EXPECT_EQ(run(r, u"aaaa"_s).line, 0);
    EXPECT_EQ(run(r, u"bbbb"_s).line, 0);
    EXPECT_EQ(run(r, u"cccc"_s).line, 1);
    EXPECT_EQ(run(r, u"cccc"_s).rect.left(), 1);
    // A word split by tags stays whole even when it passes the edge.
    r = layout(u"aaaa bb<b>bb</b>b"_s, QRect(0, 0, advance(u"aaaa bb"_s) + 3, 500));
    EXPECT_EQ(run(r, u"bb"_s).line, 0);
    EXPECT_EQ(run(r, u"b"_s).line, 0);
    // Output stops when the next line would pass the rectangle's bottom; check-only measures all.
    const QString five = u"1<BR>2<BR>3<BR>4<BR>5"_s;
    // There is room for two lines plus a pixel; the third would pass the bottom, so only two are
    // laid out.
    r = layout(five, QRect(0, 0, 100, lineH * 2 + 1));
    EXPECT_EQ(r.lines, 2);
    THTMLParams p = params(five, QRect(0, 0, 100, lineH * 2 + 1));
    // checkOnly measures all five lines for the height but places no items.
    p.checkOnly = true;
    r = DrawHTMLText(nullptr, p);
    EXPECT_EQ(r.lines, 5);
    EXPECT_EQ(r.height, 5 * lineH);
    EXPECT_TRUE(r.trace.isEmpty());
}

TEST(HTMLText, HitTestingAnchors)
{
    // An anchor's value is the quoted string right after the tag name, and anchors are numbered
    // from 1 in text order.
    const QString text = u"x<a \"http://Host/Path\">link</a> gap <a \"second\">two</a>"_s;
    const THTMLResult placed = layout(text);
    const QRect linkRect = run(placed, u"link"_s).rect;
    THTMLParams p = params(text);
    p.hitTest = true;
    // The hit point comes from a plain layout pass, so it lies in the middle of the link run.
    p.hit = linkRect.center();
    THTMLResult r = DrawHTMLText(nullptr, p);
    EXPECT_TRUE(r.anchorHit);
    EXPECT_EQ(r.anchorValue, u"http://Host/Path"_s); // case kept
    EXPECT_EQ(r.anchorNumber, 1);
    EXPECT_EQ(r.anchorRect.left(), linkRect.left());
    EXPECT_EQ(r.anchorRect.width(), linkRect.width());
    p.hit = run(placed, u"gap"_s).rect.center();
    r = DrawHTMLText(nullptr, p);
    EXPECT_FALSE(r.anchorHit);
    p.hit = run(placed, u"two"_s).rect.center();
    r = DrawHTMLText(nullptr, p);
    EXPECT_TRUE(r.anchorHit);
    EXPECT_EQ(r.anchorValue, u"second"_s);
    EXPECT_EQ(r.anchorNumber, 2);
    // Focus anchor: its text is returned and a focus frame is placed.
    p = params(text);
    // focusAnchor picks anchor 2 by number, without any hit testing.
    p.focusAnchor = 2;
    r = DrawHTMLText(nullptr, p);
    EXPECT_EQ(r.focusAnchorText, u"two"_s);
    EXPECT_EQ(itemsOf(r, THTMLItem::FocusRect).size(), 1);
}

namespace {

// Encodes a solid-colour image as PNG bytes in memory, ready to load into a picture.
QByteArray png(QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

TEST(HTMLText, ImagesFromTheContainerHitAndHover)
{
    TPictureContainer pictures;
    TPictureItem& logo = pictures.Add();
    logo.Name = u"logo"_s;
    logo.Picture.LoadFromBytes(png(QSize(20, 30), Qt::red));
    TPictureItem& hover = pictures.Add();
    hover.Name = u"HOVER"_s;
    hover.Picture.LoadFromBytes(png(QSize(20, 30), Qt::green));
    // Picture names are matched without regard to case: SRC="LOGO" finds logo and ALT="hover"
    // finds HOVER.
    const QString text = u"a<a \"img\"><IMG SRC=\"LOGO\" ALT=\"hover\"></a>b<IMG src=\"missing\">c"_s;
    THTMLParams p = params(text);
    p.pictures = &pictures;
    THTMLResult r = DrawHTMLText(nullptr, p);
    auto images = itemsOf(r, THTMLItem::Image);
    // The missing source places nothing, so only the logo appears.
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].rect.size(), QSize(20, 30));
    // The image follows the one-pixel margin and the width of "a".
    EXPECT_EQ(images[0].rect.left(), 1 + advance(u"a"_s));
    EXPECT_EQ(images[0].image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_GE(r.height, 30);
    // The text sits on the image's bottom.
    EXPECT_EQ(run(r, u"b"_s).rect.bottom(), images[0].rect.bottom());
    // An image inside an anchor hits, and its ALT source is shown while it is hovered.
    p.hitTest = true;
    p.hit = images[0].rect.center();
    THTMLResult hit = DrawHTMLText(nullptr, p);
    EXPECT_TRUE(hit.anchorHit);
    EXPECT_EQ(hit.anchorValue, u"img"_s);
    EXPECT_EQ(hit.hoverImage, 1);
    // p.hit still points at the image, so this plain layout draws the ALT picture, green instead
    // of red.
    p.hitTest = false;
    r = DrawHTMLText(nullptr, p);
    images = itemsOf(r, THTMLItem::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].image.pixelColor(0, 0), QColor(Qt::green));
    // WIDTH and HEIGHT stretch; ALIGN="TOP" lifts the text to the image's top.
    r = DrawHTMLText(nullptr, [&] {
        THTMLParams q = params(u"<IMG SRC=\"logo\" WIDTH=\"40\" HEIGHT=\"50\" ALIGN=\"TOP\">t"_s);
        q.pictures = &pictures;
        return q;
    }());
    images = itemsOf(r, THTMLItem::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].rect.size(), QSize(40, 50));
    EXPECT_EQ(run(r, u"t"_s).rect.top(), images[0].rect.top());
}

// ---- Pixels, sampled against the palette and the colours asked for ----

namespace {

// Paints onto a white canvas the size of the layout rectangle. The tests take their sample points
// from null-painter layouts of the same text.
QImage paint(const QString& text, const QPalette& palette = QPalette(), QSize size = QSize(200, 40))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    THTMLParams p = params(text, QRect(QPoint(0, 0), size));
    p.device = &img;
    DrawHTMLText(&painter, p, palette);
    painter.end();
    return img;
}

} // namespace

TEST(HTMLTextPixels, BackgroundsMarksAndSystemColours)
{
    QImage img = paint(u"<FONT BGCOLOR=\"#FF0000\">xxxx</FONT>"_s);
    const THTMLResult r = layout(u"<FONT BGCOLOR=\"#FF0000\">xxxx</FONT>"_s);
    const QRect runRect = run(r, u"xxxx"_s).rect;
    // Inside the run the FONT background shows, while five pixels past its end the canvas stays
    // white, so the fill covers only the run.
    EXPECT_EQ(img.pixelColor(runRect.left() + 1, runRect.top() + 1), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(runRect.right() + 5, runRect.top() + 1), QColor(Qt::white));

    img = paint(u"<E>wrong</E>"_s);
    const QRect mark = itemsOf(layout(u"<E>wrong</E>"_s), THTMLItem::ErrorMark).at(0).rect;
    int red = 0;
    for (int x = mark.left(); x < mark.left() + mark.width(); ++x) {
        for (int y = mark.top(); y < mark.top() + mark.height(); ++y)
            red += img.pixelColor(x, y) == QColor(Qt::red);
    }
    // The mark's rectangle must hold more red pixels than half its width.
    EXPECT_GT(red, mark.width() / 2);

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 120, 30));
    img = paint(u"<HI>xxxx</HI>"_s, palette);
    // runRect comes from the FONT layout above, which has the same four characters in the same
    // place; HI paints with the palette's active highlight colour.
    EXPECT_EQ(img.pixelColor(runRect.left() + 1, runRect.top() + 1), QColor(10, 120, 30));
}

TEST(HTMLTextPixels, GradientEndpoints)
{
    QImage img(64, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    // 64 bands over 64 pixels, so each pixel column is one band.
    AlvUtil::DrawGradient(&painter, QColor(0, 0, 0), QColor(255, 128, 64), 64, img.rect(), true);
    painter.end();
    EXPECT_EQ(img.pixelColor(0, 1), QColor(0, 0, 0));
    // Band 63: first + round(63 * (second - first) / 64).
    EXPECT_EQ(img.pixelColor(63, 1), QColor(251, 126, 63));
    // Band 32: 255 * 32 / 64 = 127.5 rounds to 128, 128 * 32 / 64 = 64 and 64 * 32 / 64 = 32.
    EXPECT_EQ(img.pixelColor(32, 1), QColor(128, 64, 32));
}

TEST(HTMLTextPixels, ProgressBar)
{
    QImage img(104, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    AlvUtil::DrawProgressBar(
        &painter, img.rect(), 50, Qt::blue, Qt::white, Qt::yellow, Qt::black, testFont());
    painter.end();
    // The bar is the rect shrunk by 2 (100 wide): 50 pixels in ColorFrom, then ColorTo.
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::blue));
    // 50 percent of the 100-pixel bar starting at x = 2 fills x = 2 to 51.
    EXPECT_EQ(img.pixelColor(51, 3), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(52, 3), QColor(Qt::yellow));
    EXPECT_EQ(img.pixelColor(100, 16), QColor(Qt::yellow));
    // The grey frame one pixel outside the bar.
    EXPECT_EQ(img.pixelColor(1, 10), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(img.pixelColor(102, 10), QColor(0x80, 0x80, 0x80));
    int percent = 0;
    // The value follows a "{|" prefix and must be a whole number; a decimal or an empty value is
    // rejected.
    EXPECT_TRUE(AlvUtil::ProgressValue(u"{|42"_s, &percent));
    EXPECT_EQ(percent, 42);
    EXPECT_FALSE(AlvUtil::ProgressValue(u"{|4.2"_s, &percent));
    EXPECT_FALSE(AlvUtil::ProgressValue(u"{|"_s, &percent));
}

TEST(HTMLText, ImageListAndShellSources)
{
    QPixmap blue(12, 8);
    blue.fill(Qt::blue);
    const QList<QPixmap> images { blue };
    THTMLParams p = params(
        u"<IMG SRC=\"idx:0\"><IMG SRC=\"IDX:1\"><IMG SRC=\"SSYS:/some/file.txt\"><IMG SRC=\"LSYS:7\">"_s);
    // idx:N sources are served by index from this list, case-insensitively; IDX:1 is past this
    // one-entry list.
    p.imageList = &images;
    QStringList asked;
    // The callback records each request and returns a 16 by 16 image. It returns a null image only
    // for "7" when the system lookup itself gives nothing. SSYS asks for the small icon, LSYS for
    // the large.
    p.shellIcon = [&](const QString& path, bool large) {
        asked << path + (large ? u" large"_s : u" small"_s);
        return AlvUtil::ShellIcon(path, large).isNull() && path == u"7"_s
            ? QImage()
            : QImage(16, 16, QImage::Format_RGB32);
    };
    const THTMLResult r = DrawHTMLText(nullptr, p);
    const auto items = itemsOf(r, THTMLItem::Image);
    ASSERT_EQ(items.size(), 2); // IDX:1 is past the list; a system image index shows nothing
    EXPECT_EQ(items[0].rect.size(), QSize(12, 8));
    // The second image is the 16 by 16 shell icon, placed right after the 12-pixel list image.
    EXPECT_EQ(items[1].rect.left(), items[0].rect.left() + 12);
    EXPECT_EQ(asked, (QStringList { u"/some/file.txt small"_s, u"7 large"_s }));
    // The "7" lookup is null here, so the LSYS image is the one left out.
    EXPECT_TRUE(AlvUtil::ShellIcon(u"7"_s, true).isNull());
}

TEST(HTMLText, ColourLockHoverUnderlineAndBlink)
{
    THTMLParams p = params(u"<FONT color=\"clRed\">x</FONT><a \"v\">y</a><HI>h</HI>"_s);
    // colorLock keeps every run in the font colour, overriding FONT colours and the anchor colour,
    // but anchors stay underlined.
    p.colorLock = true;
    THTMLResult r = DrawHTMLText(nullptr, p);
    EXPECT_EQ(run(r, u"x"_s).color, clBlack);
    EXPECT_EQ(run(r, u"y"_s).color, clBlack);
    EXPECT_TRUE(run(r, u"y"_s).font.underline());

    p = params(u"<a \"one\">a</a><a \"two\">b</a>"_s);
    p.hoverUnderline = true;
    // Anchor 2 is hovered. With hoverUnderline set, anchors are underlined only while hovered but
    // keep the anchor colour.
    p.hoverAnchor = 2;
    r = DrawHTMLText(nullptr, p);
    EXPECT_FALSE(run(r, u"a"_s).font.underline()); // only the hovered anchor is underlined
    EXPECT_TRUE(run(r, u"b"_s).font.underline());
    EXPECT_EQ(run(r, u"a"_s).color, clBlue);

    p = params(u"<BLINK>x</BLINK>y"_s);
    p.brushColor = clWhite;
    // brushColor is the colour the hidden blink phase paints the text in.
    p.blinkVisible = false;
    r = DrawHTMLText(nullptr, p);
    EXPECT_EQ(run(r, u"x"_s).color, clWhite); // the blink phase is off: text in the background colour
    EXPECT_EQ(run(r, u"y"_s).color, clBlack);
    p.blinkVisible = true;
    r = DrawHTMLText(nullptr, p);
    EXPECT_EQ(run(r, u"x"_s).color, clBlack);
}
