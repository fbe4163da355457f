// The list's cell text cache draws what QPainter::drawText draws for an elided single line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "controls/listview/CellText.h"

namespace {

QImage blank()
{
    // The same 260 by 60 white canvas backs both renderers, so any pixel difference can only come
    // from how the text itself was drawn.
    QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Elides the text on the right to the rectangle's width with the font's own metrics, then draws it
// as one line with the given alignment.
QImage byDrawText(const QRect& r, int flags, const QString& text, const QFont& font)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(
        r, flags | Qt::TextSingleLine, QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
    return image;
}

// The font goes to the cache as an argument, so the painter keeps its default font; only the black
// pen is set, to match the reference.
QImage byCache(TCellTextCache& cache, const QRect& r, int flags, const QString& text, const QFont& font)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setPen(Qt::black);
    cache.draw(&painter, r, flags, text, font);
    return image;
}

} // namespace

TEST(CellText, DrawsWhatDrawTextDrawsForEveryAlignmentWidthAndText)
{
    const QStringList texts { QStringLiteral("Established"), QStringLiteral("host-12.example.net"),
        QStringLiteral("https (443)"), QStringLiteral("10:21:07 am"), QStringLiteral("x"),
        QStringLiteral("WWWWWWWWWWWW"), QStringLiteral("  leading"), QStringLiteral("trailing  "),
        QStringLiteral("tab\there"), QStringLiteral("a&b"),
        QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"),
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),
        QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94 ok") };
    const int horizontals[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
    const int verticals[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    // Widths run from a single pixel, through widths that force eliding, to 200, which still fits
    // inside the 260-pixel canvas at x = 5.
    const int widths[] = { 1, 9, 31, 57, 200 };
    const int heights[] = { 17, 7, 30 };
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont underlined = QApplication::font();
    underlined.setUnderline(true);
    const QFont fonts[] = { QApplication::font(), bold, underlined };
    // One cache serves every case, so entries left by earlier fonts, texts and rectangles stay in
    // it; a lookup must still never return a layout made for another case.
    TCellTextCache cache;
    int compared = 0;
    for (const QFont& font : fonts)
        for (const QString& text : texts)
            for (int h : horizontals)
                for (int v : verticals)
                    for (int w : widths)
                        for (int height : heights) {
                            // The rectangle starts at (5, 3), away from the origin; the tallest
                            // height, 30, ends at y = 33, inside the 60-pixel canvas.
                            const QRect r(5, 3, w, height);
                            const int flags = h | v;
                            const QImage expected = byDrawText(r, flags, text, font);
                            // Twice: laid out, then drawn from what was laid out.
                            for (int pass = 0; pass < 2; ++pass) {
                                ASSERT_EQ(byCache(cache, r, flags, text, font), expected)
                                    << text.toStdString() << " h=" << h << " v=" << v << " w=" << w
                                    << " height=" << height << " bold=" << font.bold() << " pass=" << pass;
                            }
                            ++compared;
                        }
    // The loops make 3 fonts × 13 texts × 3 × 3 alignments × 5 widths × 3 heights = 5265 cases;
    // this check only guards against the loops being emptied.
    EXPECT_GT(compared, 0);
}

TEST(CellText, ShapesARepeatedTextOnce)
{
    TCellTextCache cache;
    const QFont font = QApplication::font();
    // The narrow 30-pixel cell elides "Established" to a different string, and that string is the
    // second of the two layouts the cache is expected to count.
    const QRect wide(0, 0, 200, 17);
    const QRect narrow(0, 20, 30, 17);
    for (int i = 0; i < 5; ++i) {
        (void)byCache(cache, wide, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Established"), font);
        (void)byCache(cache, narrow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Established"), font);
    }
    // The text, and its elided form for the narrow cell.
    EXPECT_EQ(cache.layouts(), 2u);
}
