/*
 * Checks which desktop services are present and reports one fixed text for each that is missing.
 * RealDesktop answers each Probe question from the running desktop, and DesktopCheck::run asks its
 * probe once. Missing services found by direct checks are reported before run returns. The two bus
 * lookups report later from callbacks, with the DesktopCheck as their context.
 */
#include "app/DesktopCheck.h"

#include <QDBusConnection>
#include <QSystemTrayIcon>

#include "platform/dbus/BusNames.h"
#include "platform/desktop/WindowManager.h"

using namespace Qt::StringLiterals;

const QString DesktopCheck::kNoSessionBus
    = u"No session bus (D-Bus) is running: balloons are shown by the tray icon itself, and the SMTP password "
      "is not kept in a keyring."_s;
const QString DesktopCheck::kNoNotifications
    = u"No notification server answers on the session bus: balloons are shown by the tray icon itself."_s;
const QString DesktopCheck::kNoTray
    = u"No system tray is running: minimising to the tray is an ordinary minimise."_s;
const QString DesktopCheck::kNoWindowManager
    = u"No window manager is running: windows cannot be moved, stacked or closed from their frames."_s;
const QString DesktopCheck::kNoLogind
    = u"logind does not answer on the system bus: \"Shut Down...\" cannot power off or restart the computer."_s;

namespace {

class RealDesktop final : public DesktopCheck::Probe {
public:
    // A session bus that is not connected also stops run from asking for the notification server.
    bool sessionBus() override { return QDBusConnection::sessionBus().isConnected(); }
    void notificationServer(QObject* context, std::function<void(bool)> done) override
    {
        BusNames::findService(
            QDBusConnection::sessionBus(), u"org.freedesktop.Notifications"_s, context, std::move(done));
    }
    bool systemTray() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    // Passes through WindowManager::running's optional unchanged, so "no windows to manage" stays
    // distinct from "none running".
    std::optional<bool> windowManager() override { return WindowManager::running(); }
    void logind(QObject* context, std::function<void(bool)> done) override
    {
        BusNames::findService(
            QDBusConnection::systemBus(), u"org.freedesktop.login1"_s, context, std::move(done));
    }
};

} // namespace

std::unique_ptr<DesktopCheck::Probe> DesktopCheck::desktopProbe()
{
    return std::make_unique<RealDesktop>();
}

DesktopCheck::DesktopCheck(
    std::unique_ptr<Probe> probe, std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_report(std::move(report))
{
}

DesktopCheck::~DesktopCheck() = default;

void DesktopCheck::run()
{
    // Without a probe nothing is asked. m_ran is set before any probe call, so every later call
    // returns here.
    if (m_ran || !m_probe)
        return;
    m_ran = true;
    // Without a session bus there is no notification server to ask: one line says both.
    if (!m_probe->sessionBus()) {
        m_report(kNoSessionBus);
    } else {
        // With this as context, the callback that captures this is not run once the check is gone.
        m_probe->notificationServer(this, [this](bool answers) {
            if (!answers)
                m_report(kNoNotifications);
        });
    }
    if (!m_probe->systemTray())
        m_report(kNoTray);
    // Only a held false reports. For example, nullopt (no X11) compares unequal to false, so it
    // reports nothing.
    if (m_probe->windowManager() == false)
        m_report(kNoWindowManager);
    // Asked whatever the session bus answered, since logind is looked up on the system bus.
    m_probe->logind(this, [this](bool answers) {
        if (!answers)
            m_report(kNoLogind);
    });
}
