#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QMouseEvent>
#include <QTest>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListV.h"

// An owner-data list of eleven columns whose cells read "r<row>c<column>", shown offscreen.
class OwnerListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<TAdvListView>();
        list->SetOwnerData(true);
        for (int c = 0; c < 11; ++c)
            list->AddColumn(QStringLiteral("Col%1").arg(c), 60);
        list->OnData = [this](TListItem& item) {
            ++onData;
            if (item.Index >= programRows)
                return; // the program no longer has this row
            item.Caption = QStringLiteral("r%1c0").arg(item.Index);
            for (int c = 1; c < 11; ++c)
                item.SubItems << QStringLiteral("r%1c%2").arg(item.Index).arg(c);
        };
        list->resize(800, 400);
        list->show();
        QApplication::processEvents();
    }

    void setRows(int n)
    {
        programRows = n;
        list->SetItemCount(n);
    }

    // Renders the list once, the way a paint event would.
    void paint()
    {
        list->Repaint();
        (void)list->grab();
    }

    TAdvHeaderView* header() const { return list->advHeader(); }

    QPoint sectionCenter(int column) const
    {
        return QPoint(header()->sectionViewportPosition(column) + header()->sectionSize(column) / 2,
            header()->captionHeight() / 2);
    }

    std::unique_ptr<TAdvListView> list;
    int onData = 0;
    int programRows = 0;
};

// Sends a mouse event to a widget with explicit buttons (QTest's move carries no buttons).
inline void sendMouse(
    QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
