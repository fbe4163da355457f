// The real kestrune started as a process (offscreen) with its settings file damaged or something
// else in its place: the file is left exactly as it was, and the tuner says why.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "tests/support/TestPaths.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// The built tuner binary, found under the test build folder.
const QString kBinary = TestBinaryDir() + QStringLiteral("/tuner/kestrune");

struct BadFile {
    const char* name;
    // An int rather than the enum, so that -1 can mean a regular file with bytes.
    int kind; // a HostileFiles::Kind, or -1 for a regular file with bytes
    QByteArray bytes;
};

class KestruneBadFile : public ::testing::TestWithParam<BadFile> { };

TEST_P(KestruneBadFile, IsLeftAsItWasAndReported)
{
    const BadFile& c = GetParam();
    ASSERT_TRUE(QFile::exists(kBinary)) << kBinary.toStdString();
    TempHome home;
    // The path is built by hand because the child process, not this one, resolves the settings
    // folder. The config folder is made so the hostile entry has a place to go.
    const QString path = home.path() + u"/config/Kestrune1.ini"_s;
    QDir().mkpath(home.path() + u"/config"_s);
    if (c.kind >= 0) {
        ASSERT_FALSE(HostileFiles::make(path, HostileFiles::Kind(c.kind)).isEmpty());
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    const std::string before = HostileFiles::fingerprint(path);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QRV_HOME and QRV_CONFIG point the child at the temporary folders, and the offscreen platform
    // lets it run without a display.
    env.insert(u"QRV_HOME"_s, home.path() + u"/home"_s);
    env.insert(u"QRV_CONFIG"_s, home.path() + u"/config"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kBinary, {});
    ASSERT_TRUE(p.waitForStarted(10000));

    // Until it says so, or the file changed (the fault this guards against), or it ended.
    QElapsedTimer timer;
    timer.start();
    QString errors;
    // Polls every 100 ms for at most 60 s, collecting stderr as it arrives.
    while (timer.elapsed() < 60000 && !errors.contains(u"was not read cleanly"_s)
        && HostileFiles::fingerprint(path) == before && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        errors += QString::fromLocal8Bit(p.readAllStandardError());
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    // The SIGKILL sent just above ends the child however far it got. The stderr left over is read
    // after it exits.
    p.waitForFinished(10000);
    errors += QString::fromLocal8Bit(p.readAllStandardError());

    EXPECT_TRUE(errors.contains(u"was not read cleanly"_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(path)) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u".."_s)) << "one full stop ends each sentence: " << errors.toStdString();
    EXPECT_EQ(HostileFiles::fingerprint(path), before);
    if (c.kind < 0) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
    }
}

// Parameter names become test names, which gtest allows only with letters, digits and underscores,
// hence link_to_dev_zero. The binary case gives its length, 42, because its literal starts with a
// zero byte, and repeats it 64 times to make 2688 bytes.
INSTANTIATE_TEST_SUITE_P(Files, KestruneBadFile,
    ::testing::Values(BadFile { "fifo", int(HostileFiles::Kind::Fifo), {} },
        BadFile { "folder", int(HostileFiles::Kind::Folder), {} },
        BadFile { "link_to_dev_zero", int(HostileFiles::Kind::DeviceLink), {} },
        BadFile { "huge", int(HostileFiles::Kind::Huge), {} },
        BadFile { "binary", -1,
            QByteArray("\x00\x01\x02\xff[Settings]\x00OriginalSettingsRecorded=1\n", 42).repeated(64) },
        BadFile { "slots_and_a_broken_header", -1,
            "[User Setting 1]\r\nTcpWindowSize=65535\r\nDefaultTTL=64\r\n[User Setting 2\r\nMTU=1400\r\n" }),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

} // namespace
