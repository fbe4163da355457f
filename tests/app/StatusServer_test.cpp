// The status server on the program's own wiring, asked by curl and a raw client on 127.0.0.1: the
// main window's command and menus, logins on and off with the log's lines, HEAD, any path, the meta
// refresh, the window's counts and texts, the kept page, the page against the save command's page
// of the same list, a port in use, a changed port, the memo's limit, and the window's own menu.
#include <future>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListRows.h"
#include "framework/DateTimeText.h"
#include "rules/unLog.h"
#include "stats/ConnectionRows.h"
#include "tests/app/StatusServerFixture.h"
#include "tests/support/LiveSockets.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"
#include "ui/unStatBarCust.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace StatusServerFixture;
using namespace MainWindowParts;

namespace {

// Builds one "caption=index" string per shown column, so two column lists compare as plain string
// lists with their order kept. For example, Process at model index 10 shown first gives
// "Process=10" as the first entry.
QStringList texts(const QList<ListExport::ShownColumn>& shown)
{
    QStringList out;
    for (const ListExport::ShownColumn& column : shown)
        out << column.caption + u'=' + QString::number(column.index);
    return out;
}

// Before each test, lays out the list's columns and shows three rows on top of StatusServerTest,
// so every page starts from the same table. The helpers read back the day's log so tests can check
// the server's lines.
class StatusServerWiring : public StatusServerTest {
protected:
    void SetUp() override
    {
        StatusServerTest::SetUp();
        // Columns are laid out from the current settings before any rows are shown. The rows on
        // ports 443, 80 and 22 then give a page of four <tr> lines: the header and one per row.
        window->listPane().applyColumns();
        showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
    }

    QString logText() const
    {
        // Opens the log that DailyLog names for the fixture's date. If the file is missing or
        // cannot be opened, the result is an empty string, so serverLogLines gives an empty list
        // instead of failing.
        QFile f(DailyLog().pathFor(now.date()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList serverLogLines() const
    {
        QStringList out;
        // Splits on CRLF, the log's line end. Lines without "Server: " are dropped, and whatever
        // comes before that marker is cut, so lines compare without their leading text.
        for (const QString& line : logText().split(u"\r\n"_s)) {
            const qsizetype at = line.indexOf(u"Server: "_s);
            if (at >= 0)
                out << line.mid(at);
        }
        return out;
    }
};

} // namespace

TEST_F(StatusServerWiring, TheServerCommandStartsAndStopsItAndTheMenusFollow)
{
    // The menus set their items' text and state on aboutToShow, so the signal is emitted by hand
    // before each check of an action.
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_EQ(act("actServer")->text(), u"Quorvel Server [OFF]"_s);
    EXPECT_FALSE(act("actServer")->isChecked());
    EXPECT_TRUE(act("actServer")->isEnabled());
    emit menu(window, "mnuTools")->aboutToShow();
    // While no server window exists, the Web Status command is disabled.
    EXPECT_FALSE(act("actWebStatus")->isEnabled());

    toggleServer();
    ASSERT_NE(web(), nullptr);
    EXPECT_TRUE(Settings().wsEnabled);
    EXPECT_GT(port(), 0);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Quorvel Server running."_s);
    // The server picture is 3 while running and 2 when stopped, as the checks after stopping and
    // after a failed start show.
    EXPECT_EQ(window->statusArea().serverPicture(), 3);
    EXPECT_EQ(web()->windowTitle(), u"QRV Webserver"_s);
    EXPECT_EQ(web()->Label1->text(), u"Server is running."_s);
    EXPECT_EQ(web()->Label2->text(), u"0 requests"_s);
    // The memo's first line is the start line, dated by the fixture's clock.
    EXPECT_TRUE(web()->memoText().startsWith(u"Webserver started 12/12/"_s));
    EXPECT_FALSE(web()->isVisible()) << "shown by its command only";
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_EQ(act("actServer")->text(), u"Quorvel Server [ON]"_s);
    EXPECT_TRUE(act("actServer")->isChecked());
    emit menu(window, "mnuTools")->aboutToShow();
    ASSERT_TRUE(act("actWebStatus")->isEnabled());
    act("actWebStatus")->trigger();
    EXPECT_TRUE(web()->isVisible());
    // The switch is saved.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return SettingsReg().readString(u"Webserve"_s, u"wsEnabled"_s, QString()) == u"1"_s; }, 5000));

    // The lambda returns the raw client's read, and ServeWhile hands back that result; the star
    // takes the reply out of it.
    const HttpProbe::Reply first = *HttpProbe::ServeWhile([&] {
        HttpProbe::Client client(port());
        client.send(HttpProbe::Get());
        return client.read();
    });
    EXPECT_EQ(first.status, 200);
    // The request count is shown only once the bytes are counted, so the test waits for a nonzero
    // byte count before reading Label2.
    ServeUntil([&] { return web()->BytesServed() > 0; });
    EXPECT_EQ(web()->Label2->text(), u"1 requests"_s);

    toggleServer();
    EXPECT_EQ(web(), nullptr) << "freed with the server";
    EXPECT_FALSE(Settings().wsEnabled);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Quorvel Server stopped."_s);
    EXPECT_EQ(window->statusArea().serverPicture(), 2);
    EXPECT_EQ(port(), 0);
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_EQ(act("actServer")->text(), u"Quorvel Server [OFF]"_s);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return SettingsReg().readString(u"Webserve"_s, u"wsEnabled"_s, QString()) == u"0"_s; }, 5000));

