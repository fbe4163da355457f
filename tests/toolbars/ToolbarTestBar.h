#pragma once

#include "controls/toolbars/TBDock.h"

// A bar of fixed size for the dock tests: as long as it is wide and asks for its height less its
// border as the row thickness.
class TestBar final : public TCustomToolWindow {
public:
    explicit TestBar(QWidget* parent, QSize size = QSize(50, 26))
        : TCustomToolWindow(parent)
    {
        resize(size);
    }
    int GetMaxControlSize(TDockType type) const override
    {
        return type == TDockType::dtVertical ? width() - 4 : height() - 4;
    }
    QSize GetMinimumSize() const override { return {}; }
    QSize ArrangeControls(bool, TDock*) override { return size(); }
};
