/*
 * The Lookup Tools window. A tab bar picks a page in a stacked widget, with each tab's page one
 * index further on in the stack. The constructor builds the pages, a three-panel status bar, and
 * the whois, finger and server-version tools, whose signals fill the pages' answer memos and reset
 * the pages when they finish. Blocking work (simple DNS and NetBIOS) runs in Job objects, whose
 * results come back on the GUI thread. Record-type DNS queries go through a TDnsQuery instead.
 * Each busy tab sets one bit of m_busy and holds one override cursor until setBusy, stopAll or the
 * destructor clears it.
 */
#include "names/forms/unLookup.h"

#include <algorithm>
#include <bit>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "controls/extended/AnswerMemo.h"
#include "controls/extended/Placemnt.h"
#include "framework/SettingsStorage.h"
#include "core/ip_misc.h"
#include "core/stools.h"
#include "framework/GuiThread.h"
#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "names/DNSServer.h"
#include "names/DnsQuery.h"
#include "names/LookupCache.h"
#include "names/LookupThread.h"
#include "names/NameService.h"

using namespace Qt::StringLiterals;
using namespace LookupTools;

// One blocking piece of work (a name or a NetBIOS query) on a thread of its own, its result handed
// to the GUI thread. Destroying the job cancels the work and drops a result not yet delivered.
class TfrmLookup::Job final : public QObject {
public:
    Job(const QString& name, std::function<QString(const CancelFlag&)> work,
        std::function<void(const QString&)> done)
        : m_thread(name)
    {
        // The worker posts its result against this guarded pointer rather than a raw this, so
        // delivery is tied to the job's lifetime and not to the thread's.
        QPointer<QObject> self(this);
        // Shared because two paths need the callback: the worker's lambda and the fallback post
        // below. Only one of them runs.
        auto deliver = std::make_shared<std::function<void(const QString&)>>(std::move(done));
        const bool started
            = m_thread.start([self, work = std::move(work), deliver](const CancelFlag& cancel) {
                  // Runs on the job's own thread and gets the thread's cancel flag, so long work
                  // can end early when the job is destroyed.
                  const QString result = work(cancel);
                  GuiThread::post(self.data(), [deliver, result] { (*deliver)(result); });
              });
        // When the thread cannot start, the callback still runs with an empty string, so a page
        // never stays busy. The NB page then shows "Operation timed out.", and the simple DNS page
        // adds an empty line and ends.
        if (!started)
            GuiThread::post(this, [deliver] { (*deliver)(QString()); });
    }

private:
    // Last: it ends the thread before anything else of the job goes.
    LookupThread m_thread;
};