    // On again: a new window, counting from 0 with a fresh memo.
    toggleServer();
    ASSERT_NE(web(), nullptr);
    EXPECT_EQ(web()->Label2->text(), u"0 requests"_s);
    EXPECT_EQ(web()->RequestCount(), 0u);
    EXPECT_FALSE(web()->memoText().contains(u"GET from"_s));
}

TEST_F(StatusServerWiring, LoginsWithCurlAndTheLogLines)
{
    TestSettings().lDoLog = true;
    TestSettings().lLogServer = true;
    TestSettings().wsNeedAuth = true;
    toggleServer();
    ASSERT_GT(port(), 0);

    // With wsNeedAuth set, a request without credentials gets 401 with a Basic challenge and the
    // failure page. A wrong password gets 401 too.
    const ProcessRun none = curl({ url() });
    EXPECT_EQ(statusOf(none), 401);
    EXPECT_EQ(headerOf(none, "WWW-Authenticate"), QByteArray("Basic realm=\"Quorvel Machine\""));
    EXPECT_EQ(bodyOf(none), AuthFailedPage());

    const ProcessRun wrong = curl({ u"-u"_s, u"qrv:wrong"_s, url() });
    EXPECT_EQ(statusOf(wrong), 401);

    const ProcessRun good = curl({ u"-u"_s, u"qrv:s3cret"_s, url() });
    EXPECT_EQ(statusOf(good), 200);
    EXPECT_TRUE(bodyOf(good).startsWith("<HTML>\r\n"));
    EXPECT_EQ(headerOf(good, "Server"), QByteArray("Quorvel Professional 5.2"));

    // Three requests give six log lines in order. Each request writes a GET line followed by
    // either BAD LOGIN or Authorized Login, and the request without credentials counts as a bad
    // login.
    ServeUntil([&] { return web()->RequestCount() == 3 && web()->BytesServed() > 0; });
    EXPECT_EQ(serverLogLines(),
        QStringList({ u"Server: GET from 127.0.0.1"_s, u"Server: BAD LOGIN, ACCESS DENIED"_s,
            u"Server: GET from 127.0.0.1"_s, u"Server: BAD LOGIN, ACCESS DENIED"_s,
            u"Server: GET from 127.0.0.1"_s, u"Server: Authorized Login"_s }));
    EXPECT_FALSE(logText().contains(u"s3cret"_s)) << "the password is never logged";
    EXPECT_FALSE(logText().contains(u"wrong"_s));

    // Logging of the server switched off: no more server lines.
    TestSettings().lLogServer = false;
    // lLogServer is read per request, without a restart: after it is cleared, this fourth request
    // adds no lines and the count stays at six.
    EXPECT_EQ(statusOf(curl({ u"-u"_s, u"qrv:s3cret"_s, url() })), 200);
    EXPECT_EQ(serverLogLines().size(), 6);
}

