// The edits with a button on the offscreen platform: the file name, the button and its shortcut,
// the dialog flow through a scripted runner (and once through Qt's own dialog), dropped files,
// the glyphs and the popup.
#include "controls/extended/ToolEdit.h"

#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/ModalDialogs.h"

using namespace Qt::StringLiterals;
using namespace ToolEdit;

namespace {

// A dialog runner that records what it was given and answers as told.
class ScriptedRunner final : public FileDialogRunner {
public:
    // Counts the call and copies the incoming settings into given before changing anything, so a
    // test sees exactly what the edit passed. On a false answer the settings are returned
    // untouched. Otherwise chosen becomes both fileName and the only entry of files. The parent
    // widget is ignored.
    bool execute(TFileDialogSettings& dialog, QWidget*) override
    {
        ++runs;
        given = dialog;
        if (!answer)
            return false;
        dialog.fileName = chosen;
        dialog.files = { chosen };
        return true;
    }
    // runs counts calls, answer picks accept or cancel, chosen is the name handed back, and given
    // holds the settings of the latest call.
    int runs = 0;
    bool answer = true;
    QString chosen;
    TFileDialogSettings given;
};

// Each test gets a fresh temporary folder and a shown host holding one TFilenameEdit whose dialog
// requests go to the scripted runner rather than to a real dialog.
class ToolEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // file() builds every path from this folder, so nothing below is meaningful if it could
        // not be created.
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        edit = new TFilenameEdit(host.get());
        edit->SetDialogRunner(&runner);
        layout->addWidget(edit);
        host->resize(300, 80);
        host->show();
        // Waits until the window is mapped, so that mouse clicks, focus and key events reach a
        // visible widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // Creates an empty file of that name in the temporary folder, because opening for writing
    // creates it and the QFile closes it on leaving scope. Returns the full path. Whether the open
    // succeeded is not checked.
    QString file(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    // Drops urls on the edit as the desktop would: enter, then drop. Whether the enter was taken.
    bool drop(const QList<QUrl>& urls)
    {
        // One mime object serves both events, so it must outlive them both.
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = edit->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // A refused enter means no drop is sent, as on the desktop. The result is then false;
        // otherwise it is whether the drop itself was accepted.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &dropped);
        return dropped.isAccepted();
    }

    QTemporaryDir dir;
    // Declared before host, so it is destroyed after the edit that points at it.
    ScriptedRunner runner;
    std::unique_ptr<QWidget> host;
    TFilenameEdit* edit = nullptr;
};

// Each case first sets the text to "previous", so the empty case must visibly clear it.
// SetFileName quotes a name with a blank ("/opt/x y/app" shows in quotes) while FileName gives it
// back bare. Typed text stays as typed: an existing file's path with a blank is the whole name,
// but "prog --flag x" yields only "prog".
TEST_F(ToolEditTest, FileNameTable)
{
    const QString withBlank = file(u"a b"_s);
    struct Case {
        QString set; // through SetFileName, or as text when setText is set
        bool asText;
        QString text; // the text then
        QString fileName; // FileName then
    };
    const Case cases[] = {
        { u"/opt/x y/app"_s, false, u"\"/opt/x y/app\""_s, u"/opt/x y/app"_s },
        { withBlank, true, withBlank, withBlank },
        { u"prog --flag x"_s, true, u"prog --flag x"_s, u"prog"_s },
        { u"/music/Song [Live].wav"_s, false, u"\"/music/Song [Live].wav\""_s, u"/music/Song [Live].wav"_s },
        { QString(), false, QString(), QString() },
    };
    for (const Case& c : cases) {
        edit->setText(u"previous"_s);
        if (c.asText)
            edit->setText(c.set);
        else
            edit->SetFileName(c.set);
        EXPECT_EQ(edit->text(), c.text) << c.set.toStdString();
        EXPECT_EQ(edit->FileName(), c.fileName) << c.set.toStdString();
    }
}

// Both a lone quote and a name containing a NUL raise EComboEditError, and neither call changes
// the text.
TEST_F(ToolEditTest, AnInvalidNameRaisesAndLeavesTheText)
{
    edit->setText(u"/kept"_s);
    // try/catch rather than EXPECT_THROW, so that the message can be checked too.
    try {
        edit->SetFileName(u"\""_s);
        FAIL() << "no error";
    } catch (const EComboEditError& e) {
        EXPECT_EQ(e.message(), u"Invalid file name - \""_s);
    }
    EXPECT_THROW(edit->SetFileName(u"a"_s + QChar(0)), EComboEditError);
    EXPECT_EQ(edit->text(), u"/kept"_s);
}

// For an existing file both names equal the path. For a file that does not exist both are empty.
TEST_F(ToolEditTest, LongAndShortNamesAreTheNameOfAnExistingFile)
{
    const QString path = file(u"there"_s);
    edit->SetFileName(path);
    EXPECT_EQ(edit->LongName(), path);
    EXPECT_EQ(edit->ShortName(), path);
    edit->SetFileName(dir.filePath(u"missing"_s));
    EXPECT_EQ(edit->LongName(), QString());
    EXPECT_EQ(edit->ShortName(), QString());
}

// With answer false no run changes the text. A button click and Alt+Down each count one run and
// one OnButtonClick, hence 2 and 2. Read-only blocks both paths. SetAlwaysEnable lets the button
// work again while the edit stays read-only.
TEST_F(ToolEditTest, ButtonAndClickKeyOpenTheDialogUnlessReadOnly)
{
    int clicks = 0;
    QObject::connect(edit, &TCustomComboEdit::OnButtonClick, [&] { ++clicks; });
    runner.answer = false;
    edit->setFocus();
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(runner.runs, 1);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(runner.runs, 2);
    EXPECT_EQ(clicks, 2);

    edit->SetReadOnly(true);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(runner.runs, 2);
    EXPECT_TRUE(edit->isReadOnly());

    edit->SetAlwaysEnable(true);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(runner.runs, 3);

    // Another shortcut; without a button width the shortcut does nothing.
    edit->SetReadOnly(false);
    // Once F4 is the click key, Alt+Down no longer opens the dialog: only the F4 press raises runs
    // to 4.
    edit->SetClickKey(QKeySequence(Qt::Key_F4));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(runner.runs, 4);
    // A zero button width hides the button, and F4 then leaves runs at 4.
    edit->SetButtonWidth(0);
    EXPECT_FALSE(edit->Button()->isVisible());
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(runner.runs, 4);
}

// With direct input off, typed keys are dropped but the button still writes a name. "/picked/file"
// has no blank, so it shows unquoted.
TEST_F(ToolEditTest, WithoutDirectInputTypingIsRefusedButTheButtonWorks)
{
    edit->SetDirectInput(false);
    edit->setText(u"/start"_s);
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, u"xyz"_s);
    EXPECT_EQ(edit->text(), u"/start"_s);
    runner.chosen = u"/picked/file"_s;
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), u"/picked/file"_s);
    edit->SetDirectInput(true);
    // Moves the cursor to the end so the typed "2" is appended after the picked name.
    edit->end(false);
    QTest::keyClicks(edit, u"2"_s);
    EXPECT_EQ(edit->text(), u"/picked/file2"_s);
}

