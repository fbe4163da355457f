/*
 * Walks this program's top-level widgets and returns the first window whose title equals title
 * exactly.
 */
#include "ui/FindWindowByTitle.h"

#include <QApplication>
#include <QWidget>

QWidget* FindWindowByTitle(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}