namespace {

// Editable, and Enter never inserts an item by itself. History comes only from addHistory, which
// also trims the list to the 20 set here as the visible-item limit.
QComboBox* queryCombo(const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(20);
    return c;
}

// No auto-default, so a focused button does not take Enter. Enter in a query field is routed by
// eventFilter to that page's own button.
QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Read-only and unwrapped. Only the NB page uses a plain memo; the other answers go to answer
// memos.
QPlainTextEdit* memo(const QString& name, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// A memo for what a peer answers.
TAnswerMemo* answerMemo(const QString& name, QWidget* parent)
{
    auto* m = new TAnswerMemo(parent);
    m->setObjectName(name);
    return m;
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    // The buddy lets the label's & mnemonic move focus to its field.
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// The typed text at the top of the combo's history (the box keeps showing it).
void addHistory(QComboBox* combo)
{
    // Only the top item is compared, so a repeat of the top text adds nothing, but the same text
    // lower down is inserted again. For example, with items a, b: typing c gives c, a, b; typing a
    // gives no change.
    const QString text = combo->currentText();
    if (text.isEmpty() || (combo->count() > 0 && combo->itemText(0) == text))
        return;
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
    // Trims from the bottom down to the combo's visible-item limit, so the oldest entries go
    // first.
    while (combo->count() > combo->maxVisibleItems())
        combo->removeItem(combo->count() - 1);
}

void appendLine(QPlainTextEdit* m, const QString& line)
{
    m->appendPlainText(line);
}

} // namespace

TfrmLookup::TfrmLookup(NameCache& cache, Launcher& launcher, QString onlineToolsFile,
    std::shared_ptr<SectionStorage> histories, QWidget* parent)
    : TForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_cache(cache)
    , m_launcher(launcher)
    , m_onlineToolsFile(std::move(onlineToolsFile))
{
    setObjectName(u"frmLookup"_s);
    setWindowTitle(u"Lookup Tools"_s);
    auto* layout = new QVBoxLayout(this);

    // A bare tab bar rather than a tab widget: pages live in the separate stack nb and are
    // switched by the currentChanged connection below.
    tabs = new QTabBar(this);
    tabs->setObjectName(u"tabs"_s);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    // Every tab whole, never behind scroll arrows: the window is at least as wide as the tabs.
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    for (const char16_t* caption : { u"TraceRoute", u"WhoIs", u"Finger", u"NS lookup", u"WebSearch",
             u"Server Version", u"NB Lookup", u"Online Tools" })
        tabs->addTab(QString::fromUtf16(caption));
    tabs->setStyleSheet(u"QTabBar::tab { border: 1px outset palette(mid); padding: 3px 8px; margin: 1px; }"
                        "QTabBar::tab:selected { border-style: inset; background: palette(midlight); }"_s);
    layout->addWidget(tabs);

    nb = new QStackedWidget(this);
    nb->setObjectName(u"nb"_s);
    layout->addWidget(nb, 1);
    // Builds kOnlineTab + 2 blank pages, so every tab index i has a page at i + 1. The page before
    // the first tab's page is never filled or shown.
    for (int i = 0; i <= kOnlineTab + 1; ++i)
        nb->addWidget(new QWidget(nb));
    m_traceHost = nb->widget(kTraceTab + 1);
    m_traceHost->setObjectName(u"tracePageHost"_s);
    // The trace page gets only an empty layout here; unlike the other pages, nothing is built into
    // it by this constructor.
    new QVBoxLayout(m_traceHost);
    buildWhoisPage(nb->widget(kWhoisTab + 1));
    buildFingerPage(nb->widget(kFingerTab + 1));
    buildDnsPage(nb->widget(kDnsTab + 1));
    buildWebPage(nb->widget(kWebTab + 1));
    buildServerPage(nb->widget(kServerTab + 1));
    buildNbPage(nb->widget(kNbTab + 1));
    buildOnlinePage(nb->widget(kOnlineTab + 1));
    // Keeps the one-page offset between tab and stack. Selecting tab i shows page i + 1.
    connect(tabs, &QTabBar::currentChanged, this, [this](int i) { nb->setCurrentIndex(i + 1); });
    // Matches the tab bar's first tab, which is current after the tabs are added.
    nb->setCurrentIndex(1);

    stat = new QStatusBar(this);
    stat->setObjectName(u"stat"_s);
    stat->setSizeGripEnabled(false);
    const int widths[3] = { 250, 125, 50 };
    // Only the last panel stretches, so the first two keep their minimum widths of 250 and 125
    // while the third takes the rest.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(stat);
        m_panels[i]->setObjectName(u"statPanel"_s + QString::number(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        stat->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(stat);

    // Each tool reports lines to its page's memo and status text to the panels. Its finished
    // handler restores the button caption, re-enables the page, clears the tab's busy bit and
    // emits toolFinished.
    whois = new WhoisTool(this);
    finger = new FingerTool(this);
    probe = new HeadProbe(this);
    connect(whois, &WhoisTool::memoLines, Memo1, &TAnswerMemo::addLines);
    connect(whois, &WhoisTool::status, this, &TfrmLookup::SetStatusText);
    connect(whois, &WhoisTool::finished, this, [this] {
        btnWhoisGo->setText(u"&Go"_s);
        cboWhoisQuery->setEnabled(true);
        cboWhoisServer->setEnabled(true);
        // The answer is read from its start, not from where the last added line left the view.
        Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->minimum());
        Memo1->setFocus();
        setBusy(kWhoisTab, false);
        updateButtons();
        emit toolFinished(kWhoisTab);
    });
    connect(finger, &FingerTool::memoLines, memFinger, &TAnswerMemo::addLines);
    connect(finger, &FingerTool::status, this, &TfrmLookup::SetStatusText);
    connect(finger, &FingerTool::finished, this, [this] {
        btnFingerGo->setText(u"&Finger"_s);
        memFinger->verticalScrollBar()->setValue(memFinger->verticalScrollBar()->minimum());
        setBusy(kFingerTab, false);
        updateButtons();
        emit toolFinished(kFingerTab);
    });
    connect(probe, &HeadProbe::memoLines, memNetspy, &TAnswerMemo::addLines);
    connect(probe, &HeadProbe::status, this, &TfrmLookup::SetStatusText);
    connect(probe, &HeadProbe::finished, this, [this] {
        btnNetspyGo->setText(u"&Find Server Version"_s);
        setBusy(kServerTab, false);
        updateButtons();
        cboNetspyAddr->setFocus();
        emit toolFinished(kServerTab);
    });

    // Record-type DNS replies arrive through OnRequestDone. stopAll makes the same connection
    // again whenever it replaces this object.
    m_dns = new TDnsQuery(this);
    connect(
        m_dns, &TDnsQuery::OnRequestDone, this, [this](TDnsQuery*, quint16 error) { dnsRequestDone(error); });

    // The query histories, the DNS type and the whois server, kept between runs.
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(u"FormStorage1"_s);
    FormStorage1->SetStorage(std::move(histories));
    FormStorage1->SetIniSection(u"FormSettings2"_s);
    FormStorage1->SetOptions(AppUtils::TPlacementOptions());
    // The property paths use the object names set in the build functions, which is why every
    // stored combo is given one.
    FormStorage1->SetStoredProps({ u"cboDnsQuery.Items"_s, u"cboFingerQuery.Items"_s, u"cboNbLookup.Items"_s,
        u"cboNetspyAddr.Items"_s, u"cboTraceAddr.Items"_s, u"cboWhoisQuery.Items"_s,
        u"cboDnsType.ItemIndex"_s, u"cboWhoisServer.Text"_s });

    // Must follow the build functions, which create these combos. The filter makes Enter run the
    // page's tool, and each text change re-checks which buttons may be enabled.
    for (QComboBox* c :
        { cboWhoisQuery, cboWhoisServer, cboFingerQuery, cboDnsQuery, cboNetspyAddr, cboNbLookup }) {
        c->installEventFilter(this);
        connect(c, &QComboBox::currentTextChanged, this, [this] { updateButtons(); });
    }
    webQuery->installEventFilter(this);
    connect(webQuery, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    LoadOnlineTools();
    updateButtons();
    // The width is at least the minimum size hint, so the tab bar, which has no scroll buttons,
    // fits whole.
    resize(std::max(560, minimumSizeHint().width()), 420);
}

TfrmLookup::~TfrmLookup()
{
    // Jobs go first: their callbacks reach into this window's widgets, and destroying a job ends
    // its thread and drops an undelivered result.
    m_dnsJob.reset();
    m_nbJob.reset();
    m_spentJob.reset();
    FormStorage1->FormDestroy();
    // Pops every override cursor still pushed, one per busy bit, lowest first. For example, m_busy
    // 0b1010 clears bit 1 and then bit 3.
    while (m_busy != 0) {
        const int bit = std::countr_zero(m_busy);
        setBusy(bit, false);
    }
}

void TfrmLookup::buildWhoisPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    cboWhoisQuery = queryCombo(u"cboWhoisQuery"_s, page);
    // Room for a host name or domain of some length (the server's list would take it all).
    cboWhoisQuery->setMinimumContentsLength(24);
    cboWhoisQuery->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboWhoisServer = queryCombo(u"cboWhoisServer"_s, page);
    // The server combo starts with the known whois servers; the saved server text is applied
    // through the form storage.
    cboWhoisServer->addItems(whoisServers());
    btnWhoisGo = button(u"btnWhoisGo"_s, u"&Go"_s, page);
    btnWhoisHelp = button(u"btnWhoisHelp"_s, u"Help"_s, page);
    row->addWidget(label(u"&Query:"_s, cboWhoisQuery, page));
    row->addWidget(cboWhoisQuery, 2);
    row->addWidget(label(u"&Server:"_s, cboWhoisServer, page));
    row->addWidget(cboWhoisServer, 1);
    row->addWidget(btnWhoisGo);
    row->addWidget(btnWhoisHelp);
    v->addLayout(row);
    Memo1 = answerMemo(u"Memo1"_s, page);
    v->addWidget(Memo1, 1);
    connect(btnWhoisGo, &QPushButton::clicked, this, &TfrmLookup::btnWhoisGoClick);
    connect(btnWhoisHelp, &QPushButton::clicked, this, &TfrmLookup::btnWhoisHelpClick);
}

void TfrmLookup::buildFingerPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    cboFingerQuery = queryCombo(u"cboFingerQuery"_s, page);
    chkFingerVerbose = new QCheckBox(u"&Verbose"_s, page);
    chkFingerVerbose->setObjectName(u"chkFingerVerbose"_s);
    btnFingerGo = button(u"btnFingerGo"_s, u"&Finger"_s, page);
    row->addWidget(label(u"&Query: "_s, cboFingerQuery, page));
    row->addWidget(cboFingerQuery, 1);
    row->addWidget(chkFingerVerbose);
    row->addWidget(btnFingerGo);
    v->addLayout(row);
    memFinger = answerMemo(u"memFinger"_s, page);
    v->addWidget(memFinger, 1);
    connect(btnFingerGo, &QPushButton::clicked, this, &TfrmLookup::btnFingerGoClick);
}

void TfrmLookup::buildDnsPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    cboDnsQuery = queryCombo(u"cboDnsQuery"_s, page);
    cboDnsType = new QComboBox(page);
    cboDnsType->setObjectName(u"cboDnsType"_s);
    // The index picks the query in btnDnsGoClick. Index 0 runs a simple lookup on a job; 1 to 3
    // ask for MX, A and PTR; 4 and 5 ask with record types 6 and 255, the DNS codes for SOA and
    // ANY.
    cboDnsType->addItems({ u"Simple"_s, u"MX"_s, u"A"_s, u"PTR"_s, u"SOA"_s, u"ANY"_s });
    btnDnsGo = button(u"btnDnsGo"_s, u"&Lookup"_s, page);
    row->addWidget(label(u"&IP or Hostname:"_s, cboDnsQuery, page));
    row->addWidget(cboDnsQuery, 1);
    row->addWidget(label(u"&Type:"_s, cboDnsType, page));
    row->addWidget(cboDnsType);
    row->addWidget(btnDnsGo);
    v->addLayout(row);
    memDns = answerMemo(u"memDns"_s, page);
    v->addWidget(memDns, 1);
    connect(btnDnsGo, &QPushButton::clicked, this, &TfrmLookup::btnDnsGoClick);
}

void TfrmLookup::buildWebPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    webQuery = new QLineEdit(page);
    webQuery->setObjectName(u"webQuery"_s);
    webBtnGo = button(u"webBtnGo"_s, u"&Search"_s, page);
    row->addWidget(label(u"&Query:"_s, webQuery, page));
    row->addWidget(webQuery, 1);
    row->addWidget(webBtnGo);
    v->addLayout(row);
    auto* group = new QGroupBox(u"Choose Search portal"_s, page);
    group->setObjectName(u"webRg"_s);
    auto* grid = new QGridLayout(group);
    // Portals fill columns of six, top to bottom. Portal i goes to row i % 6 and column i / 6; for
    // example, portal 7 lands at row 1, column 1.
    const QList<SearchPortal>& portals = searchPortals();
    for (qsizetype i = 0; i < portals.size(); ++i) {
        auto* r = new QRadioButton(portals[i].name, group);
        r->setObjectName(u"webRg"_s + QString::number(i));
        grid->addWidget(r, int(i % 6), int(i / 6));
        webRg.append(r);
    }
    // Needs at least one portal. The first is the default choice until the user picks another.
    webRg.first()->setChecked(true);
    v->addWidget(group, 1);
    connect(webBtnGo, &QPushButton::clicked, this, &TfrmLookup::webBtnGoClick);
}

