#pragma once

#include "controls/toolbars/TBDock.h"

// A bar of fixed size for the dock tests: as long as it is wide and asks for its height less its
// border as the row thickness. Its client size is the size given less the frame it was created
// with.
class TestBar final : public TCustomToolWindow {
public:
    explicit TestBar(QWidget* parent, QSize size = QSize(50, 26))
        : TCustomToolWindow(parent)
    {
        resize(size);
        m_client = size.shrunkBy(contentsMargins());
    }
    int GetMaxControlSize(TDockType type) const override
    {
        return type == TDockType::dtVertical ? width() - 4 : height() - 4;
    }
    QSize GetMinimumSize() const override { return {}; }
    QSize ArrangeControls(bool, TDock*) override { return m_client; }

private:
    QSize m_client;
};
