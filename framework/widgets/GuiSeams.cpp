#include "framework/widgets/GuiSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"

namespace GuiSeams {

namespace {

    // Starts programs with an argument list and opens URLs through the desktop's handler.
    class DesktopLauncher final : public Launcher {
    public:
        bool startDetached(const QString& program, const QStringList& arguments) override
        {
            return !program.isEmpty() && QProcess::startDetached(program, arguments);
        }
        Started startDetachedIn(
            const QString& program, const QStringList& arguments, const QString& workingDirectory) override
        {
            return startProcessIn(program, arguments, workingDirectory);
        }
        bool openUrl(const QUrl& url) override
        {
            return url.isValid() && isOpenableScheme(url) && QDesktopServices::openUrl(url);
        }
    };

    QMessageBox::Icon iconOf(unsigned flags)
    {
        switch (flags & 0xF0) {
        case MsgBox::kIconError:
            return QMessageBox::Critical;
        case MsgBox::kIconQuestion:
            return QMessageBox::Question;
        case MsgBox::kIconExclamation:
            return QMessageBox::Warning;
        case MsgBox::kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
        }
    }

} // namespace

QMessageBox* createMessageBox(const QString& text, const QString& caption, unsigned flags, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(caption);
    box->setIcon(iconOf(flags));
    switch (flags & 0x0F) {
    case MsgBox::kOkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgBox::kYesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        break;
    }
    return box;
}

int answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MsgBox::kIdCancel;
    case QMessageBox::Yes:
        return MsgBox::kIdYes;
    case QMessageBox::No:
        return MsgBox::kIdNo;
    default:
        return MsgBox::kIdOk;
    }
}

int showMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox* box = createMessageBox(text, caption, flags, QApplication::activeWindow());
    box->exec();
    const auto clicked = box->standardButton(box->clickedButton());
    delete box;
    if (clicked != QMessageBox::NoButton)
        return answerOf(clicked);
    // Closed without a button (window close, Escape): the box's "no" answer.
    switch (flags & 0x0F) {
    case MsgBox::kYesNo:
        return MsgBox::kIdNo;
    case MsgBox::kOkCancel:
        return MsgBox::kIdCancel;
    default:
        return MsgBox::kIdOk;
    }
}

QInputDialog* createInputBox(
    const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
{
    auto* box = new QInputDialog(parent);
    box->setInputMode(QInputDialog::TextInput);
    box->setWindowTitle(caption);
    box->setLabelText(prompt);
    box->setTextValue(value);
    return box;
}

bool showInputBox(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog* box = createInputBox(caption, prompt, value, QApplication::activeWindow());
    const bool ok = box->exec() == QDialog::Accepted;
    if (ok)
        value = box->textValue();
    delete box;
    return ok;
}

void install()
{
    static DesktopLauncher launcher;
    Launcher::setInstance(&launcher);
    MsgBox::setHandler(&showMessageBox);
    InputBox::setHandler(&showInputBox);
}

} // namespace GuiSeams
