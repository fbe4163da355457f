// The main window's status area: its eight panels and their layout, the status text and the hint in
// panel 0, the send/receive lights and rates, the radar during a refresh, the server picture and the
// customisation window.
#include "ui/MainStatusArea.h"

#include <algorithm>
#include <array>
#include <limits>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolTip>

#include "controls/smallcontrols/AdvStatusBar.h"
#include "controls/smallcontrols/LED.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "framework/AppHint.h"
#include "framework/Clock.h"
#include "framework/widgets/DesignScale.h"
#include "stats/StatsPages.h"
#include "stats/forms/unStats.h"
#include "ui/logic/LightsTimer.h"
#include "ui/unStatBarCust.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBlanks = u"       "_s;
constexpr int kRadarSize = 13;

// The radar's ten frames: a round scope whose beam turns a tenth of a circle per frame.
const QPixmap& radarPicture(int frame)
{
    static std::array<QPixmap, 10> frames;
    QPixmap& pm = frames[size_t(std::clamp(frame, 1, 10) - 1)];
    if (pm.isNull()) {
        pm = QPixmap(kRadarSize, kRadarSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0.5, 0.5, kRadarSize - 1, kRadarSize - 1);
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(0, 40, 0));
        p.drawEllipse(r);
        const QPointF c = r.center();
        const int start = 90 * 16 - (frame - 1) * 36 * 16;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 220, 60, 150));
        p.drawPie(r, start, -36 * 16);
        p.setPen(QPen(QColor(120, 255, 120), 1));
        p.drawPoint(c);
    }
    return pm;
}

// The status server's pictures: a small lamp, grey while it is off (2), green while it runs (3),
// yellow while a request arrives (5), blue once it is recorded (6), orange while the page goes
// out (7); -1 none.
QPixmap serverPictureOf(int image)
{
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QColor fill;
    switch (image) {
    case 2:
        fill = QColor(170, 170, 170);
        break;
    case 3:
        fill = QColor(40, 190, 60);
        break;
    case 5:
        fill = QColor(235, 200, 40);
        break;
    case 6:
        fill = QColor(60, 120, 220);
        break;
    case 7:
        fill = QColor(240, 130, 30);
        break;
    default:
        return pm;
    }
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 8), 2, 2);
    p.setPen(image == 2 ? QColor(230, 230, 230) : fill.lighter(170));
    p.drawLine(QPointF(3.5, 5.5), QPointF(9.5, 5.5));
    p.drawLine(QPointF(3.5, 7.5), QPointF(9.5, 7.5));
    return pm;
}

} // namespace