TEST_F(StatusServerWiring, WithoutLoginEveryPathHeadAndTheCounts)
{
    // A meta refresh of 10 seconds appears in the page's HEAD as content="10".
    TestSettings().wsMetaRefresh = true;
    TestSettings().wsMetaTime = 10;
    toggleServer();
    const ProcessRun plain = curl({ url() });
    const ProcessRun withCredentials = curl({ u"-u"_s, u"anyone:anything"_s, url() });
    const ProcessRun other = curl({ url(u"/any/path?x=1"_s) });
    // -I sends HEAD, whose Content-Length must equal the GET body's size even though no body comes
    // back.
    const ProcessRun head = curl({ u"-I"_s, url() });
    EXPECT_EQ(statusOf(plain), 200);
    EXPECT_EQ(statusOf(withCredentials), 200);
    EXPECT_EQ(bodyOf(other), bodyOf(plain)) << "any path gives the same page";
    EXPECT_EQ(bodyOf(withCredentials), bodyOf(plain));
    const QByteArray page = bodyOf(plain);
    EXPECT_TRUE(page.contains("<HEAD>\r\n<meta http-equiv=\"refresh\" content=\"10\">\r\n</HEAD>\r\n"));
    EXPECT_TRUE(page.contains("\r\nQuorvel 5.2 Server\r\n"));
    EXPECT_TRUE(page.contains("<H3>testhost (127.0.0.1)</H3><br>"));
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_TRUE(bodyOf(head).isEmpty());
    EXPECT_EQ(headerOf(head, "Content-Length").toLongLong(), page.size());

    // The counts move when a reply is handed to the worker, its "Sent" line when the worker says it
    // went out: wait for both.
    ServeUntil([&] {
        // HEAD counts as a request but adds no bytes. With a page of 5000 bytes, four requests
        // make RequestCount 4 and BytesServed 15000.
        return web()->RequestCount() == 4 && web()->BytesServed() == quint64(3 * page.size())
            && web()->memoText().count(u"  >> Sent "_s) == 4;
    });
    EXPECT_EQ(web()->RequestCount(), 4u);
    EXPECT_EQ(web()->BytesServed(), quint64(3 * page.size())) << "HEAD sends no body";
    EXPECT_EQ(web()->Label2->text(), u"4 requests"_s);
    EXPECT_EQ(
        web()->stat->currentMessage(), u"Served "_s + FormatCount(quint64(3 * page.size())) + u" bytes."_s);
    // The main window's first panel shows the latest request, prefixed "QRV Server:".
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"QRV Server: GET from 127.0.0.1"_s);
    EXPECT_EQ(MainWindowParts::imgServer(window)->toolTip(), u"Requests: 4"_s);
    EXPECT_EQ(window->statusArea().serverPicture(), 3);
    EXPECT_EQ(web()->memoText().count(u"GET from 127.0.0.1 [12/12/"_s), 4);
    EXPECT_EQ(
        web()->memoText().count(u"  >> Sent "_s + FormatCount(quint64(page.size())) + u" bytes\r\n"_s), 3);
    EXPECT_EQ(web()->memoText().count(u"  >> Sent 0 bytes\r\n"_s), 1);
    EXPECT_TRUE(web()->Memo1->toPlainText().contains(u"GET from 127.0.0.1"_s));
    // Four requests in the same second, the table unchanged: one page built.
    EXPECT_EQ(web()->keptPage().builds(), 1);
}

TEST_F(StatusServerWiring, TheKeptPageFollowsTheTableAndTheClock)
{
    toggleServer();
    // Returns the body of one GET, or an empty array when no reply came, so a failed request shows
    // up as a mismatched page.
    const auto get = [&] {
        return HttpProbe::ServeWhile([&] {
            HttpProbe::Client client(port());
            client.send(HttpProbe::Get());
            const auto reply = client.read();
            return reply ? QByteArray::fromStdString(reply->body) : QByteArray();
        });
    };
    const QByteArray first = get();
    // Four <tr> lines: the header and the three fixture rows.
    EXPECT_EQ(first.count("<tr>"), 4);
    // A second request in the same second, with the table unchanged, gets the identical page from
    // the kept copy.
    EXPECT_EQ(get(), first);
    EXPECT_EQ(web()->keptPage().builds(), 1);

    // A refresh with another row: built again at once, within the same second.
    showRows({ row(1, 443), row(2, 80), row(3, 22), row(4, 25) }, 0);
    EXPECT_EQ(get().count("<tr>"), 5);
    // The filter button of Remote Port hides the row of port 80.
    listView(window)->SetColumnFilter(3, 0, u"%80"_s, 0);
    window->listPane().lvFilterBtnClick(3);
    EXPECT_EQ(get().count("<tr>"), 4);
    // The next second: the ages and the time move on.
    now = now.addSecs(1);
    const QByteArray later = get();
    EXPECT_NE(later, first);
    // Four builds: the first page, one after the new row, one after the filter, and one for the
    // new second.
    EXPECT_EQ(web()->keptPage().builds(), 4);
}

