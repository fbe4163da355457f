#include "stats/forms/unWebServ.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/LogLines.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"

using namespace Qt::StringLiterals;

namespace {

QString shown(const QString& memoText)
{
    QString text = memoText;
    text.replace(u"\r\n"_s, u"\n"_s);
    return text;
}

} // namespace

TfrmWebServ::TfrmWebServ(
    WebServHost& host, const SettingsValues& settings, const StartupFacts& facts, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_host(host)
    , m_settings(settings)
    , m_facts(facts)
{
    setObjectName(u"frmWebServ"_s);
    setWindowTitle(u"QRV Webserver"_s);
    resize(420, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    menu = new QMenuBar(this);
    menu->setObjectName(u"menu"_s);
    StopServer1 = menu->addAction(u"Stop Server"_s);
    StopServer1->setObjectName(u"StopServer1"_s);
    ShowReport1 = menu->addAction(u"Show Report"_s);
    ShowReport1->setObjectName(u"ShowReport1"_s);
    HideThisWindow1 = menu->addAction(u"Hide This Window"_s);
    HideThisWindow1->setObjectName(u"HideThisWindow1"_s);
    layout->setMenuBar(menu);
    connect(StopServer1, &QAction::triggered, this, [this] { StopServer1Click(); });
    connect(ShowReport1, &QAction::triggered, this, [this] { ShowReport1Click(); });
    connect(HideThisWindow1, &QAction::triggered, this, [this] { HideThisWindow1Click(); });

    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(6, 4, 6, 0);
    Label1 = new QLabel(u"Server is not running."_s, this);
    Label1->setObjectName(u"Label1"_s);
    Label2 = new QLabel(ServerTexts::requests(0), this);
    Label2->setObjectName(u"Label2"_s);
    labels->addWidget(Label1, 1);
    labels->addWidget(Label2);
    layout->addLayout(labels);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);

    stat = new QStatusBar(this);
    stat->setObjectName(u"stat"_s);
    stat->setSizeGripEnabled(false);
    layout->addWidget(stat);

    StatusHttpServer::Events events;
    events.arrived = [this](const StatusHttpServer::Arrival& arrival) {
        queue({ Event::Arrived, arrival.id, arrival.peer, arrival.login, arrival.served, 0 });
    };
    events.decided = [this](quint64 id, StatusHttpServer::Login login, bool served) {
        queue({ Event::Decided, id, QString(), login, served, 0 });
    };
    events.sent = [this](quint64 id, quint64 bytes) {
        queue({ Event::Sent, id, QString(), std::nullopt, false, bytes });
    };
    // The published page is current while the program's clock is in the second it was built for.
    m_server = std::make_unique<StatusHttpServer>(std::move(events), [] { return Clock::secsSinceEpoch(); });
    m_ahead = new QTimer(this);
    m_ahead->setSingleShot(true);
    m_ahead->setTimerType(Qt::PreciseTimer);
    connect(m_ahead, &QTimer::timeout, this, [this] { buildAhead(); });
}

TfrmWebServ::~TfrmWebServ()
{
    m_server->stop();
}

QString TfrmWebServ::start(const Config& config)
{
    m_memo = ServerMemo();
    m_memo.append(ServerTexts::started(Clock::now()));
    m_memoClearsShown = 0;
    m_memoCharsShown = 0;
    Memo1->clear();
    m_requestCount = 0;
    m_bytesServed = 0;
    Label2->setText(ServerTexts::requests(0));
    stat->clearMessage();
    m_kept.clear();
    m_events.clear();
    m_ahead->stop();
    m_builtAhead = 0;
    showMemo();
    m_config = config;
    return m_server->start(config.address, config.port, config.access, config.limits);
}

QString TfrmWebServ::configure(const Config& config)
{
    const Config old = std::exchange(m_config, config);
    if (!(config.page == old.page)) {
        m_kept.clear();
        pageChanged();
    }
    if (!(config.access == old.access))
        m_server->setAccess(config.access);
    if (config.address != old.address || config.port != old.port)
        return m_server->listen(config.address, config.port);
    return {};
}

void TfrmWebServ::pageChanged()
{
    m_server->withdrawPage();
    m_builtAhead = 0;
}

void TfrmWebServ::stop()
{
    m_ahead->stop();
    m_server->stop();
    m_events.clear();
    Label1->setText(u"Server is not running."_s);
}

bool TfrmWebServ::running() const
{
    return m_server->running();
}

int TfrmWebServ::port() const
{
    return m_server->port();
}

void TfrmWebServ::queue(Event event)
{
    m_events.push_back(std::move(event));
    if (std::exchange(m_flushQueued, true))
        return;
    // After every event the worker has handed over so far: one update for the whole batch.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void TfrmWebServ::flush()
{
    m_flushQueued = false;
    const std::vector<Event> events = std::exchange(m_events, {});
    if (!m_server->running())
        return;
    const bool logging = m_settings.lDoLog && m_settings.lLogServer;
    QStringList log;
    QString statusText;
    std::vector<quint64> wantPage;
    bool recorded = false;
    bool sent = false;
    bool pagesOut = false; // the worker's published page or one given now
    const QDateTime now = Clock::now();
    const auto decided = [&](quint64 id, StatusHttpServer::Login login, bool served) {
        switch (login) {
        case StatusHttpServer::Login::Refused:
            if (logging)
                log << LogLines::serverBadLogin();
            return;
        case StatusHttpServer::Login::Authorized:
            if (logging && m_settings.wsNeedAuth)
                log << LogLines::serverAuthorizedLogin();
            break;
        case StatusHttpServer::Login::Open:
            break;
        }
        pagesOut = true;
        if (!served)
            wantPage.push_back(id);
    };
    // Most lines of a batch are alike (one client, one page): each text is made once.
    QString fromPeer, fromLine, sentLine;
    quint64 sentBytes = 0;
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Arrived:
            if (!recorded)
                m_host.setServerPicture(5);
            recorded = true;
            ++m_requestCount;
            if (fromLine.isEmpty() || event.peer != fromPeer) {
                fromPeer = event.peer;
                fromLine = ServerTexts::getFrom(event.peer, now);
            }
            m_memo.append(fromLine);
            if (logging)
                log << LogLines::serverGet(event.peer);
            statusText = ServerTexts::statusGet(event.peer);
            if (event.login)
                decided(event.id, *event.login, event.served);
            break;
        case Event::Decided:
            decided(event.id, *event.login, event.served);
            break;
        case Event::Sent:
            sent = true;
            m_bytesServed += event.bytes;
            if (sentLine.isEmpty() || event.bytes != sentBytes) {
                sentBytes = event.bytes;
                sentLine = ServerTexts::sent(event.bytes);
            }
            m_memo.append(sentLine);
            break;
        }
    }
    if (recorded) {
        Label2->setText(ServerTexts::requests(m_requestCount));
        m_host.setStatusText(statusText);
        m_host.setServerHint(ServerTexts::hint(m_requestCount));
        m_host.setServerPicture(6);
    }
    if (pagesOut) {
        m_host.setServerPicture(7);
        if (!wantPage.empty()) {
            // The requests waiting get the page before the log is written; the worker serves it
            // to the next ones by itself while it is current.
            KeptStatusPage::Key key;
            key.generation = m_host.pageGeneration();
            key.second = now.toSecsSinceEpoch();
            key.options = m_config.page;
            const QByteArray page = pageFor(key, now);
            m_server->deliverPage(wantPage, page);
            m_server->publishPage(page, key.second);
        }
        m_host.setServerPicture(3);
        planAhead();
    }
    if (!log.isEmpty())
        m_host.addLogLines(log);
    if (sent)
        stat->showMessage(ServerTexts::served(m_bytesServed));
    showMemo();
}

