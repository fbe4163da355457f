/*
 * Asks a configured address-echo service for this machine's external address over HTTP and hands
 * the answer, stripped of line breaks, to a callback. GetExternalIP creates an ExternalIPQuery
 * owned by the caller's context. The query sets the wait cursor and starts the request. When the
 * request finishes, it restores the cursor, schedules its own deletion and calls the callback with
 * the text, or with an empty string on failure. GetExternalIPAddressClick shows the result in an
 * input box, or a message when no service URL is set.
 */
#include "ui/ExternalIP.h"

#include <QCursor>
#include <QGuiApplication>

#include "core/Endpoints.h"
#include "core/HttpGet.h"
#include "framework/InputBox.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

// The echo answers with an address: a kilobyte is plenty.
constexpr qint64 kAnswerBytes = 1024;

// One query: the busy cursor from its start to its end, whichever way it ends.
class ExternalIPQuery final : public QObject {
public:
    // Parented to context, so a context destroyed before the answer takes the query with it; the
    // destructor then restores the cursor.
    ExternalIPQuery(
        QObject* context, const EndpointValues& endpoints, std::function<void(const QString&)> done)
        : QObject(context)
        , m_done(std::move(done))
        , m_get(new HttpGet(this))
    {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Queued: the answer's box runs its own event loop, outside the request's stack.
        connect(
            m_get, &HttpGet::finished, this,
            [this](bool ok, const QByteArray& body, const QString&) {
                QGuiApplication::restoreOverrideCursor();
                // Cleared so the destructor does not restore the cursor a second time.
                m_cursor = false;
                // The callback is moved out so the query no longer holds it; deleteLater deletes
                // only back in the event loop, after done has run.
                const auto done = std::move(m_done);
                deleteLater();
                done(ok ? ExternalIPText(body) : QString());
            },
            Qt::QueuedConnection);
        HttpGet::Request request;
        request.url = endpoints.externalIpUrl;
        request.accept = "text/html, */*";
        request.maxBytes = kAnswerBytes;
        request.timeoutMs = endpoints.httpTimeoutMs;
        m_get->start(request);
    }
    ~ExternalIPQuery() override
    {
        if (m_cursor)
            QGuiApplication::restoreOverrideCursor();
    }
    Q_DISABLE_COPY_MOVE(ExternalIPQuery)

private:
    std::function<void(const QString&)> m_done;
    HttpGet* m_get;
    bool m_cursor = true;
};

} // namespace

QString ExternalIPText(const QByteArray& answer)
{
    QString text = QString::fromUtf8(answer);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

bool GetExternalIP(
    QObject* context, const EndpointValues& endpoints, std::function<void(const QString& address)> done)
{
    // With no URL, no query is made and the callback is never called.
    if (endpoints.externalIpUrl.isEmpty())
        return false;
    new ExternalIPQuery(context, endpoints, std::move(done));
    return true;
}

void GetExternalIPAddressClick(QObject* context, const EndpointValues& endpoints)
{
    const bool asked = GetExternalIP(context, endpoints, [](const QString& address) {
        // A copy is passed because address is const and query takes the text as a modifiable
        // QString.
        QString text = address;
        InputBox::query(u"External IP"_s, u"Your external IP address is: "_s, text);
    });
    if (!asked)
        MsgBox::show(u"No address-echo service is configured (externalIpUrl in the section Endpoints of the "
                     "settings)."_s,
            u"External IP"_s, MsgBox::kIconInformation);
}
