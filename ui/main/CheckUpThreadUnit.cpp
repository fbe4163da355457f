#include "ui/main/CheckUpThreadUnit.h"

#include <QPointer>

#include "core/ConnectionTable.h"
#include "core/Endpoints.h"
#include "core/HttpGet.h"
#include "framework/MessageBox.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

// Only the first five characters count; a few more are read so that a short file is told apart.
constexpr qint64 kVersionBytes = 16;

} // namespace

std::optional<int> VersionFileNumber(const QByteArray& versionFile)
{
    const QByteArray head = versionFile.left(5);
    if (head.isEmpty())
        return std::nullopt;
    for (const char c : head) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return head.toInt();
}

bool UpdateAnnounced(const QByteArray& versionFile)
{
    const std::optional<int> number = VersionFileNumber(versionFile);
    return number && *number > kThisRelease;
}

TCheckUp* TCheckUp::start(TfrmMain& window, const ConnectionTable& table, const EndpointValues& endpoints)
{
    if (endpoints.updateCheckUrl.isEmpty())
        return nullptr;
    return new TCheckUp(window, table, endpoints);
}

TCheckUp::TCheckUp(TfrmMain& window, const ConnectionTable& table, const EndpointValues& endpoints)
    : QObject(&window)
    , m_window(window)
    , m_table(table)
    , m_endpoints(endpoints)
    , m_get(new HttpGet(this))
{
    setObjectName(u"TCheckUp"_s);
    m_window.SetStatusText(u"Checking for update..."_s);
    // Queued: the question's box runs its own event loop, outside the request's stack.
    connect(
        m_get, &HttpGet::finished, this,
        [this](bool ok, const QByteArray& body, const QString&) { answered(ok, body); },
        Qt::QueuedConnection);
    HttpGet::Request request;
    request.url = m_endpoints.updateCheckUrl;
    request.userAgent = kVersionCheckerAgent;
    request.maxBytes = kVersionBytes;
    request.timeoutMs = m_endpoints.httpTimeoutMs;
    m_get->start(request);
}

// Freed with the window (the program ends), it leaves the window alone.
TCheckUp::~TCheckUp() = default;

void TCheckUp::answered(bool ok, const QByteArray& body)
{
    if (ok && UpdateAnnounced(body)) {
        // The box waits for the user: the program may end meanwhile, and this check with it.
        const QPointer<TCheckUp> self(this);
        const int answer = MsgBox::show(
            u"An update for Quorvel is available.  Click OK to go to the Quorvel Professional homepage.\n\n"
            "This message will continue to appear unless you upgrade or turn off \"Check For Updates\" in Options."_s,
            u"Update Available"_s, MsgBox::kOkCancel | MsgBox::kIconInformation);
        if (!self)
            return;
        // The Help menu's homepage command: the page, then the program minimises.
        if (answer == MsgBox::kIdOk && m_window.OpenEndpointClick(m_endpoints.productHomepageUrl))
            m_window.minimizeProgram();
    }
    m_window.SetStatusText(m_table.StatusBaseText());
    deleteLater();
}
