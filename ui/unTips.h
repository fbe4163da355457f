#pragma once

#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "toolkit/extended/StrHlder.h"
#include "framework/widgets/Form.h"

struct SettingsValues;

// The "Quorvel Tips" window: one tip at a time from its string holder, with next, previous and
// random tips and the box that says whether it opens at start-up (the showTips setting).
// It frees itself when closed; closing hands the box's state to OnClosed, whose owner stores it as
// showTips.
class TfrmTips final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTips)

public:
    // settings: the box starts as showTips says.
    explicit TfrmTips(const SettingsValues& settings, QWidget* parent = nullptr);
    ~TfrmTips() override;

    // The index of the tip on show: one byte, shared by every tips window, so the tip count is
    // at most 256.
    static quint8 tipIndex() { return s_index; }
    static void setTipIndex(quint8 index) { s_index = index; }

    QLabel* lblText;
    QCheckBox* chkShowTips;
    QPushButton* btnNext;
    QPushButton* btnPrevious;
    QPushButton* btnRandom;
    QPushButton* btnClose;
    TStrHolder* strholder;

    // Runs once the window has closed (the main window repaints its list).
    std::function<void(bool showTips)> OnClosed;

public slots:
    void btnNextClick();
    void btnPreviousClick();
    void btnRandomClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showTip();

    static quint8 s_index;
};

// The one tips window while it is open.
extern QPointer<TfrmTips> frmTips;

// Opens the tips window (or brings the open one to the front) and returns it. At start-up the
// main window calls it when showTips is on; the "Tips" command calls it with randomTip, which
// clicks "&Random Tip". onClosed runs when the window closes, with the box's state (the main window
// stores it and repaints its list).
TfrmTips* ShowTips(const SettingsValues& settings, QWidget* parent, bool randomTip,
    std::function<void(bool showTips)> onClosed = {});
