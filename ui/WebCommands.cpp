/*
 * Builds and opens web search and RWHOIS gateway URLs from the endpoints settings, asking the user
 * for the query text, and fills the RWHOIS menu. User text is percent-encoded into a query string
 * that is appended to a configured base. The URL is parsed strictly and opened through the
 * launcher under a busy cursor. A missing setting, a cancelled prompt, an invalid URL or a failed
 * open each stops the command, all but the cancel with a message. The RWHOIS menu lists up to two
 * configured servers plus an Other... item, whose hint "?" makes the command ask for a server.
 */
#include "ui/WebCommands.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include "core/Connection.h"
#include "core/Endpoints.h"
#include "core/stools.h"
#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

QString enc(const QString& text)
{
    // Everything but the unreserved characters is encoded, "+" too (it would read as a blank).
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The base with its closing "/", so the path joins it and not its last name.
QString withSlash(const QString& base)
{
    // A base whose path ends in a name gains a slash, so "search?..." is appended under that name
    // instead of replacing it.
    return base.endsWith(u'/') ? base : base + u'/';
}

// Opens url with the busy cursor shown meanwhile; an open that fails is said.
bool openPage(const QUrl& url, Launcher& launcher, const QString& caption)
{
    // The cursor is changed only when the application is a GUI one, since a core-only application
    // has no cursor to override.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = launcher.openUrl(url);
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    if (!opened)
        MsgBox::show(u"Could not open "_s + url.toString(QUrl::FullyEncoded), caption, MsgBox::kIconError);
    return opened;
}

} // namespace

// A blank base gives an empty, invalid URL. StrictMode makes a malformed base invalid too, and
// callers report that.
QUrl GoogleSearchUrl(const QString& base, const QString& text)
{
    if (base.trimmed().isEmpty())
        return {};
    return QUrl(withSlash(base.trimmed()) + u"search?hl=en&lr=&ie=UTF-8&oe=UTF-8&q="_s + enc(text)
            + u"&btnG=Google+Search"_s,
        QUrl::StrictMode);
}

QUrl RwhoisUrl(const QString& gateway, const QString& server, const QString& query)
{
    if (gateway.trimmed().isEmpty())
        return {};
    return QUrl(withSlash(gateway.trimmed()) + u"perl/prwhois.cgi?overrideurl=1&url="_s + enc(server)
            + u"&query="_s + enc(query),
        QUrl::StrictMode);
}

// The hint shown for a configured server: the server name in an rwhois scheme with port 4312.
QString RwhoisServerHint(const QString& server)
{
    return u"rwhois://"_s + server + u":4312"_s;
}

// With no row there is no default. A resolved name holding a letter gives its registrable domain;
// otherwise the remote IP is used, so a numeric or empty resolution queries the address.
QString RwhoisQueryDefault(const TConnection* row)
{
    if (!row)
        return {};
    if (ContainsLetter(row->ResolvedRemoteHost()))
        return GetRegistrableDomain(row->ResolvedRemoteHost());
    return row->RemoteIP;
}

bool GoogleSearchCommand(
    const EndpointValues& endpoints, Launcher& launcher, const std::function<void()>& minimize)
{
    const QString caption = u"Google Search"_s;
    if (endpoints.searchBaseUrl.trimmed().isEmpty()) {
        MsgBox::show(u"Web search is not configured (searchBaseUrl in the Endpoints settings)."_s, caption,
            MsgBox::kIconInformation);
        return false;
    }
    QString text;
    if (!InputBox::query(caption, u"Enter Google query"_s, text))
        return false;
    const QUrl url = GoogleSearchUrl(endpoints.searchBaseUrl, text);
    if (!url.isValid()) {
        MsgBox::show(u"The web search address in the settings is not valid."_s, caption, MsgBox::kIconError);
        return false;
    }
    if (!openPage(url, launcher, caption))
        return false;
    if (minimize)
        minimize();
    return true;
}

bool RwhoisCommand(
    const QString& hint, const TConnection* row, const EndpointValues& endpoints, Launcher& launcher)
{
    const QString caption = u"RWHOIS"_s;
    if (endpoints.rwhoisGatewayUrl.trimmed().isEmpty()) {
        MsgBox::show(u"RWHOIS is not configured (rwhoisGatewayUrl in the Endpoints settings)."_s, caption,
            MsgBox::kIconInformation);
        return false;
    }
    QString server = hint;
    // The "?" hint from Other... asks for the server, prefilled with the scheme; any other hint is
    // sent as the server unchanged.
    if (server == u"?") {
        server = u"rwhois://"_s;
        if (!InputBox::query(caption, u"Enter RWHOIS server"_s, server))
            return false;
    }
    QString query = RwhoisQueryDefault(row);
    if (!InputBox::query(caption, u"Enter RWHOIS query"_s, query))
        return false;
    const QUrl url = RwhoisUrl(endpoints.rwhoisGatewayUrl, server, query);
    if (!url.isValid()) {
        MsgBox::show(
            u"The RWHOIS gateway address in the settings is not valid."_s, caption, MsgBox::kIconError);
        return false;
    }
    return openPage(url, launcher, caption);
}

void FillRwhoisMenu(
    QMenu* menu, const EndpointValues& endpoints, Launcher& launcher, SelectedRowFn selectedRow)
{
    if (!menu)
        return;
    menu->clear();
    // The submenu is hidden when no gateway is configured, though it is still filled.
    menu->menuAction()->setVisible(!endpoints.rwhoisGatewayUrl.trimmed().isEmpty());
    const auto addItem = [&](const QString& caption, const QString& hint) {
        QAction* item = menu->addAction(caption);
        item->setStatusTip(hint);
        item->setToolTip(hint);
        // The row is fetched at click time; endpoints and launcher are captured by reference, so
        // both must outlive the menu's actions.
        QObject::connect(item, &QAction::triggered, menu, [hint, selectedRow, &endpoints, &launcher] {
            RwhoisCommand(hint, selectedRow ? selectedRow() : nullptr, endpoints, launcher);
        });
    };
    // Blank server settings add no item; names are trimmed for both caption and hint.
    for (const QString& server : { endpoints.rwhoisServer1, endpoints.rwhoisServer2 }) {
        if (!server.trimmed().isEmpty())
            addItem(server.trimmed(), RwhoisServerHint(server.trimmed()));
    }
    addItem(u"Other..."_s, u"?"_s);
}
