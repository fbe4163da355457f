#include "app/KeyringStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#ifdef QRV_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"Quorvel Professional 5"_s;
// A keyring that does not answer in this time is treated as absent.
constexpr int kTimeoutMs = 5000;

#ifdef QRV_HAVE_KEYCHAIN
// Runs a job to its end. The job works over D-Bus, so this waits in a local event loop; it is
// used only at start-up and when the settings are saved.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}
#endif

} // namespace

bool KeyringStore::available()
{
#ifdef QRV_HAVE_KEYCHAIN
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    for (const QString& service :
        { u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s, u"org.kde.kwalletd5"_s }) {
        if (bus.interface()->isServiceRegistered(service).value())
            return true;
    }
#endif
    return false;
}

std::optional<QString> KeyringStore::read(const QString& name)
{
#ifdef QRV_HAVE_KEYCHAIN
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(name);
    if (runJob(job))
        return job.textData();
#else
    Q_UNUSED(name);
#endif
    return std::nullopt;
}

bool KeyringStore::write(const QString& name, const QString& secret)
{
#ifdef QRV_HAVE_KEYCHAIN
    QKeychain::WritePasswordJob job(kService);
    job.setKey(name);
    job.setTextData(secret);
    return runJob(job);
#else
    Q_UNUSED(name);
    Q_UNUSED(secret);
    return false;
#endif
}
