#pragma once

#include <QDialog>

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

private:
    void updateActions();

    RulesData& m_data;
    TConnectionList& m_conns;
    RuleActions& m_actions;
    int m_position = -1;
    TMessageAlert m_shown;
    bool m_hasShown = false;
};

// The program's alert window (created by CreateRulesWindows).
extern TfrmAlert* frmAlert;

// The end of a refresh: shows the newest alert when the count grew and a headed alert was added.
void ShowNewAlerts(int alertsBefore);
