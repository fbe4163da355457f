// The view bar: its parts, the event queue, the row it steps through, the row menu's copy commands,
// the lights and the timers. The QRV menu is in unViewBarMenus.cpp.
#include "ui/unViewBar.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include "controls/extended/ExClock.h"
#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "controls/smallcontrols/LED.h"
#include "core/Columns.h"
#include "core/Settings.h"
#include "framework/widgets/ColorsQt.h"

using namespace Qt::StringLiterals;

namespace {

// The event panel's colour and the pause button's colour while it is down.
constexpr TColor kMessageColor = 13558760;
constexpr TColor kPauseDownColor = 15780518;

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(Tvb::kHeight - 2);
    return b;
}

void setButtonColor(QToolButton* b, TColor color)
{
    QPalette p = b->palette();
    const QColor c = ColorsQt::toQColor(color, QApplication::palette());
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    b->setPalette(p);
    b->setAutoFillBackground(color != clBtnFace);
}

} // namespace

Tvb::Tvb(DesktopShell& shell, ViewBarHost& host)
    : TAppBar(shell)
    , m_host(host)
    , m_settings(host.settingsStore())
{
    setObjectName(u"vb"_s);
    setWindowTitle(u"viewbar"_s);
    SetSlideTime(200);
    SetFlags(abfAllowTop | abfAllowBottom);
    // The bar reserves what it shows: its docked height is its own 26 pixels.
    SetHorzDockSize(kHeight);
    const QScreen* s = screen();
    resize(s ? s->geometry().width() : 800, kHeight);
    buildParts();
    buildMenus();
}

Tvb::~Tvb()
{
    // The menu goes with the window's children, after its pictures.
    vbMenu->SetImages(nullptr);
}