TMainStatusArea::TMainStatusArea(QMainWindow& window, const ConnectionTable& table, const RunState& run,
    StatusAreaHost& host, SettingsStore& store)
    : QObject(&window)
    , m_window(window)
    , m_table(table)
    , m_run(run)
    , m_host(host)
    , m_store(store)
{
    setObjectName(u"statusArea"_s);
    // The panels live in our own bar; the window's status-bar slot only holds it at the bottom.
    auto* holder = new QStatusBar(&window);
    holder->setSizeGripEnabled(false);
    holder->setContentsMargins(0, 0, 0, 0);
    window.setStatusBar(holder);
    stat = new TAdvStatusBar(holder);
    stat->setObjectName(u"stat"_s);
    holder->addPermanentWidget(stat, 1);
    for (int i = 0; i < kPanelCount; ++i)
        stat->addPanel({});
    stat->setPanelText(StatusPanels::kMain, kBlanks + u"Starting..."_s);

    panLights = new QWidget(stat);
    panLights->setObjectName(u"panLights"_s);
    panLights->setFixedSize(28, TLED::kHeight);
    ledRcvd = new TLED(panLights);
    ledRcvd->setObjectName(u"ledRcvd"_s);
    ledRcvd->setColor(lcGreen);
    ledRcvd->move(1, 0);
    ledSent = new TLED(panLights);
    ledSent->setObjectName(u"ledSent"_s);
    ledSent->setColor(lcRed);
    ledSent->move(15, 0);
    connect(ledRcvd, &TLED::OnDblClick, this, &TMainStatusArea::netStatsRequested);
    connect(ledSent, &TLED::OnDblClick, this, &TMainStatusArea::netStatsRequested);
    panLights->hide();

    imgServer = new QLabel(stat);
    imgServer->setObjectName(u"imgServer"_s);
    imgServer->setFixedSize(13, 13);
    imgServer->setPixmap(serverPictureOf(2));
    imgServer->hide();

    imgRadar = new QLabel(stat);
    imgRadar->setObjectName(u"imgRadar"_s);
    imgRadar->setFixedSize(kRadarSize, kRadarSize);
    imgRadar->move(StatusPanels::kRadarPos);
    imgRadar->setPixmap(radarPicture(1));

    // The lights' counters are read on a thread of their own, which wakes this one only when there
    // is something to show.
    lightsTimer = new LightsTimer(this);
    lightsTimer->setObjectName(u"lightsTimer"_s);
    lightsTimer->setInterval(500);
    connect(lightsTimer, &LightsTimer::timeout, this, [this](int sinceLastReadingMs) {
        // The timer's first reading: what was kept before may be long ago.
        if (sinceLastReadingMs == 0)
            m_sampled = false;
        // Else the counters stood still until its reading before (it raises nothing while they
        // do): the rate spans the time between its last two readings.
        lightsTick(sinceLastReadingMs);
    });

    // The radar turns from the window's creation and again from the start of each refresh, until
    // the first full turn after the refresh ended.
    radarTimer = new QTimer(this);
    radarTimer->setObjectName(u"radarTimer"_s);
    radarTimer->setInterval(m_radar.interval);
    connect(radarTimer, &QTimer::timeout, this, [this] { radarTimerTimer(); });
    radarTimer->start();

    frmStatCust = new TfrmStatCust(&window);
    frmStatCust->flagsSource = [this] { return m_panelFlags; };
    frmStatCust->OnOK = [this](const StatusPanels::Flags& flags) {
        StatusPanels::Flags kept = flags;
        kept[StatusPanels::kMain] = m_panelFlags[StatusPanels::kMain]; // not the user's to switch off
        m_panelFlags = kept;
        SavePanelSettings();
        LayoutStatusPanels();
    };

    connect(
        AppHint::instance(), &AppHint::hintChanged, this, [this](const QString& hint) { showHint(hint); });
    window.installEventFilter(this);
    stat->installEventFilter(this);
    panLights->installEventFilter(this);
    imgServer->installEventFilter(this);
    LayoutStatusPanels();
}

TMainStatusArea::~TMainStatusArea()
{
    // The customisation window reads and sets this object's flags: it goes with it.
    delete frmStatCust;
}

void TMainStatusArea::showHint(const QString& hint)
{
    // The hint of what is under the pointer shows in panel 0; an empty hint brings the rest text back.
    if (hint.isEmpty())
        SetStatusText(m_table.StatusBaseText() + (m_host.refreshPaused() ? u" (Paused)"_s : QString()));
    else
        SetStatusText(hint);
}

bool TMainStatusArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::StatusTip) {
            showHint(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
    } else if (watched == stat) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::MouseButtonRelease:
            LayoutStatusPanels();
            break;
        case QEvent::MouseButtonDblClick:
            showStatCustAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (!stat->panelRect(StatusPanels::kMain).contains(help->pos()))
                break;
            if (statusTextCut())
                QToolTip::showText(help->globalPos(), panelText(StatusPanels::kMain).trimmed(), stat);
            else
                QToolTip::hideText();
            return true;
        }
        default:
            break;
        }
    } else if (watched == panLights && event->type() == QEvent::MouseButtonDblClick) {
        emit netStatsRequested();
        return true;
    } else if (watched == imgServer && event->type() == QEvent::MouseButtonDblClick) {
        // The picture's own: not passed on to the bar, whose double-click customises it.
        emit serverPictureDoubleClicked();
        return true;
    }
    return false;
}

QString TMainStatusArea::panelText(int index) const
{
    if (!stat || index < 0 || index >= stat->panelCount())
        return {};
    return stat->panel(index).text;
}

void TMainStatusArea::setPanelText(int index, const QString& text)
{
    if (!stat || index < 0 || index >= stat->panelCount())
        return;
    stat->setPanelText(index, text);
}

