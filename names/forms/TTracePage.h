#pragma once

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>

#include "names/TraceEngine.h"

class NameSource;

// The lookup tools' TraceRoute page: an address, Max Hops, "Resolve IPs", the "&Trace"/"Sto&p"
// button and the list of hops with its copy menu. The trace runs on the GUI thread without
// blocking it (TraceEngine); names come from the program's name cache, and the copy commands that
// need the resolver ask it on a thread of their own. The window that holds the page shows its
// status texts and stores the combo's history (the combo is named cboTraceAddr for its storage).
class TTracePage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTracePage)

public:
    // The list's columns.
    enum Column { ColHop, ColAddr, ColStatus, ColRtt, ColBytes, ColumnCount };

    explicit TTracePage(NameSource& names, QWidget* parent = nullptr);
    ~TTracePage() override;

    // Puts the address into the address field (the lookup tools' prefill).
    void SetAddress(const QString& address);
    // As pressing "&Trace" (or "Sto&p" while a trace runs).
    void StartTrace();
    // The window closes: the running trace ends now. A later StartTrace runs in full.
    void Cancel();
    bool Tracing() const { return m_engine.running(); }
    TraceEngine& engine() { return m_engine; }

    QComboBox* cboTraceAddr;
    QSpinBox* mhSpin;
    QCheckBox* chkTraceResolve;
    QPushButton* btnTraceGo;
    QTreeWidget* trLv;
    QMenu* traceCmenu;
    QAction* mnuCopyAddress;
    QAction* mnuCopyIP;
    QAction* mnuCopyHostname;

signals:
    // A text for the window's status panel (0: progress, 1 and 2: byte counts, which the trace
    // clears when it starts).
    void StatusText(int panel, const QString& text);

public slots:
    void btnTraceGoClick();
    void cboTraceAddrChange(const QString& text);
    void CopyAddressClick();
    void CopyIPClick();
    void CopyHostnameClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* rowOfHop(int hop);
    void hopStarted(int hop);
    void hopDone(const TraceEngine::Hop& hop);
    void traceFinished(int lastHop);
    void traceFailed(const QString& error);
    void showMenu(const QPoint& pos);
    QString selectedAddr() const;
    // Runs lookup on a thread of its own and puts its answer on the clipboard.
    void copyLater(std::function<QString()> lookup);

    NameSource& m_names;
    TraceEngine m_engine;
    // Expires with the page: a copy's answer then finds it gone.
    std::shared_ptr<bool> m_alive;
};