void Tvb::buildParts()
{
    // The bar is as high as it is docked: its parts fit into it, whatever they would like.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // The QRV button and its menu.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(u"Panel2"_s);
    auto* panelLayout = new QHBoxLayout(Panel2);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    qrvbut = makeButton(Panel2, u"qrvbut"_s, u"QRV"_s, u"Click for Viewbar Menu"_s);
    panelLayout->addWidget(qrvbut);
    connect(qrvbut, &QToolButton::clicked, this, [this] { qrvbutClick(); });
    layout->addWidget(Panel2);

    // The one-row list, with the event panel laid over it while an event shows.
    auto* holder = new QWidget(this);
    holder->setObjectName(u"lvHolder"_s);
    holder->setMinimumSize(0, 0);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* stack = new QStackedLayout(holder);
    stack->setStackingMode(QStackedLayout::StackAll);
    lv = new TAdvListView(holder);
    lv->setObjectName(u"lv"_s);
    // Host and process names come from outside: plain text only.
    lv->SetCellMarkup(false);
    lv->SetReadOnly(true);
    lv->SetRowSelect(true);
    lv->SetShowColumnHeaders(false);
    lv->SetItemHeight(18);
    lv->SetHeaderHeight(13);
    lv->SetBorderStyle(false);
    lv->setFrameShape(QFrame::NoFrame);
    lv->setMinimumSize(0, 0);
    for (int n = 0; n < kColumnCount; ++n)
        lv->AddColumn(QString::fromUtf16(ColumnInfoOf(n).caption), ColumnInfoOf(n).defaultWidth);
    connect(lv, &TAdvListView::OnDblClick, this, &Tvb::lvDblClick);
    connect(lv, &TAdvListView::OnClick, this, &Tvb::hideScrollBars);
    connect(lv, &TAdvListView::OnChange, this, &Tvb::hideScrollBars);
    hideScrollBars();
    lblMessage = new QLabel(holder);
    lblMessage->setObjectName(u"lblMessage"_s);
    lblMessage->setTextFormat(Qt::PlainText); // event texts carry host names
    lblMessage->setAutoFillBackground(true);
    QPalette messagePalette = lblMessage->palette();
    messagePalette.setColor(QPalette::Window, ColorsQt::toQColor(kMessageColor));
    messagePalette.setColor(QPalette::WindowText, Qt::black);
    lblMessage->setPalette(messagePalette);
    lblMessage->setIndent(4);
    lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stack->addWidget(lv);
    stack->addWidget(lblMessage);
    stack->setCurrentWidget(lv);
    lblMessage->hide();
    layout->addWidget(holder, 1);

    // Previous, next, refresh, pause.
    butPan = new QWidget(this);
    butPan->setObjectName(u"butPan"_s);
    auto* buttons = new QHBoxLayout(butPan);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(0);
    tbUP = makeButton(butPan, u"tbUP"_s, QString(), u"Previous connection"_s);
    tbUP->setArrowType(Qt::UpArrow);
    tbDown = makeButton(butPan, u"tbDown"_s, QString(), u"Next connection"_s);
    tbDown->setArrowType(Qt::DownArrow);
    tbRefresh = makeButton(butPan, u"tbRefresh"_s, u"Refresh"_s, u"Refresh Connections"_s);
    tbPause = makeButton(butPan, u"tbPause"_s, u"ll"_s, u"Pause AutoScroll"_s);
    tbPause->setCheckable(true);
    for (QToolButton* b : { tbUP, tbDown, tbRefresh, tbPause }) {
        buttons->addWidget(b);
        b->installEventFilter(this);
    }
    connect(tbUP, &QToolButton::clicked, this, [this] { tbUPClick(); });
    connect(tbDown, &QToolButton::clicked, this, [this] { tbDownClick(); });
    connect(tbRefresh, &QToolButton::clicked, this, [this] { tbRefreshClick(); });
    connect(tbPause, &QToolButton::toggled, this, [this](bool down) { tbPauseClick(down); });
    layout->addWidget(butPan);

    // The lights.
    ledPan = new QWidget(this);
    ledPan->setObjectName(u"ledPan"_s);
    ledPan->setFixedWidth(kLightsWidth);
    auto* leds = new QHBoxLayout(ledPan);
    leds->setContentsMargins(2, 0, 2, 0);
    leds->setSpacing(3);
    ledSent = new TLED(ledPan);
    ledSent->setObjectName(u"ledSent"_s);
    ledSent->setColor(lcGreen);
    ledRcvd = new TLED(ledPan);
    ledRcvd->setObjectName(u"ledRcvd"_s);
    ledRcvd->setColor(lcRed);
    leds->addWidget(ledSent);
    leds->addWidget(ledRcvd);
    layout->addWidget(ledPan);

    // The clock, right-aligned.
    clock1 = new TExClock(this);
    clock1->setObjectName(u"clock1"_s);
    clock1->SetTwelveHour(true);
    clock1->SetLeadingZero(false);
    clock1->SetBevelOuter(bvNone);
    clock1->SetBevelInner(bvNone);
    const QFontMetrics fm(clock1->font());
    clock1->setFixedWidth(fm.horizontalAdvance(u"88:88:88 "_s + QLocale().pmText()) + 12);
    layout->addWidget(clock1);

    // The timers: the scroll (off until the settings run it) and the top timer.
    scrollconn = new QTimer(this);
    scrollconn->setObjectName(u"scrollconn"_s);
    scrollconn->setInterval(7000);
    connect(scrollconn, &QTimer::timeout, this, [this] { scrollconnTimer(); });
    topTimer = new QTimer(this);
    topTimer->setObjectName(u"topTimer"_s);
    topTimer->setInterval(10000);
    connect(topTimer, &QTimer::timeout, this, [this] { topTimerTimer(); });
    topTimer->start();
}