TEST_F(ToolEditTest, DialogFlow)
{
    QStringList after;
    bool veto = false;
    QString replace;
    // The handlers capture locals by reference: veto clears action, a non-empty replace swaps the
    // name, and OnAfterDialog logs "ok:" or "cancel:" with the name.
    QObject::connect(edit, &TFileDirEdit::OnBeforeDialog, [&](QString& name, bool& action) {
        if (veto)
            action = false;
        if (!replace.isEmpty())
            name = replace;
    });
    QObject::connect(edit, &TFileDirEdit::OnAfterDialog,
        [&](QString& name, bool& action) { after << (action ? u"ok:"_s : u"cancel:"_s) + name; });

    // A veto stops the dialog.
    veto = true;
    // Vetoed: the runner is never called and OnAfterDialog is not emitted.
    edit->DoClick();
    EXPECT_EQ(runner.runs, 0);
    EXPECT_TRUE(after.isEmpty());
    veto = false;

    // The text's name goes to the dialog; its existing folder becomes the initial folder.
    const QString existing = file(u"in folder"_s);
    edit->SetFileName(existing);
    runner.answer = false;
    // The runner sees the file's full path as fileName and the file's folder, without a trailing
    // separator, as initialDir.
    edit->DoClick();
    EXPECT_EQ(runner.given.fileName, existing);
    EXPECT_EQ(runner.given.initialDir, dir.path());
    // Cancel keeps the text and still reports, with false.
    EXPECT_EQ(edit->FileName(), existing);
    EXPECT_EQ(after, QStringList { u"cancel:"_s + existing });

    // Accept: the quoted name and the chosen file's folder.
    runner.answer = true;
    runner.chosen = u"/other place/chosen.wav"_s;
    // The chosen name contains a blank, so the text is quoted. InitialDir follows the chosen
    // file's folder, "/other place".
    edit->DoClick();
    EXPECT_EQ(edit->text(), u"\"/other place/chosen.wav\""_s);
    EXPECT_EQ(edit->InitialDir(), u"/other place"_s);
    EXPECT_EQ(after.last(), u"ok:/other place/chosen.wav"_s);

    // The handler may hand the dialog another name.
    replace = u"/replaced/name"_s;
    runner.answer = false;
    edit->DoClick();
    EXPECT_EQ(runner.given.fileName, u"/replaced/name"_s);
    replace.clear();

    // A text that is not a name leaves the dialog with its previous file name.
    edit->setText(u"\""_s);
    // A lone quote is not a valid name, so the dialog keeps the name it had on the previous run,
    // the replaced one, even though replace is now empty.
    edit->DoClick();
    EXPECT_EQ(runner.given.fileName, u"/replaced/name"_s);
    // A folder alone gives the dialog no file name.
    edit->setText(dir.path() + u'/');
    // A text ending in a separator gives an empty fileName, with that folder as initialDir.
    edit->DoClick();
    EXPECT_EQ(runner.given.fileName, QString());
    EXPECT_EQ(runner.given.initialDir, dir.path());
}

