#pragma once

// Runs a child of a test in a private network namespace that unshare(1) makes, with the loopback
// interface up, so that what the child sends, kills or sets never reaches the machine's own network.
// The child is a shell script of the test's (it sets up links, routes, servers and mounts of its own,
// then starts the program whose tests run inside); the test gets back its output and exit status, and
// skips with the reason where the tools or the namespaces are not to be had (under CI a skip fails:
// tests/support/CiSkips.h).

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/FindTool.h"

namespace PrivateNetwork {

// The exit status with which the script says its set-up was refused (a link, a route, a mount, a
// server that did not come up): the test skips, showing the child's output.
inline constexpr int kSetupRefused = 77;

struct Child {
    // unshare's options besides --net: other namespaces (--mount, --pid --fork) and --map-root-user
    // (a user namespace whose root owns the rest, when the test is not run by root).
    QStringList unshareOptions;
    // The programs the script runs besides ip; it finds them on the PATH or in /usr/sbin and /sbin,
    // as TestTools::findTool does.
    QStringList tools;
    // Runs in sh once the loopback interface is up, with `arguments` as "$1", "$2"...; exits with
    // kSetupRefused when its set-up fails.
    QString script;
    QStringList arguments;
    // System files the child sees with other contents, as (file, contents): each is written to a
    // temporary file and bound over the file in a mount namespace of the child's own (--mount is
    // added), so the machine's own file is never written.
    QList<std::pair<QString, QByteArray>> files;
    // Variables added to the child's environment.
    QList<std::pair<QString, QString>> environment;
    int timeoutMs = 120000;
};

// How the child ended.
struct Result {
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error, as they came
};

// The Debian package a tool comes in, for the skip's reason.
inline QString packageOf(const QString& tool)
{
    if (tool == QLatin1String("unshare") || tool == QLatin1String("nsenter"))
        return QStringLiteral("util-linux");
    if (tool == QLatin1String("ip"))
        return QStringLiteral("iproute2");
    if (tool == QLatin1String("dnsmasq"))
        return QStringLiteral("dnsmasq-base");
    return tool;
}

// unshare's options for the child.
inline QStringList unshareOptions(const Child& child)
{
    QStringList options = QStringList { QStringLiteral("--net") } + child.unshareOptions;
    if (!child.files.isEmpty() && !options.contains(QStringLiteral("--mount")))
        options << QStringLiteral("--mount");
    return options;
}

// Why the child cannot run here (a tool missing, namespaces refused), or empty when it can.
inline QString unavailable(const Child& child)
{
    QStringList missing;
    for (const QString& tool :
        QStringList { QStringLiteral("unshare"), QStringLiteral("ip") } + child.tools) {
        if (TestTools::findTool(tool).isEmpty())
            missing << tool + QStringLiteral(" (Debian ") + packageOf(tool) + u')';
    }
    if (!missing.isEmpty())
        return QStringLiteral("needs ") + missing.join(QStringLiteral(", "))
            + QStringLiteral("; scripts/setup installs them");
    const QStringList options = unshareOptions(child);
    if (QProcess::execute(
            TestTools::findTool(QStringLiteral("unshare")), options + QStringList { QStringLiteral("true") })
        != 0)
        return QStringLiteral("private namespaces are not permitted here (unshare ") + options.join(u' ')
            + QStringLiteral(" refused)");
    return {};
}

// Runs the child to its end (or its time-out, when it is killed). A child that did not start or
// end says why in the output.
inline Result run(const Child& child)
{
    Result result;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The administrator's folders, where findTool looks too; then the loopback interface, which a
    // new namespace has down; then the files bound over the system's.
    QString prologue = QStringLiteral("PATH=\"$PATH:/usr/sbin:/sbin\"; export PATH\n"
                                      "ip link set lo up || exit 77\n");
    QTemporaryDir dir;
    for (qsizetype i = 0; i < child.files.size(); ++i) {
        const auto& [target, contents] = child.files[i];
        QFile file(dir.filePath(QStringLiteral("file%1").arg(i)));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
            result.output = QStringLiteral("cannot write the contents of ") + target + QStringLiteral(": ")
                + file.errorString();
            return result;
        }
        file.close();
        // Passed in the environment, so that no path needs quoting in the script.
        const QString variable = QStringLiteral("QRV_NS_FILE%1").arg(i);
        env.insert(variable, file.fileName());
        prologue += QStringLiteral("mount --bind \"$%1\" '%2' || exit 77\n").arg(variable, target);
    }
    QProcess process;
    // LeakSanitizer cannot follow a child in another namespace.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const auto& [name, value] : child.environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TestTools::findTool(QStringLiteral("unshare")),
        unshareOptions(child)
            + QStringList { QStringLiteral("sh"), QStringLiteral("-c"), prologue + child.script,
                QStringLiteral("sh") }
            + child.arguments);
    result.finished = process.waitForFinished(child.timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The whole check, as the last step of a test: skips where the child cannot run here or its set-up
// was refused; otherwise the child must end well and its output must report `passed` tests passed
// (so that a filter that matches nothing, or a child that stops early, fails).
inline void expectChildTestsPass(const Child& child, int passed)
{
    const QString why = unavailable(child);
    if (!why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const Result result = run(child);
    ASSERT_TRUE(result.finished) << "the child did not run to its end (in at most " << child.timeoutMs
                                 << " ms):\n"
                                 << qPrintable(result.output);
    if (result.exitCode == kSetupRefused)
        GTEST_SKIP() << "could not set up the private network: " << qPrintable(result.output);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.output);
    const QString summary = QStringLiteral("[  PASSED  ] %1 %2.")
                                .arg(passed)
                                .arg(passed == 1 ? QStringLiteral("test") : QStringLiteral("tests"));
    EXPECT_TRUE(result.output.contains(summary)) << qPrintable(result.output);
}

} // namespace PrivateNetwork