void Tvb::hideScrollBars()
{
    lv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// ---------------------------------------------------------------- settings

void Tvb::applyClock()
{
    clock1->setVisible(m_settings.values().vbShowClock);
    clock1->SetShowSeconds(m_settings.values().vbShowSecs);
    clock1->SetBevelOuter(m_settings.values().vbShowBorder ? bvLowered : bvNone);
    clock1->SetBevelInner(m_settings.values().vbShowBorder ? bvRaised : bvNone);
}

void Tvb::applyLights()
{
    const bool on = m_settings.values().vbShowLights;
    ledPan->setFixedWidth(on ? kLightsWidth : 0);
    ledPan->setVisible(on);
}

void Tvb::ApplyViewBarSettings(bool opening)
{
    // The list's look: the button face with vbAltStyle, else the window colour; no border when
    // the bar opens, later a single border unless vbAltStyle.
    const bool alt = m_settings.values().vbAltStyle;
    const bool border = !opening && !alt;
    lv->SetColor(alt ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    lv->SetBorderStyle(border);
    lv->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    lv->setLineWidth(border ? 1 : 0);
    lv->Repaint();
    applyClock();
    applyLights();
    SetSlideEffect(!m_settings.values().vbNoSlide);
    // Auto-hide takes effect at once (the bar docks again when it changed).
    if (AutoHide() != m_settings.values().vbAutoHide) {
        SetAutoHide(m_settings.values().vbAutoHide);
        UpdateBar();
    }
}

void Tvb::DockFromSettings()
{
    SetAutoHide(m_settings.values().vbAutoHide);
    SetEdge(m_settings.values().vbStartBottom ? abeBottom : abeTop);
}

void Tvb::runScrollTimer()
{
    // The scroll runs while vbScroll is on and the pause button is up; a running timer keeps its pace.
    const bool run = m_settings.values().vbScroll && !tbPause->isChecked();
    if (!run)
        scrollconn->stop();
    else if (!scrollconn->isActive())
        scrollconn->start();
}

// ---------------------------------------------------------------- events and rows

void Tvb::AddConnectionEvent(const QString& entry)
{
    // One event is taken per scroll interval, and none while the scroll is paused or off: the
    // oldest go first, so what the bar shows is never more than a queue's length behind the table.
    m_queue.append(entry);
    if (m_queue.size() > kEventQueueLimit)
        m_queue.remove(0, m_queue.size() - kEventQueueLimit);
    lv->show();
    runScrollTimer();
}

bool Tvb::EventInView() const
{
    return !lblMessage->isHidden();
}

void Tvb::dismissEvent()
{
    lblMessage->hide();
    lblMessage->lower();
}

void Tvb::scrollconnTimer()
{
    if (m_queue.isEmpty()) {
        dismissEvent();
        scrollconn->setInterval(std::clamp(m_settings.values().vbScrollTime, 1, 3600) * 1000);
        runScrollTimer();
        lv->Repaint();
        stepRow(+1);
        hideScrollBars();
        return;
    }
    // The event stays in view for one interval, as wide as the list and in front of it.
    lblMessage->setText(m_queue.takeFirst());
    lblMessage->show();
    lblMessage->raise();
}

void Tvb::tbDownClick()
{
    stepRow(+1);
}

void Tvb::tbUPClick()
{
    stepRow(-1);
}

void Tvb::stepRow(int delta)
{
    // An event in view gives way; the row then moves exactly once.
    if (EventInView())
        dismissEvent();
    const int count = m_host.RowCount();
    if (count <= 0)
        return;
    int index = m_rowIndex + delta;
    if (index > count - 1)
        index = delta > 0 ? 0 : count - 1;
    if (index < 0)
        index = count - 1;
    m_rowIndex = index;

    const TListItem row = m_host.Row(index);
    TListItem item;
    item.Caption = row.Caption;
    item.SubItems = row.SubItems;
    item.Data = row.Data;
    lv->BeginUpdate();
    lv->ClearItems();
    lv->AddItem(item);
    lv->EndUpdate();
    m_hasRow = m_host.RowConnection(index, m_rowKey, m_rowRemoteIP, m_rowProtocol);
    if (!m_hasRow) {
        m_rowKey = TConnKey::none();
        m_rowRemoteIP.clear();
        m_rowProtocol.clear();
    }

    // The columns the main list shows fit their texts; "Remote Addr" is 150 wide after "next".
    const ColumnValues& columns = m_settings.columns();
    for (int n = 0; n < kColumnCount; ++n) {
        const bool shown = columns.visible[size_t(n)];
        if (!shown)
            lv->SetColumnWidth(n, 0);
        else if (n == 1 && delta > 0)
            lv->SetColumnWidth(n, 150);
        else
            lv->SetColumnWidth(n, -1);
    }
    hideScrollBars();
    if (m_settings.values().vbAltStyle)
        lv->SetItemIndex(-1);
}

bool Tvb::HasRow() const
{
    return lv->ItemCount() > 0 && !lv->Item(0).Caption.isEmpty();
}

QString Tvb::CellText(int column) const
{
    return lv->ItemCount() > 0 ? lv->Item(0).cellText(column) : QString();
}

void Tvb::tbRefreshClick()
{
    m_host.Refresh();
}

void Tvb::tbPauseClick(bool down)
{
    setButtonColor(tbPause, down ? kPauseDownColor : clBtnFace);
    runScrollTimer();
}

void Tvb::lvDblClick()
{
    hideScrollBars();
    if (!HasRow() || !m_hasRow)
        return;
    const int row = m_host.RowOfKey(m_rowKey);
    if (row >= 0)
        m_host.SelectRow(row);
}

QString Tvb::AllInformationText() const
{
    const QString crlf = u"\r\n"_s;
    return u"Hostname: "_s + CellText(1) + crlf + u"IP: "_s + m_rowRemoteIP + crlf + u"Local port: "_s
        + CellText(2) + crlf + u"Remote port: "_s + CellText(3) + crlf + u"Protocol: "_s + m_rowProtocol
        + crlf + u"Status: "_s + CellText(4) + crlf + u"Aware since: "_s + CellText(5) + crlf;
}

void Tvb::CopyAll()
{
    if (HasRow())
        QApplication::clipboard()->setText(AllInformationText());
}

void Tvb::CopyCell(int column)
{
    if (HasRow())
        QApplication::clipboard()->setText(CellText(column));
}

void Tvb::CopyIP()
{
    if (HasRow())
        QApplication::clipboard()->setText(m_rowRemoteIP);
}

void Tvb::ConnectionInformation()
{
    if (!HasRow() || !m_hasRow || m_host.RowOfKey(m_rowKey) < 0)
        return;
    m_host.ShowConnectionInfo(m_rowKey);
}

// ---------------------------------------------------------------- timers and lights

void Tvb::StopViewBarTimers()
{
    scrollconn->stop();
    topTimer->stop();
}

void Tvb::StartViewBarTimers()
{
    runScrollTimer();
    topTimer->start();
}

void Tvb::topTimerTimer()
{
    // The toolkit paints what changed when it changed: painting the whole bar again now and then
    // would wake the display for nothing. What the tick still does is keep the list's scroll bars
    // away.
    hideScrollBars();
}

void Tvb::CopyLights(bool sentLit, const QString& sentHint, bool receivedLit, const QString& receivedHint)
{
    if (!m_settings.values().vbShowLights)
        return;
    ledSent->setLit(sentLit);
    ledSent->setToolTip(sentHint);
    ledRcvd->setLit(receivedLit);
    ledRcvd->setToolTip(receivedHint);
}

bool Tvb::eventFilter(QObject* watched, QEvent* event)
{
    // Blue captions under the cursor while TBhighlight is on.
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette p = button->palette();
        const bool blue = event->type() == QEvent::Enter && m_host.ButtonHighlight();
        p.setColor(QPalette::ButtonText,
            blue ? QColor(0, 0, 255) : QApplication::palette().color(QPalette::ButtonText));
        button->setPalette(p);
    }
    return TAppBar::eventFilter(watched, event);
}