// Every setting is changed from its start value, and multiple selection is on so the dropped file
// stays in Files. Changing the kind must then alter only the kind field of the whole settings
// struct, and keep the dropped list.
TEST_F(ToolEditTest, DialogKindChangeKeepsEverySetting)
{
    edit->SetFilter(u"Text|*.txt"_s);
    edit->SetFilterIndex(2);
    edit->SetDefaultExt(u"txt"_s);
    edit->SetInitialDir(u"/var"_s);
    edit->SetHistoryList({ u"/a"_s, u"/b"_s });
    edit->SetDialogTitle(u"Pick"_s);
    edit->SetFileEditStyle(TFileEditStyle::fsComboBox);
    edit->SetDialogOptions(ofAllowMultiSelect | ofOverwritePrompt);
    edit->SetAcceptFiles(true);
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(file(u"x"_s)) }));
    const TFileDialogSettings before = edit->Dialog();
    edit->SetDialogKind(TFileDialogKind::dkSavePicture);
    TFileDialogSettings expected = before;
    expected.kind = TFileDialogKind::dkSavePicture;
    EXPECT_EQ(edit->Dialog(), expected);
    EXPECT_EQ(edit->Files().size(), 1);
}

TEST_F(ToolEditTest, DroppedFiles)
{
    int drops = 0;
    QObject::connect(edit, &TFileDirEdit::OnDropFiles, [&] { ++drops; });
    const QList<QUrl> three { QUrl::fromLocalFile(file(u"one"_s)), QUrl::fromLocalFile(file(u"two"_s)),
        QUrl::fromLocalFile(file(u"three"_s)) };
    // Without AcceptFiles nothing is taken, not even text.
    EXPECT_FALSE(drop(three));
    QMimeData text;
    text.setText(u"typed"_s);
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());

    edit->SetAcceptFiles(true);
    // With AcceptFiles on, a drag carrying only text is still refused: only URLs are taken.
    QApplication::sendEvent(edit, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    // Only the first of three without multiple selection.
    ASSERT_TRUE(drop(three));
    EXPECT_EQ(edit->FileName(), dir.filePath(u"one"_s));
    EXPECT_TRUE(edit->Files().isEmpty());
    EXPECT_EQ(drops, 1);
    // All three with it; FileName is the first.
    edit->SetDialogOptions(ofAllowMultiSelect);
    ASSERT_TRUE(drop(three));
    EXPECT_EQ(edit->Files(),
        (QStringList { dir.filePath(u"one"_s), dir.filePath(u"two"_s), dir.filePath(u"three"_s) }));
    EXPECT_EQ(edit->FileName(), dir.filePath(u"one"_s));
    EXPECT_EQ(drops, 2);
    // A URL that is not a local file is left out; with nothing local the drag is refused.
    EXPECT_FALSE(drop({ QUrl(u"https://example.com/a.wav"_s) }));
    ASSERT_TRUE(drop({ QUrl(u"https://example.com/a.wav"_s), QUrl::fromLocalFile(file(u"four"_s)) }));
    EXPECT_EQ(edit->Files(), QStringList { dir.filePath(u"four"_s) });
    // A path longer than 255 characters is taken whole.
    const QString deep
        = dir.filePath(QString(120, u'd') + u'/' + QString(120, u'e') + u'/' + QString(60, u'f'));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(deep).path()));
    QFile(deep).open(QIODevice::WriteOnly);
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(deep) }));
    EXPECT_EQ(edit->FileName(), deep);
    EXPECT_EQ(drops, 4);
    // Turning multiple selection off empties the list.
    edit->SetDialogOptions(ofHideReadOnly);
    EXPECT_TRUE(edit->Files().isEmpty());
}

