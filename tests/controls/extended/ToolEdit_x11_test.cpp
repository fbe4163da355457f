// A file dropped on the file-name edit from another program, with real pointer input on a
// private desktop (tests/support/X11Desktop.h): the drag source runs in a process of its own
// (DragSource.cpp), so the drop reaches the edit through the X server's drag-and-drop protocol.
#include "controls/extended/ToolEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/TestPaths.h"
#include "tests/support/X11Desktop.h"

using namespace Qt::StringLiterals;

namespace {

// Counts the drag events that reach a widget.
class DragCounter final : public QObject {
public:
    // Counts DragEnter and DragMove and returns false, so every event still reaches the edit.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            ++seen;

        return false;
    }
    int seen = 0;
};

class FileDropDesktop : public ::testing::Test {
protected:
    // The host is placed and sized on the private desktop, and the filter is installed only once
    // the window is exposed.
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<QWidget>();
        host->setWindowTitle(u"file edit test"_s);
        auto* layout = new QVBoxLayout(host.get());
        edit = new TFilenameEdit(host.get());
        edit->setMinimumWidth(260);
        layout->addWidget(edit);
        host->move(360, 60);
        host->resize(320, 90);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        edit->installEventFilter(&drags);
    }
    // Releases the button in case a test stopped mid-drag, and stops the drag source, waiting up
    // to five seconds. The host is destroyed here, while drags still exists, instead of after it
    // in member order.
    void TearDown() override
    {
        if (desktop)
            xdotool({ u"mouseup"_s, u"1"_s });
        if (source.state() != QProcess::NotRunning) {
            source.kill();
            source.waitForFinished(5000);
        }
        host.reset();
    }
    // rc starts at −1, so a command that did not run counts as a failure, like any nonzero exit.
    bool xdotool(const QStringList& args) const
    {
        int rc = -1;
        desktop->run(u"xdotool"_s, args, &rc);
        return rc == 0;
    }
    bool moveTo(QPoint global) const
    {
        return xdotool({ u"mousemove"_s, QString::number(global.x()), QString::number(global.y()) });
    }
    // Starts the drag source with the files; its area on the screen.
    QRect startSource(const QStringList& files)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, desktop->display());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        source.setProcessEnvironment(env);
        source.start(TestBinaryDir() + QStringLiteral("/tests/controls/qrv_dragsource"), files);
        if (!source.waitForStarted(10000))
            return {};
        QRect area;
        X11Desktop::waitFor(
            [&] {
                while (source.canReadLine()) {
                    const QStringList words = QString::fromUtf8(source.readLine()).split(u' ');
                    if (words.size() == 5 && words[0] == u"ready"_s)
                        area = QRect(
                            words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].trimmed().toInt());
                }
                return area.isValid() || source.state() == QProcess::NotRunning;
            },
            20000);
        return area;
    }
    // The source's report of how the drag ended ("dropped <action>").
    QString sourceResult()
    {
        QString result;
        X11Desktop::waitFor(
            [&] {
                while (source.canReadLine()) {
                    const QString line = QString::fromUtf8(source.readLine()).trimmed();
                    if (line.startsWith(u"dropped"_s))
                        result = line;
                }
                return !result.isEmpty() || source.state() == QProcess::NotRunning;
            },
            15000);
        return result;
    }
    // Presses on from, moves to the edit in steps (letting both programs answer each step), and
    // releases there.
    void dragTo(QPoint from, QPoint to)
    {
        ASSERT_TRUE(moveTo(from));
        ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
        for (int step = 1; step <= 8; ++step) {
            ASSERT_TRUE(moveTo(from + (to - from) * step / 8));
            QTest::qWait(50);
        }
        ASSERT_TRUE(X11Desktop::waitFor([&] { return drags.seen > 0; }, 15000)) << "no drag reached the edit";
        ASSERT_TRUE(moveTo(to + QPoint(1, 0)));
        QTest::qWait(100);
        ASSERT_TRUE(xdotool({ u"mouseup"_s, u"1"_s }));
    }

    X11Desktop* desktop = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> host;
    TFilenameEdit* edit = nullptr;
    DragCounter drags;
    QProcess source;
};

} // namespace

// Two files are offered, but without multiple selection only the first becomes the name. Its blank
// makes the text quoted. The target lies one button width left of the centre, so the pointer sits
// over the text rather than the button.
TEST_F(FileDropDesktop, AFileDroppedFromAnotherProgramBecomesTheFileName)
{
    const QString dropped = dir.filePath(u"dropped file.wav"_s);
    QFile(dropped).open(QIODevice::WriteOnly);
    int drops = 0;
    QObject::connect(edit, &TFileDirEdit::OnDropFiles, [&] { ++drops; });
    edit->SetAcceptFiles(true);
    const QRect area = startSource({ dropped, dir.filePath(u"second"_s) });
    ASSERT_TRUE(area.isValid()) << "the drag source did not come up";
    const QPoint target = edit->mapToGlobal(edit->rect().center() - QPoint(edit->ButtonWidth(), 0));
    dragTo(area.center(), target);
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drops == 1; }, 15000));
    EXPECT_EQ(edit->FileName(), dropped);
    EXPECT_EQ(edit->text(), u'"' + dropped + u'"');
    EXPECT_EQ(sourceResult(), u"dropped 1"_s); // Qt::CopyAction
}

// The loop is written out instead of calling dragTo, because dragTo requires a drag event to reach
// the edit. Here none does, and drags.seen stays 0.
TEST_F(FileDropDesktop, AnEditThatTakesNoFilesRefusesTheDrop)
{
    edit->setText(u"unchanged"_s);
    const QString dropped = dir.filePath(u"refused"_s);
    QFile(dropped).open(QIODevice::WriteOnly);
    const QRect area = startSource({ dropped });
    ASSERT_TRUE(area.isValid()) << "the drag source did not come up";
    const QPoint target = edit->mapToGlobal(edit->rect().center() - QPoint(edit->ButtonWidth(), 0));
    ASSERT_TRUE(moveTo(area.center()));
    ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(moveTo(area.center() + (target - area.center()) * step / 8));
        QTest::qWait(50);
    }
    QTest::qWait(300);
    ASSERT_TRUE(xdotool({ u"mouseup"_s, u"1"_s }));
    EXPECT_EQ(sourceResult(), u"dropped 0"_s); // Qt::IgnoreAction
    EXPECT_EQ(edit->text(), u"unchanged"_s);
    EXPECT_EQ(drags.seen, 0);
}
