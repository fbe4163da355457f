#pragma once

#include <memory>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "controls/extended/ExCtrls.h"

// A shown host window with a palette of distinct colours, so that painted pixels tell the roles
// apart, and helpers to make glyph strips.
class SpeedButtonTest : public ::testing::Test {
protected:
    static inline const QColor kFace { 192, 192, 192 };
    static inline const QColor kLight { 255, 255, 240 };
    static inline const QColor kDark { 128, 128, 120 };
    static inline const QColor kFrame { 0, 0, 8 };
    static inline const QColor kText { 10, 20, 30 };
    static inline const QColor kBack { 40, 140, 40 };

    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        QPalette palette = host->palette();
        palette.setColor(QPalette::Button, kFace);
        palette.setColor(QPalette::Light, kLight);
        palette.setColor(QPalette::Dark, kDark);
        palette.setColor(QPalette::Shadow, kFrame);
        palette.setColor(QPalette::ButtonText, kText);
        palette.setColor(QPalette::Window, kBack);
        host->setPalette(palette);
        host->setAutoFillBackground(true);
        host->resize(200, 100);
        // The pointer starts away from every window, so that no button counts as hovered at first.
        QCursor::setPos(QPoint(3000, 3000));
    }
    void TearDown() override { host.reset(); }

    // Shows the host as the active window (hover and accelerators need one).
    bool showActive()
    {
        host->show();
        host->activateWindow();
        return QTest::qWaitForWindowActive(host.get());
    }

    // A strip of count sections of size x size: each section's fill colour, a magenta
    // (transparent) border of one pixel.
    static QImage strip(int size, std::initializer_list<QColor> sections)
    {
        QImage image(size * int(sections.size()), size, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        QPainter p(&image);
        int i = 0;
        for (const QColor& c : sections)
            p.fillRect(i++ * size + 1, 1, size - 2, size - 2, c);
        return image;
    }

    static QImage shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static QColor at(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

    std::unique_ptr<QWidget> host;
};
