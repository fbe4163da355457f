#include "framework/Launcher.h"

#include <atomic>

#include <QProcess>

namespace {

// Starts programs with QProcess (argument list, no shell) and opens URLs with xdg-open.
class ProcessLauncher final : public Launcher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        if (program.isEmpty())
            return false;
        return QProcess::startDetached(program, arguments);
    }

    Started startDetachedIn(
        const QString& program, const QStringList& arguments, const QString& workingDirectory) override
    {
        return startProcessIn(program, arguments, workingDirectory);
    }

    bool openUrl(const QUrl& url) override
    {
        if (!url.isValid() || !isOpenableScheme(url))
            return false;
        // The encoded URL always starts with its scheme, so xdg-open can never take it for an option.
        return QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
    }
};

ProcessLauncher g_realLauncher;
std::atomic<Launcher*> g_installed { nullptr };

} // namespace

Launcher& Launcher::instance()
{
    Launcher* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : g_realLauncher;
}

void Launcher::setInstance(Launcher* launcher)
{
    g_installed.store(launcher, std::memory_order_release);
}

Launcher::Started startProcessIn(
    const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    if (program.isEmpty())
        return { 0, QStringLiteral("no program was given") };
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    qint64 pid = 0;
    // The child reports a failed chdir or exec back, so the error names what went wrong.
    if (!process.startDetached(&pid) || pid <= 0)
        return { 0, process.errorString() };
    return { pid, QString() };
}

bool isOpenableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("file");
}