void TfrmLookup::buildServerPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    cboNetspyAddr = queryCombo(u"cboNetspyAddr"_s, page);
    btnNetspyGo = button(u"btnNetspyGo"_s, u"&Find Server Version"_s, page);
    row->addWidget(label(u"&Address:"_s, cboNetspyAddr, page));
    row->addWidget(cboNetspyAddr, 1);
    row->addWidget(btnNetspyGo);
    v->addLayout(row);
    memNetspy = answerMemo(u"memNetspy"_s, page);
    v->addWidget(memNetspy, 1);
    connect(btnNetspyGo, &QPushButton::clicked, this, &TfrmLookup::btnNetspyGoClick);
}

void TfrmLookup::buildNbPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    cboNbLookup = queryCombo(u"cboNbLookup"_s, page);
    btnNBLgo = button(u"btnNBLgo"_s, u"NB &Lookup"_s, page);
    row->addWidget(label(u"&IP: "_s, cboNbLookup, page));
    row->addWidget(cboNbLookup, 1);
    row->addWidget(btnNBLgo);
    v->addLayout(row);
    memNbLookup = memo(u"memNbLookup"_s, page);
    v->addWidget(memNbLookup, 1);
    connect(btnNBLgo, &QPushButton::clicked, this, &TfrmLookup::btnNBLgoClick);
}

