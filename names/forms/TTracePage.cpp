/*
 * Builds the trace page's widgets and wires TraceEngine's signals to it. btnTraceGoClick starts or
 * stops a trace. The engine reports hopStarted and hopDone per probe, then finished or failed, and
 * each report updates the row for that hop number. The button's caption doubles as the page's
 * state, switching between kTrace and kStop. Copy commands that need the resolver run it on a
 * detached thread and hand the answer back through GuiThread::run, guarded by m_alive.
 */
#include "names/forms/TTracePage.h"

#include <algorithm>
#include <thread>

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>

#include "core/NameSource.h"
#include "core/stools.h"
#include "framework/GuiThread.h"
#include "framework/widgets/ComboHistory.h"
#include "names/LookupThreadUnit.h"
#include "names/NameService.h"

using namespace Qt::StringLiterals;

namespace {

// btnTraceGoClick compares the current caption with kStop to choose between stopping and starting.
const QString kTrace = u"&Trace"_s;
const QString kStop = u"Sto&p"_s;

} // namespace

// m_alive is the only owning shared_ptr; copy threads hold weak_ptrs that expire once the page is
// destroyed.
TTracePage::TTracePage(NameSource& names, QWidget* parent)
    : QWidget(parent)
    , m_names(names)
    , m_alive(std::make_shared<bool>(true))
{
    setObjectName(u"TTracePage"_s);
    auto* grid = new QGridLayout(this);

    cboTraceAddr = new QComboBox(this);
    cboTraceAddr->setObjectName(u"cboTraceAddr"_s);
    cboTraceAddr->setEditable(true);
    cboTraceAddr->setInsertPolicy(QComboBox::NoInsert);
    // The page filters the combo's key presses so Return or Enter can start a trace (eventFilter).
    cboTraceAddr->installEventFilter(this);
    auto* addrLabel = new QLabel(u"&Address:"_s, this);
    addrLabel->setBuddy(cboTraceAddr);

    mhSpin = new QSpinBox(this);
    mhSpin->setObjectName(u"mhSpin"_s);
    mhSpin->setRange(0, 30);
    mhSpin->setValue(25);
    auto* hopsLabel = new QLabel(u"Max &Hops:"_s, this);
    hopsLabel->setBuddy(mhSpin);

    chkTraceResolve = new QCheckBox(u"Re&solve IPs"_s, this);
    chkTraceResolve->setObjectName(u"chkTraceResolve"_s);

    btnTraceGo = new QPushButton(kTrace, this);
    btnTraceGo->setObjectName(u"btnTraceGo"_s);
    // Stays disabled until the address field has text (cboTraceAddrChange).
    btnTraceGo->setEnabled(false);

    trLv = new QTreeWidget(this);
    trLv->setObjectName(u"trLv"_s);
    trLv->setRootIsDecorated(false);
    trLv->setUniformRowHeights(true);
    trLv->setColumnCount(ColumnCount);
    trLv->setHeaderLabels({ u"Hop"_s, u"Addr"_s, u"Status"_s, u"RTT"_s, u"Bytes"_s });
    int widths[ColumnCount] = { 31, 299, 75, 60, 60 };
    // The Status column holds its longest text whole in the list's font (with the cell's margins);
    // Addr gives up what it takes beyond its design width.
    const int status
        = trLv->fontMetrics().horizontalAdvance(QString::fromUtf16(TraceEngine::kUnreachableStatus)) + 12;
    // Example: a measured status of 100 px plus the 12 px margin gives 112, which is 37 more than
    // the designed 75. Addr then shrinks from 299 to 262, and never below 150 however wide Status
    // gets.
    if (status > widths[ColStatus]) {
        widths[ColAddr] = std::max(widths[ColAddr] - (status - widths[ColStatus]), 150);
        widths[ColStatus] = status;
    }
    for (int c = 0; c < ColumnCount; ++c)
        trLv->setColumnWidth(c, widths[c]);
    trLv->setContextMenuPolicy(Qt::CustomContextMenu);

    traceCmenu = new QMenu(this);
    traceCmenu->setObjectName(u"traceCmenu"_s);
    mnuCopyAddress = traceCmenu->addAction(u"Copy Address"_s, this, &TTracePage::CopyAddressClick);
    mnuCopyIP = traceCmenu->addAction(u"Copy IP"_s, this, &TTracePage::CopyIPClick);
    mnuCopyHostname = traceCmenu->addAction(u"Copy Hostname"_s, this, &TTracePage::CopyHostnameClick);

    grid->addWidget(addrLabel, 0, 0);
    grid->addWidget(cboTraceAddr, 0, 1);
    grid->addWidget(hopsLabel, 0, 2);
    grid->addWidget(mhSpin, 0, 3);
    grid->addWidget(chkTraceResolve, 1, 1);
    grid->addWidget(btnTraceGo, 1, 3);
    grid->addWidget(trLv, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    connect(btnTraceGo, &QPushButton::clicked, this, &TTracePage::btnTraceGoClick);
    connect(cboTraceAddr, &QComboBox::editTextChanged, this, &TTracePage::cboTraceAddrChange);
    connect(trLv, &QWidget::customContextMenuRequested, this, &TTracePage::showMenu);
    connect(&m_engine, &TraceEngine::hopStarted, this, &TTracePage::hopStarted);
    connect(&m_engine, &TraceEngine::hopDone, this, &TTracePage::hopDone);
    connect(
        &m_engine, &TraceEngine::statusText, this, [this](const QString& text) { emit StatusText(0, text); });
    connect(&m_engine, &TraceEngine::finished, this, &TTracePage::traceFinished);
    connect(&m_engine, &TraceEngine::failed, this, &TTracePage::traceFailed);
}

TTracePage::~TTracePage()
{
    // No signal of the engine reaches a half-destroyed page.
    disconnect(&m_engine, nullptr, this, nullptr);
}

void TTracePage::SetAddress(const QString& address)
{
    cboTraceAddr->setEditText(address);
}

void TTracePage::StartTrace()
{
    btnTraceGoClick();
}

void TTracePage::Cancel()
{
    m_engine.abort();
}

void TTracePage::cboTraceAddrChange(const QString& text)
{
    // Kept enabled while the engine runs, even with an empty field, so Stop stays reachable.
    btnTraceGo->setEnabled(!text.isEmpty() || m_engine.running());
}

void TTracePage::btnTraceGoClick()
{
    // The caption, not the engine state, decides here. Stop restores the caption first, then stops
    // the engine.
    if (btnTraceGo->text() == kStop) {
        btnTraceGo->setText(kTrace);
        emit StatusText(0, u"Trace cancelled."_s);
        m_engine.stop();
        return;
    }
    const QString address = cboTraceAddr->currentText().trimmed();
    if (address.isEmpty())
        return;
    // History is recorded before the trace starts, for any non-empty address.
    AddComboHistory(cboTraceAddr);
    // A trace still finishing its last probe after Stop ends now, before the new one starts.
    m_engine.abort();
    btnTraceGo->setText(kStop);
    btnTraceGo->setEnabled(true);
    // Panels 0 to 2 are cleared, then panel 0 gets the progress text.
    for (int panel = 0; panel < 3; ++panel)
        emit StatusText(panel, QString());
    emit StatusText(0, u"Tracing..."_s);
    trLv->clear();
    // The list is cleared before the start, so the previous trace's rows never mix with the new
    // hops.
    m_engine.start(address, mhSpin->value());
}

QTreeWidgetItem* TTracePage::rowOfHop(int hop)
{
    const QString caption = QString::number(hop);
    // Rows are found by their Hop caption with a linear search. An unknown hop gets a new row at
    // the end, so rows appear in the order hops are first reported.
    for (int i = 0; i < trLv->topLevelItemCount(); ++i) {
        if (trLv->topLevelItem(i)->text(ColHop) == caption)
            return trLv->topLevelItem(i);
    }
    auto* row = new QTreeWidgetItem(trLv);
    row->setText(ColHop, caption);
    return row;
}

void TTracePage::hopStarted(int hop)
{
    QTreeWidgetItem* row = rowOfHop(hop);
    // Clears every column after Hop, so a probed-again hop shows no old values.
    for (int c = ColAddr; c < ColumnCount; ++c)
        row->setText(c, QString());
}

void TTracePage::hopDone(const TraceEngine::Hop& hop)
{
    QTreeWidgetItem* row = rowOfHop(hop.hop);
    // With Resolve IPs on, a non-empty address is shown as the name cache gives it; an empty one
    // is shown as is.
    const bool resolve = chkTraceResolve->isChecked() && !hop.address.isEmpty();
    row->setText(ColAddr, resolve ? m_names.resolveHostName(hop.address) : hop.address);
    row->setText(ColStatus, hop.status);
    row->setText(ColRtt, hop.rtt);
    row->setText(ColBytes, hop.bytes);
}

void TTracePage::traceFinished(int lastHop)
{
    // Names that arrived while the trace ran.
    if (chkTraceResolve->isChecked()) {
        for (int i = 0; i < trLv->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = trLv->topLevelItem(i);
            const QString addr = row->text(ColAddr);
            // A text with a letter is taken as a name already and left alone, and empty cells stay
            // empty.
            if (!addr.isEmpty() && !ContainsLetter(addr))
                row->setText(ColAddr, m_names.resolveHostName(addr));
        }
    }
    btnTraceGo->setText(kTrace);
    btnTraceGo->setEnabled(!cboTraceAddr->currentText().isEmpty());
    // Example: lastHop 1 gives "1 hop." and 12 gives "12 hops.".
    emit StatusText(
        0, u"Trace completed in "_s + QString::number(lastHop) + (lastHop == 1 ? u" hop."_s : u" hops."_s));
}

void TTracePage::traceFailed(const QString& error)
{
    btnTraceGo->setText(kTrace);
    btnTraceGo->setEnabled(!cboTraceAddr->currentText().isEmpty());
    emit StatusText(0, error);
}

bool TTracePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cboTraceAddr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are swallowed even with an empty field; only a non-empty field starts
        // or stops a trace.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!cboTraceAddr->currentText().isEmpty())
                btnTraceGoClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString TTracePage::selectedAddr() const
{
    const QList<QTreeWidgetItem*> rows = trLv->selectedItems();
    // With several rows selected, the first in the selection list is used.
    return rows.isEmpty() ? QString() : rows.front()->text(ColAddr);
}

void TTracePage::showMenu(const QPoint& pos)
{
    const bool selected = !trLv->selectedItems().isEmpty();
    // With no row selected, every action is hidden and no menu is shown.
    for (QAction* action : traceCmenu->actions())
        action->setVisible(selected);
    if (selected)
        traceCmenu->popup(trLv->viewport()->mapToGlobal(pos));
}

void TTracePage::CopyAddressClick()
{
    if (trLv->selectedItems().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(selectedAddr());
}

void TTracePage::CopyIPClick()
{
    if (trLv->selectedItems().isEmpty())
        return;
    const QString addr = selectedAddr();
    // Text without letters is already an address and is copied at once. A name is resolved to an
    // address on another thread.
    if (!ContainsLetter(addr)) {
        QGuiApplication::clipboard()->setText(addr);
        return;
    }
    copyLater([addr] { return HostToIPText(addr); });
}

void TTracePage::CopyHostnameClick()
{
    if (trLv->selectedItems().isEmpty())
        return;
    const QString addr = selectedAddr();
    // Empty text or a name is copied as it is. Only an address gets a reverse lookup, which falls
    // back to the address when it finds no name.
    if (addr.isEmpty() || ContainsLetter(addr)) {
        QGuiApplication::clipboard()->setText(addr);
        return;
    }
    copyLater([addr] {
        const QString name = systemReverseLookup(addr);
        return name.isEmpty() ? addr : name;
    });
}

void TTracePage::copyLater(std::function<QString()> lookup)
{
    std::weak_ptr<bool> alive = m_alive;
    // The thread is detached: the page never waits for it, and only the weak_ptr tells the answer
    // whether the page still exists.
    std::thread([alive, lookup = std::move(lookup)] {
        const QString text = lookup();
        GuiThread::run([alive, text] {
            // Checked when the posted call runs, so a page destroyed during the lookup gets no
            // clipboard write.
            if (!alive.expired())
                QGuiApplication::clipboard()->setText(text);
        });
    }).detach();
}