void TMainStatusArea::SetStatusText(const QString& text)
{
    setPanelText(StatusPanels::kMain, kBlanks + text);
}

bool TMainStatusArea::statusTextCut() const
{
    // A bar not on screen (before the first showing, in the tray) shows nothing, so cuts nothing.
    if (!stat || !stat->isVisible())
        return false;
    // The panel draws its text 2 pixels inside its rectangle on each side.
    return stat->fontMetrics().horizontalAdvance(panelText(StatusPanels::kMain))
        > stat->panelRect(StatusPanels::kMain).width() - 4;
}

void TMainStatusArea::LoadPanelSettings()
{
    m_panelFlags = StatusPanels::LoadPanelSettings(m_store);
}

bool TMainStatusArea::SavePanelSettings()
{
    return StatusPanels::SavePanelSettings(m_store, m_panelFlags);
}

void TMainStatusArea::repaintNow()
{
    stat->repaint();
}

void TMainStatusArea::LayoutStatusPanels()
{
    if (m_run.ShuttingDown || !stat)
        return;
    panLights->hide();
    const QFontMetrics metrics = stat->fontMetrics();
    const StatusPanels::Layout l = StatusPanels::layout(
        m_panelFlags, stat->width(), [&](int panel) { return metrics.horizontalAdvance(panelText(panel)); },
        stat->panel(StatusPanels::kMain).width, DesignScale::factor(stat->font()));
    for (int i = 0; i < kPanelCount; ++i)
        stat->setPanelWidth(i, l.widths[size_t(i)]);
    const QRect lights = stat->panelRect(StatusPanels::kLights);
    const int top = lights.isValid() ? lights.top() + (lights.height() - panLights->height()) / 2 : 3;
    panLights->move(l.lightsLeft, top);
    panLights->setVisible(l.lightsVisible);
    imgServer->move(l.serverLeft, top);
    imgServer->setVisible(l.serverVisible);
    imgRadar->move(StatusPanels::kRadarPos);
    if (!l.lightsTimerOn)
        lightsTimer->stop();
    else if (!lightsTimer->isActive())
        lightsTimer->start();
}

void TMainStatusArea::setStatsWindow(TfrmStats* stats)
{
    if (m_stats)
        disconnect(m_stats.data(), nullptr, this, nullptr);
    m_stats = stats;
    if (!stats) {
        lightsTimer->setCounters(QString(), QString());
        return;
    }
    keepSample();
    // The timer reads the window's files, for the interface it shows.
    lightsTimer->setCounters(stats->counterSource().procRoot(), stats->adapter());
    connect(stats, &TfrmStats::adapterNameChanged, this,
        [this](const QString& name) { lightsTimer->setCounters(m_stats->counterSource().procRoot(), name); });
    // Another interface's counters are no change of traffic: start counting from them.
    connect(stats, &TfrmStats::adapterChanged, this, [this] { keepSample(); });
    connect(stats, &TfrmStats::icmpStatusChanged, this, [this](const QString& text) {
        setPanelText(StatusPanels::kPing, text);
        LayoutStatusPanels();
    });
    if (!stats->icmpStatusText().isEmpty())
        setPanelText(StatusPanels::kPing, stats->icmpStatusText());
}

TfrmStats* TMainStatusArea::statsWindow() const
{
    return m_stats;
}

void TMainStatusArea::stopLights()
{
    lightsTimer->stop();
}

void TMainStatusArea::startLights()
{
    if (!lightsShown())
        lightsTimer->stop();
    else if (!lightsTimer->isActive())
        lightsTimer->start();
}

void TMainStatusArea::setLightsInterval(int ms)
{
    lightsTimer->setInterval(ms);
}

TMainStatusArea::Lights TMainStatusArea::lights() const
{
    return { ledSent->lit(), ledSent->toolTip(), ledRcvd->lit(), ledRcvd->toolTip() };
}

void TMainStatusArea::keepSample()
{
    // The window's counters are a sample only when it read them for its current interface.
    m_sampled = m_stats && m_stats->hasByteCounters();
    m_keptSent = m_sampled ? m_stats->BytesSent() : 0;
    m_keptReceived = m_sampled ? m_stats->BytesReceived() : 0;
    m_sampleTick = Clock::tickCount();
}

