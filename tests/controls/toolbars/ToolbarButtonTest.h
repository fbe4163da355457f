/*
 * Gives each button test the same palette and a form of fixed size and place, and sends synthetic
 * mouse events straight to a widget. QApplication::sendEvent delivers them synchronously, so a
 * press, drag and release take effect without an event loop.
 */
#pragma once

// Helpers of the toolbar button tests: a test palette, glyph strips, mouse events and a form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "controls/toolbars/TBCtls.h"

namespace ButtonTestSupport {

inline QPalette testPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Midlight, QColor(220, 220, 220));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    pal.setColor(QPalette::Shadow, QColor(20, 20, 20));
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    return pal;
}

inline QImage strip(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return image;
}

inline void press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The buttons argument also holds the pressed button, since Qt reports the button state after
    // the event. The global point is mapped from the widget, so local and global positions agree.
    QMouseEvent e(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // After a release no button is held, so the state passed is NoButton.
    QMouseEvent e(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void dragTo(QWidget* w, QPoint pos)
{
    // A move has no button of its own but reports the left button as held, which makes it a drag.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void clickAt(QWidget* w, QPoint pos = QPoint(5, 5))
{
    press(w, pos);
    release(w, pos);
}

class ButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.setPalette(testPalette());
        form.resize(300, 200);
        form.move(100, 100);
    }
    TToolbarButton* button(const QString& caption = {})
    {
        // Parented to the form, which owns the button and deletes it when the fixture goes.
        auto* b = new TToolbarButton(&form);
        b->SetCaption(caption);
        return b;
    }

    QWidget form;
};

} // namespace ButtonTestSupport