void TfrmLookup::buildOnlinePage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    olb = new QListWidget(page);
    olb->setObjectName(u"olb"_s);
    v->addWidget(olb, 1);
    auto* row = new QHBoxLayout;
    btnEditTools = button(u"btnEditTools"_s, u"&Edit Online Tools..."_s, page);
    btnReloadTools = button(u"btnReloadTools"_s, u"&Reload"_s, page);
    row->addWidget(btnEditTools);
    row->addWidget(btnReloadTools);
    row->addStretch(1);
    v->addLayout(row);
    // A single click opens the clicked tool's address; the row index is also the index into
    // m_onlineTools.
    connect(olb, &QListWidget::itemClicked, this, &TfrmLookup::olbClick);
    connect(btnEditTools, &QPushButton::clicked, this, &TfrmLookup::EditOnlineToolsClick);
    connect(btnReloadTools, &QPushButton::clicked, this, &TfrmLookup::LoadOnlineTools);
}

// ----- State -----

void TfrmLookup::SetStatusText(int panel, const QString& text)
{
    // Only panels 0 to 2 exist; any other index is ignored.
    if (panel >= 0 && panel < 3)
        m_panels[panel]->setText(text);
}

QString TfrmLookup::StatusText(int panel) const
{
    // An out-of-range panel reads as an empty string.
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

void TfrmLookup::clearPanels()
{
    for (QLabel* p : m_panels)
        p->clear();
}

void TfrmLookup::selectTab(int tab)
{
    // The stack is set directly as well, because currentChanged does not fire when the tab is
    // already current.
    tabs->setCurrentIndex(tab);
    nb->setCurrentIndex(tab + 1);
}

int TfrmLookup::currentTab() const
{
    return tabs->currentIndex();
}

void TfrmLookup::setBusy(int tab, bool busy)
{
    // One bit per tab, so tab must be below 32. Only a real change pushes or pops the cursor: two
    // calls to setBusy(kDnsTab, true) push it once, which keeps cursor pushes equal to the number
    // of set bits.
    const unsigned bit = 1u << tab;
    if (busy == bool(m_busy & bit))
        return;
    if (busy) {
        m_busy |= bit;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        m_busy &= ~bit;
        QApplication::restoreOverrideCursor();
    }
}

// DNS and Web have no Stop, so their buttons depend on the text alone. NB stays disabled while its
// job exists.
void TfrmLookup::updateButtons()
{
    // A running tool's button is its Stop and stays enabled.
    if (!whois->running())
        btnWhoisGo->setEnabled(
            !cboWhoisQuery->currentText().isEmpty() && !cboWhoisServer->currentText().isEmpty());
    if (!finger->running())
        btnFingerGo->setEnabled(!cboFingerQuery->currentText().isEmpty());
    btnDnsGo->setEnabled(!cboDnsQuery->currentText().isEmpty());
    webBtnGo->setEnabled(!webQuery->text().isEmpty());
    if (!probe->running())
        btnNetspyGo->setEnabled(!cboNetspyAddr->currentText().isEmpty());
    btnNBLgo->setEnabled(!cboNbLookup->currentText().isEmpty() && !m_nbJob);
}

bool TfrmLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a watched field clicks that page's button when it is enabled. The key is
        // consumed either way, so the combo never treats Enter itself. Enter in any other watched
        // object goes to the base filter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == cboWhoisQuery || watched == cboWhoisServer) {
                if (btnWhoisGo->isEnabled() && !cboWhoisQuery->currentText().isEmpty()
                    && !cboWhoisServer->currentText().isEmpty())
                    btnWhoisGo->click();
            } else if (watched == cboFingerQuery) {
                // A running finger or probe turns its button into Stop, so Enter only starts a run
                // and never stops one.
                if (btnFingerGo->isEnabled() && !finger->running())
                    btnFingerGo->click();
            } else if (watched == cboDnsQuery) {
                if (btnDnsGo->isEnabled())
                    btnDnsGo->click();
            } else if (watched == webQuery) {
                if (webBtnGo->isEnabled())
                    webBtnGo->click();
            } else if (watched == cboNetspyAddr) {
                if (btnNetspyGo->isEnabled() && !probe->running())
                    btnNetspyGo->click();
            } else if (watched == cboNbLookup) {
                if (btnNBLgo->isEnabled())
                    btnNBLgo->click();
            } else {
                return TForm::eventFilter(watched, event);
            }
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfrmLookup::stopAll()
{
    whois->stop();
    finger->stop();
    probe->stop();
    // Destroying the jobs cancels them and drops their results. The simple DNS and NB busy bits
    // are cleared by hand below, since no callback will come.
    m_dnsJob.reset();
    m_nbJob.reset();
    // A busy query object is replaced rather than reused, and the new one needs the same
    // OnRequestDone connection as in the constructor.
    if (m_dns->Busy()) {
        // A late reply finds nobody waiting.
        delete m_dns;
        m_dns = new TDnsQuery(this);
        connect(m_dns, &TDnsQuery::OnRequestDone, this,
            [this](TDnsQuery*, quint16 error) { dnsRequestDone(error); });
    }
    setBusy(kDnsTab, false);
    setBusy(kNbTab, false);
    updateButtons();
}

