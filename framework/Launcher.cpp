#include "framework/Launcher.h"

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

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
    bool openUrlFollowed(const QUrl& url, QObject* context, Failure failed) override
    {
        return OpenWithXdgOpen(url, context, std::move(failed));
    }
};

// The most of a handler's error output kept for its reason (the tail).
constexpr qsizetype kKeptErrorBytes = 4096;

// Why a handler failed: the last line it wrote on its error output, else how it ended.
QString failureReason(const QByteArray& errors, int exitCode, QProcess::ExitStatus status)
{
    const QList<QByteArray> lines = errors.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromLocal8Bit(*line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (status != QProcess::NormalExit)
        return u"xdg-open was ended by a signal"_s;
    return u"xdg-open ended with status "_s + QString::number(exitCode);
}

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

bool Launcher::openUrlFollowed(const QUrl& url, QObject*, Failure)
{
    return openUrl(url);
}

bool OpenWithXdgOpen(const QUrl& url, QObject* context, Launcher::Failure failed)
{
    if (!url.isValid() || !isOpenableScheme(url))
        return false;
    const QString program = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (program.isEmpty())
        return false;
    // Owned by the application, so that one still running at the end is stopped with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    // The encoded URL always starts with its scheme, so xdg-open can never take it for an option.
    process->setArguments({ url.toString(QUrl::FullyEncoded) });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto errors = std::make_shared<QByteArray>();
    const bool watched = context != nullptr;
    const QPointer<QObject> receiver(context);
    const auto tell = [failed = std::move(failed), watched, receiver](const QString& reason) {
        if (failed && (!watched || receiver))
            failed(reason);
    };
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        errors->append(process->readAllStandardError());
        if (errors->size() > kKeptErrorBytes)
            errors->remove(0, errors->size() - kKeptErrorBytes);
    });
    QObject::connect(process, &QProcess::finished, process,
        [process, errors, tell](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            errors->append(process->readAllStandardError());
            if (status == QProcess::NormalExit && exitCode == 0)
                return;
            tell(failureReason(*errors, exitCode, status));
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            tell(u"xdg-open could not be started: "_s + process->errorString());
        });
    process->start();
    return true;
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
