#pragma once

#include <memory>

#include <QIcon>
#include <QString>
#include <QStringList>

#include "core/ProcessNames.h"
#include "framework/widgets/Form.h"
#include "platform/Processes.h"

class Launcher;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
struct EndpointValues;
struct SettingsValues;

// The eleven fields of a process's details, as the process information window and the info
// panel's process page show them.
struct ProcessDetailEdits {
    QLineEdit* exeFile;
    QLineEdit* exePath;
    QLineEdit* fileVersion;
    QLineEdit* description;
    QLineEdit* company;
    QLineEdit* modified;
    QLineEdit* productName;
    QLineEdit* productVersion;
    QLineEdit* copyright;
    QLineEdit* internalName;
    QLineEdit* comments;
};
// Fills the fields from details, each long text shown from its start.
void ShowProcessDetails(const ProcessDetailEdits& edits, const ProcessDetails& details);

// The process a page or window shows, held from the moment it was filled: its pidfd is opened
// then, for the process the current snapshot names with that id (same start time), so the
// commands reach that process or none.
class ShownProcess {
public:
    ShownProcess() = default;
    // Holds process pid as the current process snapshot knows it (pid 0: no owning process).
    explicit ShownProcess(quint32 pid);

    quint32 pid() const { return m_pid; }
    const QString& exePath() const { return m_exePath; }
    const QStringList& arguments() const { return m_arguments; }
    // Its working folder when it was held (a relative path among its arguments is relative to it).
    const QString& workingDirectory() const { return m_workingDirectory; }
    bool isHeld() const { return m_handle && m_handle->isOpen(); }
    const Processes::ProcessHandle* handle() const { return m_handle.get(); }
    // Empty when the process can be terminated; otherwise why not, for the user.
    QString terminateRefusal() const;
    // Empty when it can also be started again (its executable file still exists); otherwise why not.
    QString restartRefusal() const;

private:
    quint32 m_pid = 0;
    int m_holdError = 0;
    bool m_kernelThread = false;
    bool m_exeDeleted = false;
    QString m_exePath;
    QStringList m_arguments;
    QString m_workingDirectory;
    std::shared_ptr<Processes::ProcessHandle> m_handle;
};

// The text for a failed termination (errno): the system's text, or what happened to the process.
QString TerminateErrorText(quint32 pid, int error);

// Ends the process (SIGKILL through its pidfd). On failure a box with the reason, caption "Error",
// stop icon, and false.
bool TerminateProcessById(const ShownProcess& process);

// The Terminate and Restart commands: a process that can't be ended says why in an "Error" box;
// else, unless the settings' DontWarnOnTerminate is on, the confirmation; then the process is ended
// and, for restart, its executable started again with the same arguments (an argument list, no
// shell) in its own working folder. A new process that could not start says why in an "Error"
// box, and one that ends within kRestartWatchMs of its start says so in one when that time is up
// (a watch object named "restartWatch", a child of the application, until then). True when the
// process was ended (and restarted).
bool TerminateProcessCommand(
    const ShownProcess& process, bool restart, const SettingsValues& settings, Launcher& launcher);
constexpr int kRestartWatchMs = 1000;
// Opens the folder of the executable, when it exists. False when it does not or did not open.
bool OpenContainingFolder(const QString& exePath, Launcher& launcher);
// Opens the web search's result page for the text (the endpoints' search address; every value
// percent-encoded). False when no search address is configured or it did not open.
bool SearchWebFor(const QString& text, const EndpointValues& endpoints, Launcher& launcher);

// The theme icon names of a file: the file's own type (a .desktop file's Icon=) and the fallback
// by extension (".TXT" text-x-generic, ".EXE"/".COM" application-x-executable, ...; else
// "unknown").
struct FileIconNames {
    QString name;
    QString fallback;
};
FileIconNames GetFileIconNames(const QString& path);
// The file's icon from the theme (any size); a null icon when the theme has neither name.
QIcon GetFileIcon(const QString& path);

// The process information window: the details of one process and its commands. Stays on top,
// Escape closes it, it frees itself when closed.
class TfrmPrcInfo final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPrcInfo)

public:
    // settings (DontWarnOnTerminate) and endpoints (web search) are the program's as they stand.
    TfrmPrcInfo(Launcher& launcher, const SettingsValues& settings, const EndpointValues& endpoints,
        QWidget* parent = nullptr);

    // Fills the fields from details and holds the process.
    void fill(const ProcessDetails& details, const ShownProcess& process);
    const ShownProcess& process() const { return m_process; }

    QLabel* imgPrcIcon = nullptr;
    QLineEdit* edFileVersion = nullptr;
    QLineEdit* edDescription = nullptr;
    QLineEdit* edCompany = nullptr;
    QLineEdit* edModified = nullptr;
    QLineEdit* edProductName = nullptr;
    QLineEdit* edProductVersion = nullptr;
    QLineEdit* edCopyright = nullptr;
    QLineEdit* edInternalName = nullptr;
    QLineEdit* edComments = nullptr;
    QLineEdit* edPrcExeFile = nullptr;
    QLineEdit* edPrcExePath = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnActions = nullptr;
    QMenu* popActions = nullptr;
    QAction* actTerminate = nullptr;
    QAction* actRestart = nullptr;
    QAction* actOpenFolder = nullptr;
    QAction* GoogleFor = nullptr;

signals:
    // A process was ended or restarted: the connection list is refreshed.
    void processEnded();
    // The web search opened: the program minimises.
    void searchOpened();

private:
    void popActionsShow();
    Launcher& m_launcher;
    const SettingsValues& m_settings;
    const EndpointValues& m_endpoints;
    ShownProcess m_process;
};

// Creates, fills and shows the process information window for pid (the current snapshot's
// process). When the executable can't be found: "Could not find the process EXE file." (or the
// reason) in a box captioned "Error", and no window (nullptr).
TfrmPrcInfo* ShowProcessInfo(quint32 pid, Launcher& launcher, const SettingsValues& settings,
    const EndpointValues& endpoints, QWidget* parent);
