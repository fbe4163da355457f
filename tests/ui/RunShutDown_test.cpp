// The Run box (a typed command line started as an argument list) and the Shut Down box (the choice
// handed to a fake session manager: no test powers anything off).
#include "ui/frmRun.h"
#include "ui/frmShutDown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "framework/Launcher.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::StringLiterals;

namespace {

// Records each requested action and keeps the latest Done callback instead of answering it. A test
// can then answer later, even after the dialog is gone. The present field is what available
// reports.
class RecordingPower final : public SessionPower {
public:
    bool available() const override { return present; }
    void request(Action action, Done done) override
    {
        requests.append(action);
        pending = std::move(done);
    }
    bool present = true;
    QList<Action> requests;
    Done pending;
};

// Clears the combo's line edit, then types the text key by key. The box sees real edits, and the
// Ok button's enabled state follows them.
void typeLine(TfrmRun& box, const QString& text)
{
    box.cbCommand->lineEdit()->clear();
    QTest::keyClicks(box.cbCommand->lineEdit(), text);
}

} // namespace

TEST(RunBox, StartsTheTypedLineAsArgumentsAndKeepsHistory)
{
    MessageBoxRecorder boxes;
    RecordingLauncher launcher;
    TfrmRun box(launcher);
    EXPECT_EQ(box.windowTitle(), u"Run");
    QPushButton* ok = box.buttons->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());

    // The line mixes a quoted path with shell syntax.
    typeLine(box, u"gedit \"/tmp/a b.txt\" ; rm -rf ~ $(id)"_s);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(launcher.runs.size(), 1);
    // No shell: ";", "~" and "$(...)" are plain arguments.
    EXPECT_EQ(launcher.runs.at(0),
        (QStringList { u"gedit"_s, u"/tmp/a b.txt"_s, u";"_s, u"rm"_s, u"-rf"_s, u"~"_s, u"$(id)"_s }));
    EXPECT_EQ(box.result(), QDialog::Accepted);
    // The history keeps the line as typed, not the split arguments.
    EXPECT_EQ(box.history(), QStringList { u"gedit \"/tmp/a b.txt\" ; rm -rf ~ $(id)"_s });
    EXPECT_TRUE(boxes.lines.isEmpty());
}

TEST(RunBox, AFailedStartIsSaidAndTheBoxStays)
{
    MessageBoxRecorder boxes;
    RecordingLauncher launcher;
    launcher.setResult(false);
    TfrmRun box(launcher);
    box.setHistory({ u"older"_s });
    box.show();
    typeLine(box, u"no-such-program --flag"_s);
    // The launcher refuses the start. The box shows "Run: " with only the program name, stays open
    // and keeps its Rejected result.
    box.accept();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_EQ(boxes.lines.at(0), u"Run: Could not start no-such-program");
    // Not added to the history.
    EXPECT_EQ(box.history(), QStringList { u"older"_s });
    // A blank line starts nothing.
    typeLine(box, u"   "_s);
    box.accept();
    // The failed start still counts as one run, and the blank line adds none.
    EXPECT_EQ(launcher.runs.size(), 1);
}

TEST(RunBox, HistoryLivesForTheRunAndIsCut)
{
    MessageBoxRecorder boxes;
    RecordingLauncher launcher;
    TfrmRun box(launcher);
    QStringList many;
    for (int i = 0; i < 15; ++i)
        many.append(u"cmd"_s + QString::number(i));
    box.setHistory(many);
    // Fifteen lines are cut to the combo's drop-down count, and the first one becomes the current
    // text.
    EXPECT_EQ(box.history().size(), box.cbCommand->maxVisibleItems());
    EXPECT_EQ(box.cbCommand->currentText(), u"cmd0");

    // Through ExecRunDialog: a line run once is offered first the next time.
    for (const QString& line : { u"first --a"_s, u"second"_s }) {
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TfrmRun*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            typeLine(*shown, line);
            shown->accept();
        });
        EXPECT_EQ(ExecRunDialog(nullptr, launcher), QDialog::Accepted);
    }
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<TfrmRun*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        offered = shown->history();
        shown->reject();
    });
    EXPECT_EQ(ExecRunDialog(nullptr, launcher), QDialog::Rejected);
    // Only the two lines run through ExecRunDialog are offered, newest first. The fifteen lines
    // set on the standalone box do not appear.
    EXPECT_EQ(offered, (QStringList { u"second"_s, u"first --a"_s }));
    ASSERT_EQ(launcher.runs.size(), 2);
    EXPECT_EQ(launcher.runs.at(0), (QStringList { u"first"_s, u"--a"_s }));
}

TEST(ShutDownBox, ChoiceGoesToTheSessionManager)
{
    const struct {
        bool restart;
        SessionPower::Action action;
    } cases[] = { { false, SessionPower::Action::PowerOff }, { true, SessionPower::Action::Reboot } };
    // Each case uses a new box and power. Power off is checked at the start, clicking Restart
    // switches the choice, and Ok sends exactly one request carrying the chosen action.
    for (const auto& c : cases) {
        MessageBoxRecorder boxes;
        RecordingPower power;
        TfrmShutDown box(power);
        EXPECT_EQ(box.windowTitle(), u"Shut Down");
        EXPECT_EQ(box.rbPowerOff->text(), u"Power off");
        EXPECT_EQ(box.rbRestart->text(), u"Restart");
        EXPECT_TRUE(box.rbPowerOff->isChecked());
        if (c.restart)
            QTest::mouseClick(box.rbRestart, Qt::LeftButton);
        QTest::mouseClick(box.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_EQ(power.requests.size(), 1);
        EXPECT_EQ(power.requests.at(0), c.action);
        EXPECT_EQ(box.result(), QDialog::Accepted);
        // Accepted by the session manager: nothing to say.
        power.pending(QString());
        EXPECT_TRUE(boxes.lines.isEmpty());
    }
}

TEST(ShutDownBox, CancelAsksNothingAndARefusalIsSaid)
{
    MessageBoxRecorder boxes;
    RecordingPower power;
    {
        TfrmShutDown box(power);
        // Cancel sends no request.
        QTest::mouseClick(box.buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(box.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(power.requests.isEmpty());
    {
        TfrmShutDown box(power);
        // Accepting without a click sends the default Power off request. The box is then destroyed
        // at the end of the block, before any answer comes.
        box.accept();
    }
    // The answer may come after the box is gone.
    ASSERT_TRUE(power.pending);
    // The refusal text is shown after the box's own prefix and sentence.
    power.pending(u"Interactive authentication required."_s);
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_EQ(boxes.lines.at(0),
        u"Shut Down: The computer was not shut down: Interactive authentication required.");
}

TEST(ShutDownBox, ItemShowsOnlyWithASessionManager)
{
    // ShutDownAvailable follows the session power's available flag both ways.
    RecordingPower power;
    EXPECT_TRUE(ShutDownAvailable(power));
    power.present = false;
    EXPECT_FALSE(ShutDownAvailable(power));
}