void TfrmLookup::closeEvent(QCloseEvent* event)
{
    // Listeners hear of the close before the tools are stopped.
    emit closing();
    stopAll();
    TForm::closeEvent(event);
}

void TfrmLookup::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
}

void TfrmLookup::showAndRaise(bool restore)
{
    // Restores a minimized window only when asked. show, raise and activateWindow then bring it
    // forward.
    if (restore && isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ----- Openers -----

void TfrmLookup::ShowLookupTools(const QString& address, const QString& hostName)
{
    if (isMinimized())
        showNormal();
    // With neither an address nor a host name, every field keeps its text. The trace tab is
    // selected either way.
    if (!address.isEmpty() || !hostName.isEmpty()) {
        const Prefill p = prefillFor(address, hostName);
        emit traceAddressPrefilled(p.traceAddress);
        cboWhoisQuery->setCurrentText(p.whoisQuery);
        cboWhoisServer->setCurrentText(p.whoisServer);
        cboFingerQuery->setCurrentText(p.fingerQuery);
        cboDnsQuery->setCurrentText(p.dnsQuery);
        webQuery->setText(p.webQuery);
        cboNetspyAddr->setCurrentText(p.serverAddress);
        cboNbLookup->setCurrentText(p.nbAddress);
    }
    selectTab(kTraceTab);
    showAndRaise(false);
}

void TfrmLookup::RunCommand(
    LookupCommand command, const QString& shown, const QString& address, const QString& resolvedHost)
{
    switch (command) {
    case LookupCommand::TraceRoute:
        selectTab(kTraceTab);
        // The trace page is filled and started only through these two signals, in this order:
        // address first, then start.
        emit traceAddressPrefilled(shown);
        showAndRaise(true);
        emit traceStartRequested();
        return;
    case LookupCommand::NbLookup:
        selectTab(kNbTab);
        cboNbLookup->setCurrentText(address);
        showAndRaise(true);
        // The lookup starts only when the button is enabled, so an empty address or a running NB
        // job leaves it unstarted.
        if (btnNBLgo->isEnabled())
            btnNBLgo->click();
        return;
    case LookupCommand::Arin:
    case LookupCommand::Ripe:
    case LookupCommand::Apnic:
    case LookupCommand::NetworkSolutions:
    case LookupCommand::Other: {
        // The three regional cases ask for the address at a fixed server. NetworkSolutions asks
        // the registrar query derived from the resolved host. Other first asks the user for the
        // server, and a cancelled prompt ends the command.
        QString query = address;
        QString server;
        switch (command) {
        case LookupCommand::Arin:
            server = QString::fromUtf16(kArinServer);
            break;
        case LookupCommand::Ripe:
            server = QString::fromUtf16(kRipeServer);
            break;
        case LookupCommand::Apnic:
            server = QString::fromUtf16(kApnicServer);
            break;
        case LookupCommand::NetworkSolutions:
            query = registrarQuery(resolvedHost);
            server = QString::fromUtf16(kRegistrarServer);
            break;
        default:
            server = QString::fromUtf16(kRegistrarServer);
            if (!InputBox::query(u"WHOIS"_s, u"Enter WHOIS server"_s, server))
                return;
            query = resolvedHost;
            break;
        }
        // A running query is stopped first, because clicking Go while whois runs would act as Stop
        // rather than start this query.
        if (whois->running())
            whois->stop();
        selectTab(kWhoisTab);
        cboWhoisQuery->setCurrentText(query);
        cboWhoisServer->setCurrentText(server);
        // Only ARIN and RIPE queries restore a minimized window.
        showAndRaise(command == LookupCommand::Arin || command == LookupCommand::Ripe);
        if (btnWhoisGo->isEnabled())
            btnWhoisGo->click();
        return;
    }
    }
}

// ----- Tools -----

void TfrmLookup::btnWhoisGoClick()
{
    // The same button is Go and Stop. While a query runs, a click only stops it, and the finished
    // handler restores the page.
    if (whois->running()) {
        whois->stop();
        return;
    }
    // Histories and the old answer change before the start is tried, even when the start fails.
    addHistory(cboWhoisQuery);
    addHistory(cboWhoisServer);
    Memo1->clearLines();
    clearPanels();
    if (!whois->start(cboWhoisServer->currentText(), cboWhoisQuery->currentText()))
        return; // a server text without a valid port: nothing is asked
    // The button becomes Stop and stays enabled, while the two fields are locked until the whois
    // finished handler frees them.
    btnWhoisGo->setText(u"S&top"_s);
    btnWhoisGo->setEnabled(true);
    cboWhoisQuery->setEnabled(false);
    cboWhoisServer->setEnabled(false);
    setBusy(kWhoisTab, true);
}

void TfrmLookup::btnWhoisHelpClick()
{
    const QString server = cboWhoisServer->currentText();
    if (server.isEmpty()) {
        MsgBox::show(u"Please type a server into the server field"_s, u"Help"_s, MsgBox::kIconExclamation);
        cboWhoisServer->setFocus();
        return;
    }
    if (whois->running())
        return;
    // The server held in kArinServer is asked "?", and any other server "help". The click then
    // runs that query like a typed one.
    cboWhoisQuery->setCurrentText(server.trimmed() == QString::fromUtf16(kArinServer) ? u"?"_s : u"help"_s);
    btnWhoisGo->click();
}

void TfrmLookup::btnFingerGoClick()
{
    if (finger->running()) {
        finger->stop();
        return;
    }
    const QString query = cboFingerQuery->currentText();
    // Only the @ is checked here; the rest of the user@server form is up to the finger tool.
    if (!query.contains(u'@')) {
        MsgBox::show(u"The query must have the form user@server, for example john@example.com"_s, u"Error"_s,
            MsgBox::kIconExclamation);
        return;
    }
    addHistory(cboFingerQuery);
    memFinger->clearLines();
    clearPanels();
    btnFingerGo->setText(u"S&top"_s);
    btnFingerGo->setEnabled(true);
    // The page is marked busy before the tool starts.
    setBusy(kFingerTab, true);
    finger->start(query, chkFingerVerbose->isChecked());
}

void TfrmLookup::addDnsLine(const QString& line)
{
    // Lines are kept in m_dnsLines, capped by addCappedLine, and the whole memo is reset from them
    // each time. The view then follows the newest line.
    addCappedLine(m_dnsLines, line);
    memDns->setLines(m_dnsLines);
    memDns->verticalScrollBar()->setValue(memDns->verticalScrollBar()->maximum());
}

void TfrmLookup::btnDnsGoClick()
{
    const QString text = cboDnsQuery->currentText().trimmed();
    if (text.isEmpty())
        return;
    addHistory(cboDnsQuery);
    // The query also goes to the end of the list (once: a repeated query adds nothing there).
    if (cboDnsQuery->itemText(cboDnsQuery->count() - 1) != text || cboDnsQuery->count() == 1)
        cboDnsQuery->addItem(text);
    // Trims the second-to-last item, so the one just appended at the end survives. For example,
    // with the limit at 20, a count of 21 removes item 19.
    while (cboDnsQuery->count() > cboDnsQuery->maxVisibleItems())
        cboDnsQuery->removeItem(cboDnsQuery->count() - 2);
    m_dnsLines.clear();
    memDns->clearLines();
    // Cancels a simple lookup still running. A record-type query already sent is not cancelled
    // here.
    m_dnsJob.reset();
    clearPanels();
    const int type = cboDnsType->currentIndex();
    // Index -1, with nothing chosen, also takes the simple path.
    if (type <= 0) {
        setBusy(kDnsTab, true);
        auto done = [this](const QString& line) {
            addDnsLine(line);
            // The finished job is parked in m_spentJob rather than destroyed inside its own
            // callback. It is freed when the next job finishes or the window is destroyed.
            m_spentJob = std::move(m_dnsJob);
            memDns->selectAll();
            setBusy(kDnsTab, false);
            emit toolFinished(kDnsTab);
        };
        if (ContainsLetter(text)) {
            addDnsLine(u"Hostname: "_s + text);
            m_dnsJob = std::make_unique<Job>(
                u"DnsSimple"_s, [text](const CancelFlag& cancel) { return simpleAddressLine(text, &cancel); },
                done);
        } else {
            addDnsLine(u"IP      : "_s + text);
            addDnsLine(u"Hostname: "_s + m_cache.ResolveHostName(text));
            m_cache.deleteKey(text, Qt::CaseInsensitive);
            addDnsLine(QString());
            addDnsLine(u"Refreshing cache name record..."_s);
            m_dnsJob = std::make_unique<Job>(
                u"DnsSimple"_s, [text](const CancelFlag&) { return simpleHostNameLine(text); }, done);
        }
        return;
    }
    // An explicit server wins. Otherwise the first DNS server from GetDNSServer(0) is used.
    const QString server = m_dnsServer.isEmpty() ? GetDNSServer(0) : m_dnsServer;
    m_dns->SetAddr(server);
    int id = 0;
    switch (type) {
    case 1:
        id = m_dns->LookupMX(text);
        break;
    case 2:
        id = m_dns->LookupA(text);
        break;
    case 3:
        id = m_dns->LookupPTR(text);
        break;
    case 4:
        id = m_dns->LookupAny(text, 6);
        break;
    default:
        id = m_dns->LookupAny(text, 255);
        break;
    }
    // The reply arrives later in dnsRequestDone. These query types never set the DNS busy bit.
    addDnsLine(u"Request ID         : "_s + QString::number(id));
}

void TfrmLookup::dnsRequestDone(quint16 error)
{
    // dnsReplyLines turns the reply into text. toolFinished is emitted, but there is no busy bit
    // to clear.
    for (const QString& line : dnsReplyLines(*m_dns, error))
        addDnsLine(line);
    emit toolFinished(kDnsTab);
}

void TfrmLookup::webBtnGoClick()
{
    const QString query = webQuery->text();
    if (query.isEmpty())
        return;
    // The last checked button wins, and portal 0 is used when none is checked.
    int portal = 0;
    for (int i = 0; i < webRg.size(); ++i)
        if (webRg[i]->isChecked())
            portal = i;
    m_launcher.openUrl(webSearchUrl(searchPortals().at(portal).urlTemplate, query));
    emit minimizeProgram();
}

void TfrmLookup::btnNetspyGoClick()
{
    if (probe->running()) {
        probe->stop();
        return;
    }
    const QString address = cboNetspyAddr->currentText().trimmed();
    if (address.isEmpty())
        return;
    addHistory(cboNetspyAddr);
    memNetspy->clearLines();
    clearPanels();
    btnNetspyGo->setText(u"S&top"_s);
    btnNetspyGo->setEnabled(true);
    setBusy(kServerTab, true);
    probe->start(address);
}

void TfrmLookup::btnNBLgoClick()
{
    const QString text = cboNbLookup->currentText().trimmed();
    if (text.isEmpty() || m_nbJob)
        return;
    memNbLookup->clear();
    clearPanels();
    appendLine(memNbLookup, u"["_s + text + u']');
    appendLine(memNbLookup, u"Connecting ..."_s);
    appendLine(memNbLookup, u"Waiting for response..."_s);
    setBusy(kNbTab, true);
    // A copy, so the worker thread reads a snapshot and never the member the window may change.
    const NbtstatOptions options = m_nbOptions;
    m_nbJob = std::make_unique<Job>(
        u"NBLookup"_s,
        // A name is resolved by the query itself, within its time and cancel: one that does not
        // resolve is said to be not found, never asked as the all-ones address.
        [text, options](const CancelFlag& cancel) -> QString { return RunNbtstat(text, options, &cancel); },
        [this, text](const QString& result) {
            // Trailing CR and LF are dropped and CR LF becomes LF. For example, "name\r\n\r\n"
            // shows as "name", while an empty result shows "Operation timed out."
            QString body = result;
            while (body.endsWith(u'\n') || body.endsWith(u'\r'))
                body.chop(1);
            body.replace(u"\r\n"_s, u"\n"_s);
            memNbLookup->setPlainText(
                u"["_s + text + u"]\n"_s + (body.isEmpty() ? u"Operation timed out."_s : body));
            // As with the simple DNS job, the finished job is parked, not destroyed inside its own
            // callback. The button is then re-enabled by updateButtons.
            m_spentJob = std::move(m_nbJob);
            setBusy(kNbTab, false);
            updateButtons();
            emit toolFinished(kNbTab);
        });
    updateButtons();
}

void TfrmLookup::LoadOnlineTools()
{
    // The user's own list, else the one shipped with the program.
    QString problem;
    // A problem is reported, but the list still takes whatever was read, even when that is empty.
    m_onlineTools = readOnlineTools(onlineToolsFileToRead(m_onlineToolsFile), &problem);
    if (!problem.isEmpty())
        Problems::report(problem);
    olb->clear();
    // Rows in olb follow m_onlineTools one to one, which olbClick relies on.
    for (const OnlineTool& tool : m_onlineTools)
        olb->addItem(tool.name);
}

void TfrmLookup::olbClick(QListWidgetItem* item)
{
    const int row = olb->row(item);
    // Guards a row with no matching tool.
    if (row < 0 || row >= m_onlineTools.size())
        return;
    m_launcher.openUrl(onlineToolUrl(m_onlineTools[row]));
    emit minimizeProgram();
}

void TfrmLookup::EditOnlineToolsClick()
{
    // The user edits a list of their own: the shipped one is copied to the data folder first.
    const QString file = QFileInfo(m_onlineToolsFile).absoluteFilePath();
    // One message for both failures. It is also passed to openUrlFollowed as its own failure
    // callback.
    const auto cannot = [file](const QString& reason) {
        MsgBox::show(u"The online tools list "_s + file + u" could not be opened: "_s + reason, u"Quorvel"_s,
            MsgBox::kIconExclamation);
    };
    QString why;
    // The file is opened only once the user's own copy is in place.
    if (!provideOwnOnlineToolsFile(file, &why))
        cannot(why);
    else if (!m_launcher.openUrlFollowed(QUrl::fromLocalFile(file), this, cannot))
        cannot(u"no program on this machine opens it"_s);
}
