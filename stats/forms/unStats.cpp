/*
 * Builds and runs the Network Statistics window: five tab pages, each with a grid of number, label
 * and value columns, plus an adapter box and byte-counter labels on the interface page.
 * Construction fills the adapter box, writes the labels, reads every page once and starts the
 * refresh timer. Each tick, tab switch or showing reads only what the shown page and the ICMP page
 * need, in one StatsPages::read into m_snapshot. applyPage then writes only the changed value
 * cells, through StatsFlash when flashing is allowed. refreshPages also updates the byte counters
 * and the ICMP status text and emits the signals the main window listens to.
 */
#include "stats/forms/unStats.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/smallcontrols/Clrgrid.h"
#include "toolkit/simpletimer/SimpleTimer.h"
#include "framework/Clock.h"
#include "framework/DateTimeText.h"
#include "framework/widgets/DesignScale.h"

using namespace Qt::StringLiterals;
using StatsPages::Page;

namespace {

// The column widths are in design pixels and are scaled with the grid's font.
constexpr int kNumberWidth = 24;
constexpr int kLabelWidth = 190;
constexpr int kDefaultInterval = 5000;
// Tested against an interface's flags to mark it as up in the adapter candidates.
constexpr unsigned kIffUp = 0x1;

// The adapter box reads the interfaces again each time it opens: they come and go (VPN, USB).
class AdapterBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onOpen;

    // The list is read again before the popup opens, so the user sees the interfaces present now.
    void showPopup() override
    {
        if (onOpen)
            onOpen();
        QComboBox::showPopup();
    }
};

const char* gridName(Page page)
{
    static const char* names[] = { "intGrid", "ipGrid", "icmpGrid", "tcpGrid", "udpGrid" };
    // Indexed by Page, so the order of the names must follow the Page values.
    return names[page];
}

} // namespace