TEST_F(StatusServerWiring, ThePublishedPageIsServedWhileTheGuiThreadIsBusy)
{
    TestSettings().lDoLog = true;
    TestSettings().lLogServer = true;
    TestSettings().wsNeedAuth = true;
    toggleServer();
    const auto get = [&] {
        HttpProbe::Client client(port());
        // This Authorization header carries a Basic login that the server accepts, as the
        // Authorized Login lines below show.
        client.send(HttpProbe::Get("/", "Authorization: Basic cXJ2OnMzY3JldA==\r\n"));
        const auto reply = client.read();
        return reply ? std::make_pair(reply->status, QByteArray::fromStdString(reply->body))
                     : std::make_pair(0, QByteArray());
    };
    // The first request's page is built on the GUI thread, given, and published to the worker.
    const auto first = HttpProbe::ServeWhile(get);
    ASSERT_EQ(first.first, 200);
    const QByteArray page = first.second;
    EXPECT_EQ(page.count("<tr>"), 4);

    // Then the GUI thread handles no event while three more come: the worker answers them alone.
    auto busy = std::async(std::launch::async, [&] {
        std::vector<std::pair<int, QByteArray>> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(get());
        return out;
    });
    // The 60-second bound turns a hang into a failure instead of a stuck test.
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    for (const auto& [status, body] : busy.get()) {
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, page);
    }

    // The window hears of them afterwards, as of pages it gave itself.
    ASSERT_TRUE(ServeUntil([&] {
        return web()->RequestCount() == 4 && web()->BytesServed() == quint64(4 * page.size())
            && web()->memoText().count(u"  >> Sent "_s) == 4;
    }));
    EXPECT_EQ(web()->Label2->text(), u"4 requests"_s);
    EXPECT_EQ(
        web()->stat->currentMessage(), u"Served "_s + FormatCount(quint64(4 * page.size())) + u" bytes."_s);
    EXPECT_EQ(web()->memoText().count(u"GET from 127.0.0.1 [12/12/"_s), 4);
    EXPECT_EQ(MainWindowParts::imgServer(window)->toolTip(), u"Requests: 4"_s);
    EXPECT_EQ(window->statusArea().serverPicture(), 3);
    QStringList lines;
    for (int i = 0; i < 4; ++i)
        lines << u"Server: GET from 127.0.0.1"_s << u"Server: Authorized Login"_s;
    EXPECT_EQ(serverLogLines(), lines);
    EXPECT_EQ(web()->keptPage().builds(), 1);
}

TEST_F(StatusServerWiring, TheNextSecondsPageIsBuiltAheadWhileRequestsCome)
{
    // Late in a second a request comes: the next second's page is built before that second
    // begins, and its requests are answered by the worker alone.
    now = now.addMSecs(800);
    toggleServer();
    const auto get = [&] {
        HttpProbe::Client client(port());
        client.send(HttpProbe::Get());
        const auto reply = client.read();
        return reply ? std::make_pair(reply->status, QByteArray::fromStdString(reply->body))
                     : std::make_pair(0, QByteArray());
    };
    const auto localTime = [](const QDateTime& at) -> QByteArray {
        return QByteArray("Local Time.......... : ") + DateTimeText::dateTime(at).toLatin1();
    };
    const auto [firstStatus, first] = HttpProbe::ServeWhile(get);
    ASSERT_EQ(firstStatus, 200);
    EXPECT_TRUE(first.contains(localTime(now)));
    // The second build is the next second's page, made ahead of that second.
    ASSERT_TRUE(ServeUntil([&] { return web()->keptPage().builds() == 2; })) << "built ahead";

    // The clock moves on another 200 ms, into the second whose page was built ahead. The async
    // request must then be answered from that page while the main thread waits.
    now = now.addMSecs(200);
    auto busy = std::async(std::launch::async, get);
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [status, next] = busy.get();
    EXPECT_EQ(status, 200) << "the GUI thread handled no event meanwhile";
    EXPECT_TRUE(next.contains(localTime(now))) << "the page as at the next second";
    EXPECT_EQ(next.count("<tr>"), first.count("<tr>"));
    // No third build: the page built ahead served the request.
    EXPECT_EQ(web()->keptPage().builds(), 2);
}

