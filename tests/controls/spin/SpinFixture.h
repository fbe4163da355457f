#pragma once

// What the spin edit's tests share: the edit's beeps counted for the life of the fixture, edits set up
// as the options dialog has them, and a dialog whose default button Enter may press.
#include <memory>

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TExSpinEdit::setBeepForTesting([this] { ++beeps; });
    }
    void TearDown() override { TExSpinEdit::setBeepForTesting(nullptr); }
    // An edit as the options dialog has them.
    static std::unique_ptr<TExSpinEdit> spin(double min, double max, double inc, double value)
    {
        auto e = std::make_unique<TExSpinEdit>();
        e->setMinValue(min);
        e->setMaxValue(max);
        e->setIncrement(inc);
        e->setValue(value);
        e->resize(80, 22);
        return e;
    }
    int beeps = 0;
};

// A dialog with an edit from 50 to 1000, at 250, above its default button "OK" (not shown yet).
struct SpinDialog {
    SpinDialog()
        : edit(new TExSpinEdit(&dialog))
        , ok(new QPushButton(QStringLiteral("OK"), &dialog))
    {
        edit->setMinValue(50);
        edit->setMaxValue(1000);
        edit->setValue(250);
        ok->setDefault(true);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
    }
    QDialog dialog;
    TExSpinEdit* edit;
    QPushButton* ok;
};
