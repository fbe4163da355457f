/*
 * Drives the Recognize dialog, which edits friendly names stored in an ini file in a temporary
 * home. The fixture makes two connection rows and a FriendlyNames store over that file. open()
 * builds the dialog with a Context of callbacks that hand out the rows, record the label text and
 * count repaints, then prefills it from the first row. The tests check the prefilled fields, what
 * Enter, Escape and the Stop option write to the file, and how the rows, the label and the repaint
 * count change.
 */
#include "names/forms/unRecognize.h"

#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

class RecognizeDialogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home exists before ini and names are built over a
    // path inside it.
    RecognizeDialogTest()
        : ini(home.home() + u"qrvfnames.ini"_s)
        , names(ini)
    {
        row.RemoteIP = u"192.0.2.10"_s;
        row.setResolvedRemoteHost(u"srv.example"_s);
        row.Recognized = u"???"_s;
        other.RemoteIP = u"192.0.2.11"_s;
        other.setResolvedRemoteHost(u"other.example"_s);
        other.Recognized = u"Web Server"_s;
    }
    std::unique_ptr<TfrmRecog> open()
    {
        TfrmRecog::Context ctx;
        // Both rows are handed out so a save can be checked to rename only the row it matches.
        ctx.rows = [this] { return std::vector<TConnection*> { &row, &other }; };
        // Starts from "unchanged" so a test can tell whether the callback ran at all.
        ctx.setRecognizedLabel = [this](const QString& t) { label = t; };
        ctx.repaintList = [this] { ++repaints; };
        auto dlg = std::make_unique<TfrmRecog>(names, ctx);
        // Fills the fields from this row, or from the stored entry for its current name when one
        // exists.
        dlg->prefill(row);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    QByteArray fileText() const
    {
        QFile f(ini.fileName());
        // Gives "<missing>" when the file cannot be opened, so contains checks fail instead of
        // searching nothing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TempHome home;
    IniFile ini;
    FriendlyNames names;
    TConnection row;
    TConnection other;
    QString label = u"unchanged"_s;
    int repaints = 0;
};

TEST_F(RecognizeDialogTest, PrefillFromTheRowWhenTheNameHasNoEntry)
{
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), u"Recognize"_s);
    EXPECT_EQ(dlg->Edit3->text(), u"???"_s);
    EXPECT_EQ(dlg->Edit1->text(), u"srv.example"_s);
    EXPECT_EQ(dlg->Edit2->text(), u"192.0.2.10"_s);
    EXPECT_TRUE(dlg->optExact->isChecked());
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(RecognizeDialogTest, PrefillFromTheStoredEntry)
{
    // Empty host, an IP prefix and partial set to true: prefill should pick the partial option
    // from this entry.
    ASSERT_TRUE(names.SaveFriendlyName(QString(), u"192.0.2."_s, u"Lab"_s, true));
    row.Recognized = u"Lab"_s;
    auto dlg = open();
    EXPECT_EQ(dlg->Edit1->text(), QString()); // stored as the empty marker
    EXPECT_EQ(dlg->Edit2->text(), u"192.0.2."_s);
    EXPECT_TRUE(dlg->optPartial->isChecked());
    EXPECT_EQ(dlg->lblMatch->text(), u"If a connection partially matches either:"_s);
}

TEST_F(RecognizeDialogTest, LabelsFollowTheOption)
{
    auto dlg = open();
    EXPECT_EQ(dlg->lblMatch->text(), u"If a connection exactly matches either:"_s);
    EXPECT_EQ(dlg->lblName->text(), u"Quorvel will recognize it with friendly name:"_s);
    // optStop switches the match label to the partial wording and the name label to the removal
    // wording; exact restores the recognize wording.
    QTest::mouseClick(dlg->optStop, Qt::LeftButton);
    EXPECT_EQ(dlg->lblMatch->text(), u"If a connection partially matches either:"_s);
    EXPECT_EQ(dlg->lblName->text(), u"Quorvel will no longer recognize it as:"_s);
    QTest::mouseClick(dlg->optExact, Qt::LeftButton);
    EXPECT_EQ(dlg->lblName->text(), u"Quorvel will recognize it with friendly name:"_s);
}