// With no runner the edit opens a real QFileDialog, which the onModal callback inspects and
// accepts. The pipe-separated filter becomes Qt name filters: "(*.WAV)" turns into "(*.wav)" and
// "*.*" into "*". Picking the second name filter reads back as FilterIndex 2. InitialDir follows
// the accepted file's folder.
TEST_F(ToolEditTest, QtsOwnDialogTakesTheSettingsAndGivesTheChoiceBack)
{
    const QString wanted = file(u"wanted.wav"_s);
    file(u"other.txt"_s);
    edit->SetDialogRunner(nullptr);
    edit->SetFilter(u"WAV File (*.WAV)|*.wav|All files (*.*)|*.*"_s);
    edit->SetDialogTitle(u"Choose a sound"_s);
    edit->SetFileName(dir.filePath(u"start.wav"_s));
    QString title;
    QStringList filters;
    QString selectedFilter;
    onModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        dialog->selectNameFilter(filters.value(1));
        dialog->selectFile(wanted);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    edit->DoClick();
    EXPECT_EQ(title, u"Choose a sound"_s);
    EXPECT_EQ(filters, (QStringList { u"WAV File (*.wav)"_s, u"All files (*)"_s }));
    EXPECT_EQ(selectedFilter, u"WAV File (*.wav)"_s);
    EXPECT_EQ(edit->FileName(), wanted);
    EXPECT_EQ(edit->FilterIndex(), 2);
    EXPECT_EQ(edit->InitialDir(), dir.path());
}

