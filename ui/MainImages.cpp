/*
 * Draws the main window's menu and state icons at run time as 16 x 16 premultiplied-ARGB images.
 * Each painter function draws through a QPainter that draw() prepares on a transparent,
 * antialiased image. make() turns an ordered list of painters into a TMenuImageVector, and each
 * painter's position becomes the image index that the header's enums name. ImageList1 and
 * ImageList2 build their lists once and return the same object afterwards. StateImages turns
 * ImageList2 into pixmaps.
 */
#include "ui/MainImages.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>

namespace MainImages {

namespace {

    // Every painter's coordinates assume this 16-pixel square; the shapes do not scale with it.
    constexpr int kSize = 16;

    // Gives a painter callback a cleared, antialiased 16 x 16 image and returns that image after
    // the callback has drawn.
    QImage draw(const std::function<void(QPainter&)>& paint)
    {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialised, so without this fill the undrawn parts of an
        // icon would show noise instead of transparency.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        return image;
    }

    QPen pen(const QColor& colour, qreal width = 1.5)
    {
        // Round caps and joins soften the ends and corners of every stroke; the width defaults to
        // 1.5 pixels.
        return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }

    // A circle of two arrows.
    void refresh(QPainter& p)
    {
        p.setPen(pen(QColor(20, 120, 40), 2));
        // Arc angles are in sixteenths of a degree: this arc runs from 30 to 180 degrees and the
        // next from 210 to 360, which leaves two gaps for the arrowheads.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 150 * 16);
        p.drawArc(QRectF(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.setBrush(QColor(20, 120, 40));
        // With no pen, the two arrowheads are filled in the arc colour and have no outline.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({ QPointF(12.5, 1.5), QPointF(15, 6), QPointF(10, 6) }));
        p.drawPolygon(QPolygonF({ QPointF(3.5, 14.5), QPointF(1, 10), QPointF(6, 10) }));
    }

    void tick(QPainter& p)
    {
        p.setPen(pen(QColor(20, 140, 40), 2.5));
        p.drawPolyline(QPolygonF({ QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4) }));
    }

    void cross(QPainter& p, const QColor& colour)
    {
        p.setPen(pen(colour, 2.5));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }

    // A yellow warning triangle with an exclamation mark.
    void alert(QPainter& p)
    {
        p.setPen(pen(QColor(150, 100, 0), 1));
        p.setBrush(QColor(250, 200, 30));
        p.drawPolygon(QPolygonF({ QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5) }));
        p.setPen(pen(Qt::black, 2));
        p.drawLine(QPointF(8, 6), QPointF(8, 10));
        // With the 2-pixel round pen, a single point draws as a dot, the foot of the exclamation
        // mark.
        p.drawPoint(QPointF(8, 12.5));
    }

    // A letter in a coloured disc.
    void badge(QPainter& p, const QColor& colour, QChar letter)
    {
        p.setPen(pen(colour.darker(150), 1));
        p.setBrush(colour);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The letter is centred in the whole 16 x 16 square; the disc is centred on the same
        // point, 8,8.
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QString(letter));
    }

    void window(QPainter& p)
    {
        p.setPen(pen(QColor(40, 60, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        // fillRect uses no pen, so the blue title strip paints over the top of the outlined frame.
        p.fillRect(QRectF(2.5, 3.5, 11, 3), QColor(40, 90, 200));
    }

    void wrench(QPainter& p)
    {
        p.setPen(pen(QColor(90, 90, 100), 3));
        p.drawLine(QPointF(4, 12), QPointF(10, 6));
        p.setPen(pen(QColor(90, 90, 100), 2));
        p.drawArc(QRectF(8, 2, 6, 6), 200 * 16, 250 * 16);
    }

    void bar(QPainter& p)
    {
        p.setPen(pen(QColor(40, 60, 120), 1));
        p.setBrush(QColor(40, 90, 200));
        p.drawRect(QRectF(1.5, 5.5, 13, 5));
        p.setPen(pen(Qt::white, 1));
        p.drawLine(QPointF(4, 8), QPointF(11, 8));
    }

    void globe(QPainter& p)
    {
        p.setPen(pen(QColor(20, 80, 160), 1.2));
        p.setBrush(QColor(150, 200, 250));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    }

    void pages(QPainter& p)
    {
        p.setPen(pen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 1.5, 8, 10));
        p.drawRect(QRectF(2.5, 4.5, 8, 10));
    }

    void page(QPainter& p)
    {
        p.setPen(pen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        for (int y = 5; y <= 11; y += 3)
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    }

    void stop(QPainter& p)
    {
        p.setPen(pen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 30, 30));
        QPainterPath octagon;
        octagon.addPolygon(QPolygonF({ QPointF(5, 1), QPointF(11, 1), QPointF(15, 5), QPointF(15, 11),
            QPointF(11, 15), QPointF(5, 15), QPointF(1, 11), QPointF(1, 5), QPointF(5, 1) }));
        p.drawPath(octagon);
        p.setPen(pen(Qt::white, 2));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
    }

    void plug(QPainter& p)
    {
        p.setPen(pen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3.5, 6.5, 9, 7));
        p.setPen(pen(QColor(60, 60, 60), 2));
        p.drawLine(QPointF(6, 2), QPointF(6, 6));
        p.drawLine(QPointF(10, 2), QPointF(10, 6));
    }

    void label(QPainter& p)
    {
        p.setPen(pen(QColor(120, 80, 0), 1));
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(QPolygonF(
            { QPointF(1.5, 8), QPointF(6, 3.5), QPointF(14.5, 3.5), QPointF(14.5, 12.5), QPointF(6, 12.5) }));
        p.drawEllipse(QRectF(4, 7, 2, 2));
    }

    void magnifier(QPainter& p)
    {
        p.setPen(pen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(pen(QColor(40, 40, 40), 2.5));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    }

    TMenuImageVector make(const std::vector<std::function<void(QPainter&)>>& painters)
    {
        TMenuImageVector list;
        for (const auto& paint : painters)
            list.images.append(draw(paint ? paint : [](QPainter&) {}));
        return list;
    }

} // namespace

const TMenuImageVector& ImageList1()
{
    // Built once, on the first call, as a function-local static. The order of the entries is the
    // image index, so it must match the List1 enum: 11 images for kList1Count.
    static const TMenuImageVector list = make({
        window, // kRestore
        refresh, // kRefresh1
        wrench, // kOptions
        [](QPainter& p) { badge(p, QColor(40, 90, 200), u'?'); }, // kHelp
        wrench, // kTools
        bar, // kViewbar
        [](QPainter& p) { cross(p, QColor(200, 30, 30)); }, // kExit
        {}, {}, {}, // not used
        globe, // kWeb
    });
    return list;
}

const TMenuImageVector& ImageList2()
{
    static const TMenuImageVector list = make({
        tick, // kKilled
        [](QPainter& p) { cross(p, QColor(200, 30, 30)); }, // kKillFailed
        refresh, // kRefresh2
        pages, // kCopy
        [](QPainter& p) { badge(p, QColor(40, 90, 200), u'i'); }, // kInfo
        stop, // kKill
        plug, // kPort
        label, // kRecognize
        magnifier, // kLookup
        page, // kLog
        alert, // kRuleMet
    });
    return list;
}

QList<QPixmap> StateImages()
{
    QList<QPixmap> images;
    // Converts the images anew on every call, so each caller gets its own pixmap list.
    for (const QImage& image : ImageList2().images)
        images.append(QPixmap::fromImage(image));
    return images;
}

} // namespace MainImages
