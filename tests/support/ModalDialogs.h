#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

// Runs `work` on the next modal dialog of type T once it shows (within about five seconds); work
// closes it. Call it just before the command that opens the dialog and waits on it.
template <typename T> void onModal(std::function<void(T*)> work)
{
    QTimer::singleShot(0, [work] {
        for (int i = 0; i < 500; ++i) {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                work(dialog);
                return;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ADD_FAILURE() << "no dialog came up";
    });
}
