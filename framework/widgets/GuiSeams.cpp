#include "framework/widgets/GuiSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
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
        // Followed to its end, so that a file no program opens is said (QDesktopServices only tells
        // whether the handler started).
        bool openUrlFollowed(const QUrl& url, QObject* context, Failure failed) override
        {
            return OpenWithXdgOpen(url, context, std::move(failed));
        }
    };

    // A box sizes itself to its layout when shown (a message box fixes its size): an empty row as wide
    // as the caption needs keeps it from being narrower. A box that builds its layout only when shown
    // (the input box) gets its prompt that wide instead.
    void keepTitleWhole(QWidget& box)
    {
        const int width = titleWidth(box);
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
        else if (auto* prompt = box.findChild<QLabel*>())
            prompt->setMinimumWidth(width);
    }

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

int titleWidth(const QWidget& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The frame's icon and its three buttons, each about a line high, with the gaps between them.
    return metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
}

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
    keepTitleWhole(*box);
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
    keepTitleWhole(*box);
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