TEST_F(StatusServerWiring, ThePageShowsTheTableAsTheListShowsIt)
{
    // A filter, Process moved to the front by a drag of its header, "#" hidden through the View menu.
    window->ShowColumnClick(0, false);
    QHeaderView* header = listView(window)->advHeader();
    // Moves the section at logical index 10, Process, to the front, as a drag of its header would.
    header->moveSection(header->visualIndex(10), 0);
    listView(window)->SetColumnFilter(3, 0, u"%22"_s, 0);
    window->listPane().lvFilterBtnClick(3);
    // The columns derived from the settings must match what the list view shows, in the same
    // order.
    EXPECT_EQ(texts(ShownConnectionColumns(ColumnSettings())),
        texts(TAdvListRows(*listView(window)).shownColumns()));

    toggleServer();
    const ProcessRun served = curl({ url() });
    const QByteArray page = bodyOf(served);
    // The page the save command makes from the same list. The lambda below cuts each page from
    // "<table" up to "</table>", so only the tables are compared.
    const QByteArray saved = commands->ConnectionTablePage(u"Quorvel 5.2 Server"_s);
    const auto table = [](const QByteArray& p) {
        return p.mid(p.indexOf("<table"), p.indexOf("</table>") - p.indexOf("<table"));
    };
    ASSERT_FALSE(table(page).isEmpty());
    EXPECT_EQ(table(page), table(saved)) << "the page from the models is the list's own table";
    EXPECT_LT(page.indexOf(">Process</th>"), page.indexOf(">Remote Addr</th>"));
    EXPECT_FALSE(page.contains(">#</th>"));
    // Three <tr> lines: the header and the two rows the port-22 filter leaves of the three.
    EXPECT_EQ(page.count("<tr>"), 3);

    // Stored positions that the list view places in its own way still agree.
    for (const std::array<int, kColumnCount>& positions :
        { std::array<int, kColumnCount> { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
            std::array<int, kColumnCount> { 3, 3, 3, 0, 0, 99, -4, 7, 1, 1, 2 } }) {
        TestColumnSettings().position = positions;
        // All columns are made visible, so every position takes part in the comparison.
        TestColumnSettings().visible.fill(true);
        window->listPane().applyColumns();
        EXPECT_EQ(texts(ShownConnectionColumns(ColumnSettings())),
            texts(TAdvListRows(*listView(window)).shownColumns()));
    }
}

TEST_F(StatusServerWiring, APortInUseShowsTheServerStopped)
{
    // A listener holds a port, which is then given to the server, so its bind fails with "Address
    // already in use".
    LiveSockets::Fd taken = LiveSockets::tcpListener();
    ASSERT_GE(taken.get(), 0);
    program->setStatusServerOptions(u"127.0.0.1"_s, limits, LiveSockets::localPort(taken.get()));
    toggleServer();
    EXPECT_EQ(web(), nullptr);
    EXPECT_EQ(port(), 0);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(),
        u"Quorvel Server could not start: Address already in use"_s);
    EXPECT_EQ(window->statusArea().serverPicture(), 2);
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_EQ(act("actServer")->text(), u"Quorvel Server [OFF]"_s);
    // The command tries again, and runs once the port is free.
    taken.reset();
    toggleServer();
    EXPECT_NE(web(), nullptr);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Quorvel Server running."_s);
}

TEST_F(StatusServerWiring, AChangedPortListensAnew)
{
    // Opening and closing two listeners yields two distinct ports that were free a moment ago.
    LiveSockets::Fd a = LiveSockets::tcpListener();
    LiveSockets::Fd b = LiveSockets::tcpListener();
    const int portA = LiveSockets::localPort(a.get());
    const int portB = LiveSockets::localPort(b.get());
    a.reset();
    b.reset();
    // A port of -1 in the options leaves the port to the wsPort setting, which is set on the next
    // line.
    program->setStatusServerOptions(u"127.0.0.1"_s, limits, -1);
    TestSettings().wsPort = portA;
    toggleServer();
    ASSERT_EQ(port(), portA);
    TfrmWebServ* const first = web();
    EXPECT_EQ(statusOf(curl({ url() })), 200);

    // Changing the setting moves the running server to portB at once, with no toggle.
    program->settings().set(&SettingsValues::wsPort, portB);
    EXPECT_EQ(port(), portB);
    EXPECT_EQ(web(), first) << "the same window goes on counting";
    EXPECT_EQ(statusOf(curl({ url() })), 200);
    const ProcessRun old = curl({ u"http://127.0.0.1:"_s + QString::number(portA) + u'/' });
    // curl reports status 0 when no HTTP reply came, since nothing listens on the old port.
    EXPECT_EQ(statusOf(old), 0) << "nothing listens on the old port";
    // Two requests: the failed connection to the old port never reaches the server.
    ServeUntil([&] { return web()->RequestCount() == 2; });
    EXPECT_EQ(web()->RequestCount(), 2u);
}