// A null source is replaced by a default NetStats::Source, so m_source is never null afterwards.
TfrmStats::TfrmStats(std::shared_ptr<const NetStats::Source> source, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_source(source ? std::move(source) : std::make_shared<const NetStats::Source>())
    , newstatTimer(
          std::make_unique<TSimpleTimer>(kDefaultInterval, [this](TSimpleTimer*) { newstatTimerTimer(); }))
{
    setObjectName(u"frmStats"_s);
    setWindowTitle(u"Network Statistics"_s);
    buildUi();
    // Rows become 19 pixels high above 100 logical DPI.
    if (logicalDpiY() > 100)
        for (TColorStringGrid* g : m_grids)
            g->setDefaultRowHeight(19);
    // The box is filled before the first reading, so adapter() already names an interface when the
    // interface page is read.
    DetectAdapters();
    writeLabels();
    UpdateAllStats();
    newstatTimer->setEnabled(true);
}

TfrmStats::~TfrmStats()
{
    newstatTimer->setEnabled(false);
    m_flash.finish();
}

void TfrmStats::buildUi()
{
    resize(DesignScale::scaled(QSize(480, 560)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    pc = new QTabWidget(this);
    pc->setObjectName(u"pc"_s);
    layout->addWidget(pc);
    stat = new QStatusBar(this);
    m_statusLabel = new QLabel(stat);
    stat->addWidget(m_statusLabel, 1);
    layout->addWidget(stat);

    for (int p = 0; p < StatsPages::kPageCount; ++p) {
        const auto page = Page(p);
        auto* tab = new QWidget(pc);
        auto* tabLayout = new QVBoxLayout(tab);
        if (page == StatsPages::kInterfacePage) {
            auto* box = new AdapterBox(tab);
            box->onOpen = [this] { DetectAdapters(); };
            cboNic = box;
            cboNic->setObjectName(u"cboNic"_s);
            lblAdapName = new QLabel(tab);
            lblBR = new QLabel(tab);
            lblBS = new QLabel(tab);
            tabLayout->addWidget(cboNic);
            tabLayout->addWidget(lblAdapName);
            tabLayout->addWidget(lblBR);
            tabLayout->addWidget(lblBS);
            // m_adapter follows every index change, including those made while DetectAdapters
            // refills the box, but cboNicChange runs only for changes outside detection.
            connect(cboNic, &QComboBox::currentIndexChanged, this, [this] {
                // Kept as text: the lights read it at every tick.
                const QString name = cboNic->currentText();
                if (name != m_adapter) {
                    m_adapter = name;
                    emit adapterNameChanged(name);
                }
                if (!m_detecting)
                    cboNicChange();
            });
        }
        auto* g = new TColorStringGrid(tab);
        g->setObjectName(QString::fromLatin1(gridName(page)));
        // Column 0 holds the row number, column 1 the label and column 2 the value; the first
        // column and the heading row are fixed.
        g->setColCount(3);
        g->setRowCount(StatsPages::rowCount(page));
        g->setFixedCols(1);
        g->setFixedRows(1);
        g->horizontalHeader()->setMinimumSectionSize(
            1); // the style's minimum is wider than the number column
        // The design widths, grown with the font so the labels fit.
        const double scale = DesignScale::factor(g->font());
        g->setColumnWidth(0, DesignScale::scaled(kNumberWidth, scale));
        g->setColumnWidth(1, DesignScale::scaled(kLabelWidth, scale));
        // The value column takes the rest of the grid's width, whether a scroll bar is shown or not.
        g->horizontalHeader()->setStretchLastSection(true);
        m_grids[page] = g;
        tabLayout->addWidget(g, 1);
        pc->addTab(tab, StatsPages::caption(page));
    }
    // A page brought to the front shows fresh counters at once, not those of its last showing.
    connect(pc, &QTabWidget::currentChanged, this, [this] {
        // A hidden window does not read on a tab change; showEvent reads when it is shown.
        if (isVisible())
            refreshShownPage(false);
    });
}

void TfrmStats::writeLabels()
{
    for (int p = 0; p < StatsPages::kPageCount; ++p) {
        TColorStringGrid* g = m_grids[p];
        g->setCells(0, 0, StatsPages::headingNumber());
        g->setCells(1, 0, StatsPages::headingLabel());
        g->setCells(2, 0, StatsPages::headingValue());
        // Row 0 holds the headings written just above, so the labels start at row 1.
        for (int row = 1; row < g->rowCount(); ++row) {
            g->setCells(0, row, QString::number(row));
            g->setCells(1, row, StatsPages::shownLabel(Page(p), row));
        }
    }
    layoutColumns();
}

QString TfrmStats::adapter() const
{
    return m_adapter;
}

void TfrmStats::DetectAdapters()
{
    std::vector<NetStats::InterfaceCounters> interfaces;
    // A nonzero result means the interfaces could not be read, and the box keeps its current
    // entries.
    if (m_source->readInterfaces(interfaces) != 0)
        return;
    std::vector<StatsPages::AdapterCandidate> candidates;
    candidates.reserve(interfaces.size());
    for (const auto& i : interfaces) {
        const NetStats::InterfaceInfo kind = m_source->readInterfaceKind(i.name);
        // An interface counts as up only when its flags were read and include kIffUp.
        candidates.push_back({ i.name, kind.type, kind.flags && (*kind.flags & kIffUp) });
    }
    const QString previous = cboNic->currentText();
    int chosen = -1;
    for (int i = 0; i < int(candidates.size()); ++i)
        if (!previous.isEmpty() && candidates[i].name == previous)
            chosen = i;
    // When the previous choice is gone, or nothing was chosen yet, StatsPages::chooseAdapter picks
    // an interface, given the default-route interface.
    if (chosen < 0)
        chosen = StatsPages::chooseAdapter(candidates, m_source->defaultRouteInterface());
    // The flag makes the index-change handler skip cboNicChange while the box is cleared and
    // refilled.
    m_detecting = true;
    cboNic->clear();
    for (const auto& c : candidates)
        cboNic->addItem(c.name);
    cboNic->setCurrentIndex(chosen);
    m_detecting = false;
    // For example, if "wlan0" was chosen and has vanished, the counters switch to the new choice
    // here; on the first fill previous is empty, so nothing is switched.
    if (!previous.isEmpty() && cboNic->currentText() != previous)
        cboNicChange(); // the chosen interface went away
}

void TfrmStats::cboNicChange()
{
    const bool running = newstatTimer->enabled();
    // The refresh timer is paused while the interface page is reread, then restored to its earlier
    // state.
    newstatTimer->setEnabled(false);
    // With m_bytesRead false, setByteCounters writes the labels even if the new interface's
    // numbers equal the stored ones.
    m_bytesRead = false; // the counters kept are another interface's
    UpdateInterfaceStats();
    newstatTimer->setEnabled(running);
    if (isVisible())
        pc->setFocus();
    emit adapterChanged(adapter());
}

void TfrmStats::UpdateAllStats()
{
    // In the order interface, ICMP, IP, TCP, UDP.
    refreshPages({ StatsPages::kInterfacePage, StatsPages::kIcmpPage, StatsPages::kIpPage,
        StatsPages::kTcpPage, StatsPages::kUdpPage });
}

void TfrmStats::UpdateInterfaceStats()
{
    refreshPages({ StatsPages::kInterfacePage });
}
void TfrmStats::UpdateIPStats()
{
    refreshPages({ StatsPages::kIpPage });
}
void TfrmStats::UpdateICMPStats()
{
    refreshPages({ StatsPages::kIcmpPage });
}
void TfrmStats::UpdateTCPStats()
{
    refreshPages({ StatsPages::kTcpPage });
}
void TfrmStats::UpdateUDPStats()
{
    refreshPages({ StatsPages::kUdpPage });
}

void TfrmStats::newstatTimerTimer()
{
    refreshShownPage(true);
}

void TfrmStats::refreshShownPage(bool flashing)
{
    const auto active = Page(pc->currentIndex());
    // The ICMP page is always read because the ICMP status text comes from the same reading. If
    // the TCP page is shown, the pages are ICMP and TCP; if the ICMP page is shown, ICMP is read
    // once. The range check leaves out an index of -1.
    std::vector<Page> pages { StatsPages::kIcmpPage };
    if (active != StatsPages::kIcmpPage && active >= 0 && active < StatsPages::kPageCount)
        pages.push_back(active);
    refreshPages(pages, flashing);
    m_statusLabel->setText(u"Last update: "_s + DateTimeText::dateTime(Clock::now()));
}

void TfrmStats::refreshPages(const std::vector<Page>& pages, bool flashing)
{
    int needs = 0;
    // The needs of the pages are OR-ed together, so one read serves them all.
    for (const Page page : pages)
        needs |= StatsPages::needsOf(page);
    const QString name = adapter();
    StatsPages::read(*m_source, needs, name, m_snapshot);
    // A new batch of changes first completes the cells still waiting to flash.
    m_flash.finish();
    for (const Page page : pages)
        applyPage(page, m_snapshot, flashing);
    // The byte counters are taken from this reading only when interfaces were read and the chosen
    // interface has both its sent and received counts.
    if (needs & StatsPages::kNeedInterfaces) {
        if (const auto* counters = m_snapshot.interfacesRead ? m_snapshot.counters(name) : nullptr;
            counters && counters->txBytes && counters->rxBytes)
            setByteCounters(*counters->txBytes, *counters->rxBytes);
    }
    if (m_snapshot.protocolsRead) {
        const QString text = StatsPages::icmpStatusText(m_snapshot);
        // The signal fires only when the text differs from the last one.
        if (text != m_icmpStatus) {
            m_icmpStatus = text;
            emit icmpStatusChanged(text);
        }
    }
    emit statsRefreshed();
}

StatsPages::Snapshot TfrmStats::readConnectionCounters() const
{
    StatsPages::Snapshot snapshot;
    // This uses its own snapshot with no adapter name, so m_snapshot and the grids are left
    // untouched.
    StatsPages::read(*m_source, StatsPages::kNeedProtocols | StatsPages::kNeedSockets, QString(), snapshot);
    return snapshot;
}

void TfrmStats::applyPage(Page page, const StatsPages::Snapshot& snapshot, bool mayFlash)
{
    QStringList values;
    if (!StatsPages::values(page, snapshot, adapter(), values))
        return; // the reading failed: the grid keeps what it shows
    if (page == StatsPages::kInterfacePage)
        lblAdapName->setText(values[1]);
    TColorStringGrid* g = m_grids[page];
    // Cells flash once the grid was filled, while the window (and so the grid) can be seen.
    const bool flashing
        = mayFlash && m_flashStats && g->isVisible() && !g->Cells(2, StatsPages::checkRow(page)).isEmpty();
    for (int row = 1; row < values.size(); ++row)
        setCell(page, row, values[row], flashing);
}

void TfrmStats::setCell(Page page, int row, const QString& text, bool flashing)
{
    TColorStringGrid* g = m_grids[page];
    // An unchanged cell is neither rewritten nor flashed.
    if (g->Cells(2, row) == text)
        return;
    if (flashing)
        m_flash.queue(g, row, text);
    else
        g->setCells(2, row, text);
}

bool TfrmStats::readByteCounters()
{
    const auto counters = m_source->readByteCounters(adapter());
    if (!counters)
        return false;
    setByteCounters(counters->sent, counters->received);
    return true;
}

void TfrmStats::setByteCounters(quint64 sent, quint64 received)
{
    // The lights read the counters several times a second: unchanged ones are not written again.
    const bool same = sent == m_bytesSent && received == m_bytesReceived;
    // Trace: after an interface switch, m_bytesRead is false, so the labels are written even for
    // equal numbers, but no signal follows. Later equal readings return here at once. Different
    // numbers are stored, and countersChanged is emitted.
    if (m_bytesRead && same)
        return;
    m_bytesRead = true;
    lblBR->setText(u"Bytes Received: "_s + StatsPages::FormatCount(received));
    lblBS->setText(u"Bytes Sent: "_s + StatsPages::FormatCount(sent));
    if (same)
        return;
    m_bytesSent = sent;
    m_bytesReceived = received;
    emit countersChanged(sent, received);
}

void TfrmStats::setFlashStats(bool on)
{
    m_flashStats = on;
    if (!on)
        m_flash.finish();
}

int TfrmStats::updateInterval() const
{
    return newstatTimer->interval();
}

void TfrmStats::setUpdateInterval(int ms)
{
    // Zero or a negative interval falls back to 5000 ms.
    newstatTimer->setInterval(ms > 0 ? ms : kDefaultInterval);
}

QString TfrmStats::statusText() const
{
    return m_statusLabel->text();
}
QString TfrmStats::adapterNameText() const
{
    return lblAdapName->text();
}
QString TfrmStats::bytesReceivedText() const
{
    return lblBR->text();
}
QString TfrmStats::bytesSentText() const
{
    return lblBS->text();
}

void TfrmStats::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // close() ends in closeEvent, which only hides the window.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmStats::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What the window shows first is read now, under a "Last update" of now: the page was last
    // read at start-up or when the window was last open. Not flashed: it is all new to the eye.
    refreshShownPage(false);
}

void TfrmStats::closeEvent(QCloseEvent* event)
{
    // The window lives as long as the program: closing only hides it.
    m_flash.finish();
    hide();
    // Ignoring the event keeps the window alive for its next showing.
    event->ignore();
}

void TfrmStats::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void TfrmStats::layoutColumns()
{
    // The box takes the window's width minus 90 scaled pixels, and never less than 40.
    cboNic->setFixedWidth(std::max(40, width() - DesignScale::scaled(90)));
}
