#pragma once

#include <QDialog>
#include <QStringList>

class Launcher;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// "Run...": a small box with one line and its history. OK splits the line as a command line
// (QProcess::splitCommand) and starts it detached through the launcher, never through a shell.
// A program that cannot be started is said in a message box and the box stays open.
class TfrmRun final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRun)

public:
    // launcher must outlive the box.
    explicit TfrmRun(Launcher& launcher, QWidget* parent = nullptr);

    QLabel* lblOpen = nullptr;
    QComboBox* cbCommand = nullptr; // editable, newest first
    QDialogButtonBox* buttons = nullptr;

    QStringList history() const;
    void setHistory(const QStringList& lines);

    // Runs the line; closes the box only when it started.
    void accept() override;

private:
    Launcher& m_launcher;
};

// Shows the Run box modally over parent; the history lives for the program's run. Returns the
// dialog's result (QDialog::Accepted when a program was started).
int ExecRunDialog(QWidget* parent, Launcher& launcher);
