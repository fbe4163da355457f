#pragma once

#include <QDialog>
#include <QPointer>

#include "rules/RuleActions.h"
#include "rules/unAlerts.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QAction;
class TConnectionList;
struct RulesData;

// The alert window: one alert of the list at a time, paged with two arrow buttons that wrap.
// Created once and hidden on close. Its commands act on the shown alert's rule (by id) and
// connection (by key), each checked when the command runs.
//
// It stays on top of the other windows, but never over a modal dialog it cannot be used under:
// while a modal dialog of the program runs that was not opened from the alert (Options, an
// editor, a message box), the alert waits hidden, and shows when that dialog ends. What it opens
// itself (the rule editor) is its child, above it.
class TfrmAlert final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAlert)

public:
    // Shows data's alerts; its commands act on data's rules and the rows of conns, and go to
    // actions (none owned).
    TfrmAlert(RulesData& data, TConnectionList& conns, RuleActions& actions, QWidget* parent = nullptr);
    RulesData& rulesData() const { return m_data; }

    // The index of the alert to show; -1 when none.
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    // Shows the alert at the position (-1 becomes 0); nothing when the list is empty.
    void LeftRight1Click();
    // Fills the window from the alert at index.
    void DisplayAlert(int index);
    // The alert on show (a copy: the list may be cleared meanwhile).
    const TMessageAlert& shownAlert() const { return m_shown; }
    // Shows the window in front; while a modal dialog not opened from it runs, when that ends.
    void popUp();
    // Whether it waits for the end of a modal dialog to show.
    bool waitingForModal() const { return m_waiting; }
    // Shows the alert on show again from the list, when it is still there (its text may have
    // changed); nothing when the window shows none.
    void refreshShown();

    void pageBy(int step);
    void btnOKClick();
    void btnEditClick();
    void killConnectionClick();
    void lookupClick(int page);

    QLabel* lblHeader = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblActionsTaken = nullptr;
    QCheckBox* chkIgnore = nullptr;
    QCheckBox* chkDisable = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnActions = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QMenu* popActions = nullptr;
    QAction* actTraceroute = nullptr;
    QAction* actWhois = nullptr;
    QAction* actNBlookup = nullptr;
    QAction* actKill = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateActions();
    // The modal dialog that runs and that the alert cannot be used under (one not opened from
    // it); nullptr when none.
    QWidget* blockingModal() const;
    // Waits for the end of that dialog to show.
    void waitFor(QWidget* modal);
    void stopWaiting();

    RulesData& m_data;
    TConnectionList& m_conns;
    RuleActions& m_actions;
    int m_position = -1;
    TMessageAlert m_shown;
    bool m_hasShown = false;
    bool m_waiting = false;
    QPointer<QWidget> m_modal; // the dialog it waits for
};

// The program's alert window (created by CreateRulesWindows).
extern TfrmAlert* frmAlert;

// The end of a refresh: shows the newest alert when the count grew and a headed alert was added.
void ShowNewAlerts(int alertsBefore);