TEST_F(StatusServerWiring, TheMemoStartsAgainAfter31000Characters)
{
    toggleServer();
    // Ten connections of fifty requests each make 500 pages, so the memo is forced past its limit.
    const int served = HttpProbe::ServeWhile([&] {
        int ok = 0;
        // Fifty requests on each connection (one serves at most a hundred).
        for (int c = 0; c < 10; ++c) {
            HttpProbe::Client client(port());
            for (int i = 0; i < 50; ++i) {
                client.send(HttpProbe::Get());
                if (client.read())
                    ++ok;
            }
        }
        return ok;
    });
    ASSERT_EQ(served, 500);
    // The client reads a page before the worker counts it written: wait for the 500th count.
    ASSERT_TRUE(ServeUntil([&] {
        // The worker's counters are the reference: the window's counts must reach pages 500 and
        // the same byte total.
        const StatusHttpServer::Counters c = web()->server().counters();
        return c.pages == 500 && web()->RequestCount() == 500 && web()->BytesServed() == c.pageBytes;
    }));
    // Once the memo passes 31000 characters it is emptied, so the start line is gone.
    EXPECT_FALSE(web()->memoText().contains(u"Webserver started"_s)) << "cleared at least once";
    EXPECT_LE(web()->memoText().size(), 31000);
    // The widget shows the memo text with CRLF turned into LF.
    EXPECT_EQ(web()->Memo1->toPlainText(), QString(web()->memoText()).replace(u"\r\n"_s, u"\n"_s));
}

TEST_F(StatusServerWiring, TheServerWindowsMenu)
{
    toggleServer();
    ASSERT_NE(web(), nullptr);
    const int listening = port();
    web()->ShowReport1->trigger();
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls.at(0), u"http://127.0.0.1:"_s + QString::number(listening));

    web()->show();
    web()->HideThisWindow1->trigger();
    EXPECT_FALSE(web()->isVisible());
    web()->show();
    // Escape hides the window as Hide does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(web(), &escape);
    EXPECT_FALSE(web()->isVisible());
    EXPECT_FALSE(web()->isMinimized()) << "set back to normal for its next showing";

    // Stop Server is the main window's command: the window goes with the server.
    web()->StopServer1->trigger();
    // The window is deleted later, so deferred deletes are run before checking that web() is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(web(), nullptr);
    EXPECT_FALSE(Settings().wsEnabled);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Quorvel Server stopped."_s);
}

TEST_F(StatusServerWiring, ADoubleClickOnTheServerPictureShowsItsWindowOrOffersToStartIt)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The panels are laid out so the picture is visible and can take the double-click.
    window->statusArea().LayoutStatusPanels();
    QLabel* picture = imgServer(window);
    ASSERT_TRUE(picture->isVisible());

    // Stopped: the user is asked first, and Cancel leaves it stopped.
    boxes.answer = MsgBox::kIdCancel;
    QTest::mouseDClick(picture, Qt::LeftButton);
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].text, u"Start Quorvel Server?"_s);
    EXPECT_EQ(boxes.all[0].caption, u"Remote Access"_s);
    EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kOkCancel | MsgBox::kIconQuestion));
    EXPECT_EQ(web(), nullptr);
    EXPECT_FALSE(frmStatCust(window)->isVisible()) << "the picture's double-click is not the bar's";

    // OK starts it, as the File menu's command does.
    boxes.answer = MsgBox::kIdOk;
    QTest::mouseDClick(picture, Qt::LeftButton);
    ASSERT_EQ(boxes.all.size(), 2);
    ASSERT_NE(web(), nullptr);
    EXPECT_GT(port(), 0);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Quorvel Server running."_s);
    EXPECT_FALSE(web()->isVisible());

    // Running: its window, without a question.
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_TRUE(web()->isVisible());
    EXPECT_EQ(boxes.all.size(), 2);
    EXPECT_FALSE(frmStatCust(window)->isVisible());
}