void TMainStatusArea::lightsTimerTimer()
{
    lightsTick(-1);
}

void TMainStatusArea::lightsTick(int spanMs)
{
    bool sentMoved = false;
    bool receivedMoved = false;
    if (m_stats && m_stats->readByteCounters()) {
        const quint64 sent = m_stats->BytesSent();
        const quint64 received = m_stats->BytesReceived();
        const qint64 now = Clock::tickCount();
        // A rate is the change between two readings over the time between them (a tick held up by
        // a long refresh spans more than one interval); a first reading only starts the count.
        if (m_sampled) {
            sentMoved = sent != m_keptSent;
            receivedMoved = received != m_keptReceived;
            const qint64 span = spanMs >= 0 ? spanMs : now - m_sampleTick;
            if (span > 0)
                setPanelText(StatusPanels::kRates,
                    StatusPanels::ratesPanelText(StatusPanels::counterDelta(m_keptReceived, received),
                        StatusPanels::counterDelta(m_keptSent, sent),
                        int(std::min<qint64>(span, std::numeric_limits<int>::max()))));
        }
        m_keptSent = sent;
        m_keptReceived = received;
        m_sampleTick = now;
        m_sampled = true;
    } else {
        // Nothing could be read: nothing is seen moving, and the next reading starts the count anew
        // (the counters may have moved by any amount meanwhile).
        if (m_sampled)
            setPanelText(StatusPanels::kRates, StatusPanels::ratesPanelText(0, 0, lightsTimer->interval()));
        m_sampled = false;
    }
    ledSent->setLit(sentMoved);
    ledRcvd->setLit(receivedMoved);
    // The hints are written again only when their counts changed (most ticks find none).
    if (m_hintSent != m_keptSent || ledSent->toolTip().isEmpty()) {
        m_hintSent = m_keptSent;
        ledSent->setToolTip(StatsPages::FormatCount(m_keptSent) + u" bytes Sent"_s);
    }
    if (m_hintReceived != m_keptReceived || ledRcvd->toolTip().isEmpty()) {
        m_hintReceived = m_keptReceived;
        ledRcvd->setToolTip(StatsPages::FormatCount(m_keptReceived) + u" bytes Received"_s);
    }
    emit lightsChanged();
}

void TMainStatusArea::refreshStarted()
{
    m_refreshEnded = false;
    if (!radarTimer->isActive())
        radarTimer->start(m_radar.interval);
}

void TMainStatusArea::refreshEnded()
{
    m_refreshEnded = true;
    LayoutStatusPanels();
}

void TMainStatusArea::radarTimerTimer()
{
    if (m_host.inTray())
        return;
    const auto random = m_radarRandom
        ? m_radarRandom
        : std::function<int(int)>([](int n) { return int(QRandomGenerator::global()->bounded(n)); });
    const int frame = StatusPanels::radarStep(m_radar, m_refreshEnded, random);
    if (frame == 0) {
        radarTimer->stop();
        radarTimer->setInterval(m_radar.interval);
        return;
    }
    m_radarFrame = frame;
    imgRadar->setPixmap(radarPicture(frame));
    if (radarTimer->interval() != m_radar.interval)
        radarTimer->setInterval(m_radar.interval);
}

void TMainStatusArea::setServerRunning(bool running)
{
    setServerPicture(running ? 3 : 2);
    LayoutStatusPanels();
}

void TMainStatusArea::setServerPicture(int image)
{
    if (image == m_serverPicture)
        return;
    m_serverPicture = image;
    imgServer->setPixmap(serverPictureOf(image));
    imgServer->setProperty("running", image >= 3);
}

void TMainStatusArea::repaintServerPicture()
{
    imgServer->repaint();
}

void TMainStatusArea::setServerHint(const QString& hint)
{
    imgServer->setToolTip(hint);
}

void TMainStatusArea::showStatCustAt(QPoint globalCursor)
{
    QScreen* screen = QApplication::screenAt(globalCursor);
    if (!screen)
        screen = m_window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    frmStatCust->move(StatusPanels::customiseWindowPos(globalCursor, frmStatCust->size(), area));
    frmStatCust->show();
    frmStatCust->raise();
    frmStatCust->activateWindow();
}