QByteArray TfrmWebServ::pageFor(const KeptStatusPage::Key& key, const QDateTime& at)
{
    return m_kept.page(key, [&] {
        QElapsedTimer building;
        building.start();
        QByteArray page = m_host.buildPage(m_config.page, at);
        m_lastBuildMs = building.elapsed();
        return page;
    });
}

qint64 TfrmWebServ::leadMs() const
{
    // At least half a second, as a GUI thread busy with a stream of requests may take the timer
    // late; three times the last build when that is longer; within the second.
    return std::clamp<qint64>(3 * m_lastBuildMs + 50, 500, 900);
}

void TfrmWebServ::planAhead()
{
    const QDateTime now = Clock::now();
    if (m_ahead->isActive() || m_builtAhead == now.toSecsSinceEpoch() + 1)
        return;
    const qint64 untilNext = 1000 - now.time().msec();
    m_ahead->start(int(std::max<qint64>(0, untilNext - leadMs())));
}

void TfrmWebServ::buildAhead()
{
    if (!m_server->running())
        return;
    // The second that begins within the lead; none when the timer came too late for it (the
    // first request of that second then asks for its page as usual).
    const QDateTime now = Clock::now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 next = (nowMs + leadMs()) / 1000;
    if (next <= nowMs / 1000)
        return;
    KeptStatusPage::Key key;
    key.generation = m_host.pageGeneration();
    key.second = next;
    key.options = m_config.page;
    const QDateTime at = now.addMSecs(next * 1000 - nowMs);
    m_server->publishPage(pageFor(key, at), next);
    m_builtAhead = next;
}

