#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "toolkit/extended/StrHlder.h"
#include "framework/widgets/Form.h"

// The "Port Info" tool window: a port's short name, description and note from the port
// database, and the trojan horses known to use it (a side panel the toggle button opens).
// Created once and kept; the close button and Escape only hide it.
class TfrmPortInfo final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPortInfo)

public:
    // The widths in design pixels (an 8-point font at 96 dpi); the window's own grow with its font.
    static constexpr int kCollapsedWidth = 221;
    static constexpr int kExpandedWidth = 457;
    int collapsedWidth() const;
    int expandedWidth() const;

    // dbPath: the port database; empty takes the shipped one (portDatabaseFile()).
    explicit TfrmPortInfo(QWidget* parent = nullptr, QString dbPath = {});

    // Fills the window from the port's record and shows it. False when the database cannot be
    // opened: the window then shows that instead.
    bool ShowPortInfo(qint64 port);

    QComboBox* cbPort;
    QLabel* label2;
    QPlainTextEdit* Memo1;
    QPushButton* butTrojInfo;
    QPushButton* Button1;
    QGroupBox* grpTrojans;
    QLabel* Label3;
    QListWidget* tlb;
    TStrHolder* trojURLS;

signals:
    // A trojan's page is about to open: the program minimises (the program's wiring connects it).
    void minimizeProgram();

public slots:
    void cbPortChange(const QString& text);
    void cbPortEnter();
    void butTrojInfoClick();
    void tlbClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void collapse(const QString& caption);

    QString m_dbPath;
};

// The window, created on first use and kept for the run.
TfrmPortInfo& PortInfoForm();
// The "Local/Remote Port Info" commands: fills and shows the window for a port. False when the
// port database cannot be opened (the window says so).
bool ShowPortInfo(qint64 port);
// "Port Information" (Ctrl+P): shows the window without changing its contents.
void ShowPortInfoWindow();