// Uses its own dialog and edit, not the fixture's. Return in the edit reaches the dialog's default
// button, and Escape closes the dialog.
TEST_F(ToolEditTest, EnterAndEscapeReachTheDialogsButtons)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* inDialog = new TFilenameEdit(&dialog);
    auto* ok = new QPushButton(u"OK"_s, &dialog);
    ok->setDefault(true);
    layout->addWidget(inDialog);
    layout->addWidget(ok);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { ++accepted; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    inDialog->setFocus();
    QTest::keyClick(inDialog, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    QTest::keyClick(inDialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ToolEditTest, GlyphKindsAndTheButtonsPlace)
{
    // The file edit starts with its own glyph.
    EXPECT_EQ(edit->GlyphKind(), TCustomComboEdit::gkDefault);
    EXPECT_FALSE(edit->Glyph().isNull());
    // The button must be at least six pixels wider than the file edit's own glyph.
    EXPECT_GE(edit->ButtonWidth(), edit->Glyph().width() + 6);
    // Inside the frame, at the right end.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // For example, with a frame of 1, a button width of 21 and an edit 280 wide, the button sits
    // at x 258, y 1, 21 wide, with height minus 2. The right text margin is the button width plus
    // 2.
    EXPECT_EQ(edit->Button()->geometry(),
        QRect(edit->width() - frame - edit->ButtonWidth(), frame, edit->ButtonWidth(),
            edit->height() - 2 * frame));
    EXPECT_EQ(edit->textMargins().right(), edit->ButtonWidth() + 2);

    // A bare TCustomComboEdit starts with a custom kind, no glyph and a 21-pixel button. Its
    // minimum height is MinimumEditHeight.
    TCustomComboEdit plain;
    EXPECT_EQ(plain.GlyphKind(), TCustomComboEdit::gkCustom);
    EXPECT_TRUE(plain.Glyph().isNull());
    EXPECT_EQ(plain.ButtonWidth(), 21);
    EXPECT_GE(plain.height(), 21);
    EXPECT_EQ(plain.minimumHeight(), plain.MinimumEditHeight());
    plain.SetGlyphKind(TCustomComboEdit::gkEllipsis);
    const QImage dots = plain.Glyph();
    // The ellipsis glyph is 15 by 4. The top-left pixel of each dot from EllipsisGeometry(21) has
    // index 1, and the corner pixel has index 0.
    EXPECT_EQ(dots.size(), QSize(15, 4));
    for (const QRect& dot : EllipsisGeometry(21).dots)
        EXPECT_EQ(dots.pixelIndex(dot.topLeft()), 1);
    EXPECT_EQ(dots.pixelIndex(0, 0), 0);
    plain.SetGlyphKind(TCustomComboEdit::gkDropDown);
    // The drop-down kind takes the style's scroll bar width as the button width.
    EXPECT_EQ(plain.ButtonWidth(), plain.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &plain));
    EXPECT_EQ(plain.NumGlyphs(), 1);
    // While there is no custom glyph, SetNumGlyphs(3) is ignored and the count stays 1.
    plain.SetNumGlyphs(3);
    EXPECT_EQ(plain.NumGlyphs(), 1);
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    // Setting an image switches the kind back to custom. After that a count of 2 is kept where 3
    // was not.
    plain.SetGlyph(strip);
    EXPECT_EQ(plain.GlyphKind(), TCustomComboEdit::gkCustom);
    plain.SetNumGlyphs(2);
    EXPECT_EQ(plain.NumGlyphs(), 2);
}

TEST_F(ToolEditTest, TheButtonDrawsItsJoiningEdge)
{
    TEditButton* button = edit->Button();
    const QImage up = button->grab().toImage();
    const QPalette& pal = button->palette();
    // Released: the leftmost column at mid-height is painted in the Button color and the next
    // column in Light.
    EXPECT_EQ(QColor(up.pixel(0, up.height() / 2)), pal.color(QPalette::Button));
    EXPECT_EQ(QColor(up.pixel(1, up.height() / 2)), pal.color(QPalette::Light));
    button->setDown(true);
    const QImage down = button->grab().toImage();
    button->setDown(false);
    // Pressed: the frame's dark outer edge, no joining edge.
    EXPECT_NE(QColor(down.pixel(0, down.height() / 2)), pal.color(QPalette::Button));
}

// A test-only popup holding one text.
class TextPopup final : public TComboEditPopup {
public:
    // SetValue records what the edit sent in given, apart from value, so a test can change value
    // to stand for the user's edit.
    TextPopup() { resize(120, 60); }
    QVariant GetValue() const override { return value; }
    void SetValue(const QVariant& v) override
    {
        given = v;
        value = v;
    }
    QVariant value;
    QVariant given;
};

TEST_F(ToolEditTest, PopupTakesItsValueOnlyWhenAccepted)
{
    TextPopup popup;
    edit->SetPopup(&popup);
    edit->setText(u"start"_s);
    // Opening hands the edit's current text to the popup through SetValue.
    edit->ShowPopup();
    ASSERT_TRUE(edit->PopupVisible());
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.given.toString(), u"start"_s);
    // Right-aligned under the edit.
    const QPoint editTopLeft = edit->mapToGlobal(QPoint(0, 0));
    // geometry().right() is x + width − 1, so the popup's right edge lines up with the edit's. Its
    // top sits right at the edit's bottom.
    EXPECT_EQ(popup.geometry().right(), editTopLeft.x() + edit->width() - 1);
    EXPECT_EQ(popup.y(), editTopLeft.y() + edit->height());

    popup.value = u"thrown away"_s;
    // Closing with false hides the popup and drops the value it holds.
    edit->PopupCloseUp(false);
    EXPECT_FALSE(edit->PopupVisible());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(edit->text(), u"start"_s);

    // Cleared first, so that the later isModified() shows that accepting the popup marked the
    // edit.
    edit->setModified(false);
    edit->ShowPopup();
    popup.value = u"taken"_s;
    // The popup's own CloseUp(true) is the accepting path: its value becomes the text.
    emit popup.CloseUp(true);
    EXPECT_EQ(edit->text(), u"taken"_s);
    EXPECT_TRUE(edit->isModified());

    // Hidden by a click elsewhere: nothing is taken.
    edit->ShowPopup();
    popup.value = u"elsewhere"_s;
    // Hiding the popup directly ends PopupVisible without taking the value.
    popup.hide();
    EXPECT_FALSE(edit->PopupVisible());
    EXPECT_EQ(edit->text(), u"taken"_s);

    // The button opens and closes it; a read-only edit opens none.
    runner.answer = false;
    edit->DoClick();
    EXPECT_TRUE(edit->PopupVisible());
    edit->DoClick();
    EXPECT_FALSE(edit->PopupVisible());
    edit->SetReadOnly(true);
    edit->ShowPopup();
    EXPECT_FALSE(edit->PopupVisible());
    // The popup is a local that dies at the end of this test while the edit lives on until
    // TearDown, so the edit is cut loose from it here.
    edit->SetPopup(nullptr);
}

} // namespace