void TfrmWebServ::showMemo()
{
    // The memo shows the kept text; only what was added is put in, unless it was cleared meanwhile.
    const QString& text = m_memo.text();
    if (m_memo.clears() != m_memoClearsShown || text.size() < m_memoCharsShown) {
        Memo1->setPlainText(shown(text));
    } else if (text.size() > m_memoCharsShown) {
        QTextCursor cursor(Memo1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(shown(text.mid(m_memoCharsShown)));
    }
    m_memoClearsShown = m_memo.clears();
    m_memoCharsShown = text.size();
}

void TfrmWebServ::StopServer1Click()
{
    m_host.stopServer();
}

void TfrmWebServ::ShowReport1Click()
{
    m_host.showReport(QUrl(u"http://"_s + m_facts.LocalAddress() + u':' + QString::number(port())));
}

void TfrmWebServ::HideThisWindow1Click()
{
    close();
}

void TfrmWebServ::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Minimised, closed (hidden), and set back to normal for its next showing.
        showMinimized();
        close();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmWebServ::showEvent(QShowEvent* event)
{
    // At its first showing the window goes over the middle of its owner, wholly on the owner's
    // screen: the window manager would put it below a main window that fills the top of the screen,
    // its bottom past the screen's edge. Later showings keep the place the user left it at.
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen* on = owner ? owner->screen() : screen();
        if (on) {
            const QRect area = on->availableGeometry();
            // The frame is taken to be the owner's: the window manager gives both the same.
            const QMargins frame = owner && owner->isVisible()
                ? QMargins(owner->geometry().left() - owner->frameGeometry().left(),
                    owner->geometry().top() - owner->frameGeometry().top(),
                    owner->frameGeometry().right() - owner->geometry().right(),
                    owner->frameGeometry().bottom() - owner->geometry().bottom())
                : QMargins();
            QRect outer = QRect(QPoint(), size()).marginsAdded(frame);
            outer.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
            outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
            outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
            // The window's own rectangle (the frame comes around it).
            setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size()));
        }
    }
    QWidget::showEvent(event);
}

void TfrmWebServ::closeEvent(QCloseEvent* event)
{
    // The window lives while the server is enabled: closing only hides it.
    hide();
    event->ignore();
}