TEST_F(RecognizeDialogTest, EscapeClosesWithoutSaving)
{
    auto dlg = open();
    dlg->Edit3->setText(u"Home Server"_s);
    QTest::keyClick(dlg->Edit3, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    // The ini file was never created, so nothing was written.
    EXPECT_FALSE(QFile::exists(ini.fileName()));
    EXPECT_EQ(row.Recognized, u"???"_s);
    EXPECT_EQ(label, u"unchanged"_s);
}

TEST_F(RecognizeDialogTest, EnterSavesAppliesAndRepaints)
{
    auto dlg = open();
    dlg->Edit3->setText(u"Home Server"_s);
    QTest::keyClick(dlg->Edit3, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("[Home Server]")) << text.constData();
    EXPECT_TRUE(text.contains("Hostname=srv.example")) << text.constData();
    EXPECT_TRUE(text.contains("IP=192.0.2.10")) << text.constData();
    // partial=0 is how the exact option is stored.
    EXPECT_TRUE(text.contains("partial=0")) << text.constData();
    EXPECT_EQ(row.Recognized, u"Home Server"_s);
    // other has a different host and IP, so its name stays.
    EXPECT_EQ(other.Recognized, u"Web Server"_s);
    EXPECT_EQ(label, u"Home Server"_s);
    EXPECT_EQ(repaints, 1);
}

TEST_F(RecognizeDialogTest, RefusedNameShowsAnErrorAndKeepsTheDialogOpen)
{
    MessageBoxRecorder boxes;
    auto dlg = open();
    // The name holds "]", which the save refuses: an error box is shown and nothing is written.
    dlg->Edit3->setText(u"Bad]Name"_s);
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    // value() gives an empty string when no box was recorded, so the check fails instead of
    // reading out of range.
    const QString shown = boxes.lines.value(boxes.lines.size() - 1);
    EXPECT_TRUE(shown.startsWith(u"Error: "_s)) << qPrintable(shown);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(ini.fileName()));
    EXPECT_EQ(repaints, 0);
}

TEST_F(RecognizeDialogTest, StopErasesTheNameAndResetsItsRows)
{
    ASSERT_TRUE(names.SaveFriendlyName(u"other.example"_s, QString(), u"Web Server"_s, false));
    ASSERT_TRUE(names.SaveFriendlyName(u"srv.example"_s, QString(), u"Web"_s, false));
    row.Recognized = u"Web"_s;
    auto dlg = open();
    QTest::mouseClick(dlg->optStop, Qt::LeftButton);
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(fileText().contains("[Web]"));
    EXPECT_EQ(label, u"???"_s);
    EXPECT_EQ(row.Recognized, u"???"_s);
    // "Web Server" holds "Web": reset, then named again by its own entry.
    EXPECT_EQ(other.Recognized, u"Web Server"_s);
    EXPECT_EQ(repaints, 1);
}

TEST_F(RecognizeDialogTest, AFileWithLinesTheReaderSkipsIsKeptAsACopyAndTheUserIsTold)
{
    // The third line has no key=value form; saving keeps the whole old file as a
    // qrvfnames.ini.bad-* copy and tells the user once.
    const QByteArray content = "[Lab]\r\nHostname=lab.example\r\nnot a key line\r\n";
    {
        QFile f(ini.fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    MessageBoxRecorder boxes;
    auto dlg = open();
    dlg->Edit3->setText(u"Home Server"_s);
    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    // The suffix after "bad-" varies, so the copy is found by pattern and exactly one is expected.
    const QStringList copies = QDir(home.home()).entryList({ u"qrvfnames.ini.bad-*"_s }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(home.home() + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), content);
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Recognize"_s);
    EXPECT_TRUE(boxes.all[0].text.endsWith(u"the old file was kept as "_s + home.home() + copies.first()))
        << boxes.all[0].text.toStdString();
    // The save still goes ahead after the copy is made.
    EXPECT_TRUE(fileText().contains("[Home Server]"));
}

} // namespace
