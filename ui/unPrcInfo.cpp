/*
 * Gathers what is shown about one process and carries out the actions offered on it. ShownProcess
 * captures, when it is made, a handle opened on the pid (checked against the snapshot's start
 * time) along with the executable path, arguments and working directory. Its refusal methods turn
 * that captured state into a reason for the user, and an empty reason means the action may go
 * ahead. TerminateProcessCommand checks the refusal, asks for confirmation unless the user turned
 * that off, sends SIGKILL through the held handle and, for a restart, starts the same command
 * detached and watches it briefly. Separate helpers open the executable's folder, run a web search
 * and choose theme icon names for a file. TfrmPrcInfo is a stay-on-top window that frees itself
 * when closed; ShowProcessInfo loads the details, fills a new window and centres it over its
 * parent.
 */
#include "ui/unPrcInfo.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Endpoints.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/TextChars.h"
#include "ui/WebCommands.h"

using namespace Qt::StringLiterals;

ShownProcess::ShownProcess(quint32 pid)
    : m_pid(pid)
{
    // A pid of 0 leaves m_handle null; terminateRefusal returns before it would use the handle,
    // and every caller of handle() checks that refusal first.
    if (pid == 0)
        return;
    const Processes::ProcessEntry* entry = CurrentProcessSnapshot().find(pid);
    m_handle = std::make_shared<Processes::ProcessHandle>();
    // A process the snapshot does not know is held only when it runs now.
    m_holdError = m_handle->open(qint64(pid), entry ? entry->startTime : 0);
    if (entry) {
        m_exePath = entry->exePath;
        m_exeDeleted = entry->exeDeleted;
        // An entry with no executable path whose lookup failed with ENOENT counts as a kernel
        // thread.
        m_kernelThread = entry->exePath.isEmpty() && entry->exeError == ENOENT;
    }
    // The arguments and working directory are read only from a held process; otherwise they stay
    // empty.
    if (m_holdError == 0) {
        m_arguments = m_handle->arguments();
        m_workingDirectory = m_handle->workingDirectory();
    }
}

QString ShownProcess::terminateRefusal() const
{
    if (m_pid == 0)
        return u"This connection has no owning process that this user may see (a kernel socket, or a process "
               "of another user)."_s;
    if (m_holdError != 0)
        return TerminateErrorText(m_pid, m_holdError);
    if (m_kernelThread)
        return u"Process "_s + QString::number(m_pid) + u" is a kernel thread: it cannot be terminated."_s;
    // Signal 0 only probes the process without sending anything: 0 means it is alive, and EPERM
    // means it exists but this user may not signal it. EPERM is not refused here, so an attempt to
    // kill it reports its own error.
    if (const int alive = m_handle->signal(0); alive != 0 && alive != EPERM)
        return TerminateErrorText(m_pid, alive);
    return {};
}

QString ShownProcess::restartRefusal() const
{
    if (QString refused = terminateRefusal(); !refused.isEmpty())
        return refused;
    const QFileInfo exe(m_exePath);
    // A restart needs the same executable to exist still as a regular file that can be run, and
    // the snapshot must not have marked it as deleted.
    if (m_exePath.isEmpty() || m_exeDeleted || !exe.isFile() || !exe.isExecutable())
        return u"The executable of process "_s + QString::number(m_pid)
            + u" can't be found any more: it can't be started again."_s;
    return {};
}

QString TerminateErrorText(quint32 pid, int error)
{
    switch (error) {
    case ESRCH:
        return u"Process "_s + QString::number(pid) + u" has ended."_s;
    // This is the code the handle reports when the pid now belongs to a process other than the one
    // that was opened.
    case ESTALE:
        return u"Process "_s + QString::number(pid)
            + u" is no longer the process shown: that one has ended, and its id now belongs to another process."_s;
    default:
        // Any other code gets the C library's text for it.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Says so when a restarted process has ended kRestartWatchMs after its start (a copy that cannot
// run where it was started ends at once, and nobody would know). Lives until then, a child of the
// application, so a window closed meanwhile does not silence it.
void watchRestart(qint64 pid, const QString& exePath)
{
    auto handle = std::make_shared<Processes::ProcessHandle>();
    // Not held (it has ended and been reaped already): it has ended.
    handle->open(pid, 0);
    // Parenting the timer to the application keeps it alive after the window that started it is
    // closed.
    auto* watch = new QTimer(QCoreApplication::instance());
    watch->setObjectName(u"restartWatch"_s);
    watch->setSingleShot(true);
    // The lambda holds the shared handle, so the handle lives until the timer fires; deleteLater
    // then frees the timer once its own slot has returned.
    QObject::connect(watch, &QTimer::timeout, watch, [watch, handle, pid, exePath] {
        watch->deleteLater();
        if (handle->hasEnded())
            MsgBox::show(u"The new process "_s + QString::number(pid) + u" of "_s + exePath
                    + u" ended within a second of its start."_s,
                u"Error"_s, MsgBox::kIconError);
    });
    watch->start(kRestartWatchMs);
}

} // namespace

bool TerminateProcessById(const ShownProcess& process)
{
    QString text = process.terminateRefusal();
    if (text.isEmpty()) {
        // SIGKILL cannot be caught, so the process gets no chance to save anything, as the
        // confirmation text warns.
        const int error = process.handle()->signal(SIGKILL);
        if (error == 0)
            return true;
        text = TerminateErrorText(process.pid(), error);
    }
    MsgBox::show(text, u"Error"_s, MsgBox::kIconError);
    return false;
}

bool TerminateProcessCommand(
    const ShownProcess& process, bool restart, const SettingsValues& settings, Launcher& launcher)
{
    // A restart uses the stricter restartRefusal, which also requires the executable to exist.
    if (const QString refused = restart ? process.restartRefusal() : process.terminateRefusal();
        !refused.isEmpty()) {
        MsgBox::show(refused, u"Error"_s, MsgBox::kIconError);
        return false;
    }
    if (!settings.DontWarnOnTerminate) {
        const QString question = restart
            ? u"Restarting a process forcefully can cause undesired results, including loss of data and "
              u"system "
              "instability.\nThe process will not be given the chance to save its state or data before it is "
              "restarted.\n\nContinue?"_s
            : u"Killing a process can cause undesired results, including loss of data and system "
              u"instability.\nThe "
              "process will not be given the chance to save its state or data before it is terminated.\n\nDo "
              "you "
              "really want to terminate this process?"_s;
        if (MsgBox::show(question, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
            != MsgBox::kIdOk)
            return false;
    }
    if (!TerminateProcessById(process))
        return false;
    if (!restart)
        return true;
    // The same executable with the same arguments, as a list (nothing passes through a shell), in
    // the folder it ran in: "./x ../client.py" means what it meant there.
    const QStringList args = process.arguments().mid(1);
    const Launcher::Started started
        = launcher.startDetachedIn(process.exePath(), args, process.workingDirectory());
    // A pid of zero or below means the start failed, and started.error carries the reason.
    if (started.pid <= 0) {
        MsgBox::show(u"Could not start "_s + process.exePath() + u": "_s + started.error, u"Error"_s,
            MsgBox::kIconError);
        return false;
    }
    // The watch is started only after a successful start, and a terminate without restart never
    // reaches it.
    watchRestart(started.pid, process.exePath());
    return true;
}

bool OpenContainingFolder(const QString& exePath, Launcher& launcher)
{
    if (exePath.isEmpty())
        return false;
    // The folder is the executable's absolute directory, for example /usr/bin for /usr/bin/foo; an
    // empty path or a missing folder returns false without opening anything.
    const QFileInfo folder(QFileInfo(exePath).absolutePath());
    if (!folder.isDir())
        return false;
    return launcher.openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

bool SearchWebFor(const QString& text, const EndpointValues& endpoints, Launcher& launcher)
{
    const QUrl url = GoogleSearchUrl(endpoints.searchBaseUrl, text);
    // An invalid URL, or one whose scheme isOpenableScheme rejects, returns false without
    // launching anything; the search base comes from the endpoint settings.
    if (!url.isValid() || !isOpenableScheme(url))
        return false;
    return launcher.openUrl(url);
}

namespace {

QString iconByExtension(const QString& path)
{
    // suffix() is the text after the last dot, upper-cased so that "a.dll" matches DLL; "x.tar.gz"
    // gives GZ, and a suffix missing from the table gives "unknown".
    const QString ext = QFileInfo(path).suffix().toUpper();
    static const QHash<QString, QString> table = {
        { u"TXT"_s, u"text-x-generic"_s },
        { u"INI"_s, u"text-x-generic"_s },
        { u"INF"_s, u"text-x-generic"_s },
        { u"EXE"_s, u"application-x-executable"_s },
        { u"COM"_s, u"application-x-executable"_s },
        { u"BAT"_s, u"text-x-script"_s },
        { u"DOC"_s, u"x-office-document"_s },
        { u"HLP"_s, u"help-contents"_s },
        { u"FON"_s, u"font-x-generic"_s },
        { u"TTF"_s, u"font-x-generic"_s },
        { u"FOT"_s, u"font-x-generic"_s },
        { u"DLL"_s, u"application-x-sharedlib"_s },
        { u"SYS"_s, u"application-x-sharedlib"_s },
        { u"VBX"_s, u"application-x-sharedlib"_s },
        { u"OCX"_s, u"application-x-sharedlib"_s },
        { u"VXD"_s, u"application-x-sharedlib"_s },
    };
    return table.value(ext, u"unknown"_s);
}

QString desktopFileIcon(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    // At most 256 KiB is read. Only an Icon= line inside the [Desktop Entry] group counts, the
    // first one found wins, and its value is returned trimmed.
    const QList<QByteArray> lines = file.read(256 * 1024).split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Icon="))
            return QString::fromUtf8(line.mid(5)).trimmed();
    }
    return {};
}

} // namespace

FileIconNames GetFileIconNames(const QString& path)
{
    FileIconNames names;
    // The fallback is set from the extension before anything else, so an empty or missing path
    // still gets an icon name.
    names.fallback = iconByExtension(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return names;
    // The icon named in a .desktop file takes priority; the MIME lookup runs only when that gave
    // no name.
    if (info.suffix().compare(u"desktop"_s, Qt::CaseInsensitive) == 0)
        names.name = desktopFileIcon(path);
    if (names.name.isEmpty()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
        // The default MIME type carries no useful icon, so the extension's fallback is kept in
        // that case; otherwise the MIME type's generic icon replaces it.
        if (mime.isValid() && !mime.isDefault()) {
            names.name = mime.iconName();
            names.fallback = mime.genericIconName();
        }
    }
    return names;
}

QIcon GetFileIcon(const QString& path)
{
    const FileIconNames names = GetFileIconNames(path);
    const QIcon fallback = QIcon::fromTheme(names.fallback);
    // fromTheme with a fallback shows the fallback icon when the theme has no icon of that name.
    return names.name.isEmpty() ? fallback : QIcon::fromTheme(names.name, fallback);
}

TfrmPrcInfo::TfrmPrcInfo(
    Launcher& launcher, const SettingsValues& settings, const EndpointValues& endpoints, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_launcher(launcher)
    , m_settings(settings)
    , m_endpoints(endpoints)
{
    setObjectName(u"frmPrcInfo"_s);
    setWindowTitle(u"Process Information"_s);
    // The window frees itself when closed, so the pointer ShowProcessInfo returns is not valid
    // after that.
    setFreeOnClose(true);
    resize(329, 360);

    imgPrcIcon = new QLabel(this);
    imgPrcIcon->setFixedSize(32, 32);
    // Every detail field is a read-only line edit without a frame, so its text can be selected and
    // copied but not edited.
    const auto field = [this](const char16_t* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf16(name));
        e->setReadOnly(true);
        e->setFrame(false);
        return e;
    };
    edPrcExeFile = field(u"edPrcExeFile");
    edPrcExePath = field(u"edPrcExePath");
    edFileVersion = field(u"edFileVersion");
    edDescription = field(u"edDescription");
    edCompany = field(u"edCompany");
    edModified = field(u"edModified");
    edProductName = field(u"edProductName");
    edProductVersion = field(u"edProductVersion");
    edCopyright = field(u"edCopyright");
    edInternalName = field(u"edInternalName");
    edComments = field(u"edComments");

    auto* head = new QHBoxLayout;
    head->addWidget(imgPrcIcon);
    auto* names = new QVBoxLayout;
    names->addWidget(edPrcExeFile);
    names->addWidget(edPrcExePath);
    head->addLayout(names, 1);
    auto* form = new QFormLayout;
    form->addRow(u"File Version:"_s, edFileVersion);
    form->addRow(u"Description:"_s, edDescription);
    form->addRow(u"Company:"_s, edCompany);
    form->addRow(u"Modified:"_s, edModified);
    form->addRow(u"Product Name:"_s, edProductName);
    form->addRow(u"Product Version:"_s, edProductVersion);
    form->addRow(u"Copyright:"_s, edCopyright);
    form->addRow(u"Internal Name:"_s, edInternalName);
    form->addRow(u"Comments:"_s, edComments);

    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setDefault(true);
    btnActions = new QPushButton(u"&Actions"_s, this);
    popActions = new QMenu(this);
    popActions->setObjectName(u"popActions"_s);
    actTerminate = popActions->addAction(u"Terminate Process"_s);
    actRestart = popActions->addAction(u"Restart Process"_s);
    actOpenFolder = popActions->addAction(u"Open Containing Folder"_s);
    GoogleFor = popActions->addAction(u"Google Search: "_s);
    connect(popActions, &QMenu::aboutToShow, this, &TfrmPrcInfo::popActionsShow);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPrcInfo::close);
    connect(btnActions, &QPushButton::clicked, this,
        [this] { popActions->popup(QCursor::pos() - QPoint(8, 8)); });
    connect(actTerminate, &QAction::triggered, this, [this] {
        // processEnded is emitted only when the command reports success; for a restart that means
        // the old process was killed and the new one started.
        if (TerminateProcessCommand(m_process, false, m_settings, m_launcher))
            emit processEnded();
    });
    connect(actRestart, &QAction::triggered, this, [this] {
        if (TerminateProcessCommand(m_process, true, m_settings, m_launcher))
            emit processEnded();
    });
    connect(actOpenFolder, &QAction::triggered, this,
        [this] { OpenContainingFolder(edPrcExePath->text(), m_launcher); });
    connect(GoogleFor, &QAction::triggered, this, [this] {
        if (SearchWebFor(edPrcExeFile->text(), m_endpoints, m_launcher))
            emit searchOpened();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnActions);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
}

void ShowProcessDetails(const ProcessDetailEdits& edits, const ProcessDetails& d)
{
    edits.exeFile->setText(d.fileName);
    edits.exePath->setText(d.path);
    edits.fileVersion->setText(d.fileVersion);
    edits.description->setText(d.description);
    edits.company->setText(d.company);
    edits.modified->setText(d.modified);
    edits.productName->setText(d.productName);
    edits.productVersion->setText(d.productVersion);
    edits.copyright->setText(d.copyright);
    edits.internalName->setText(d.internalName);
    edits.comments->setText(d.comments);
    // Each field shows the start of a text too long for it, never its end.
    for (QLineEdit* e :
        { edits.exeFile, edits.exePath, edits.fileVersion, edits.description, edits.company, edits.modified,
            edits.productName, edits.productVersion, edits.copyright, edits.internalName, edits.comments })
        e->setCursorPosition(0);
}

void TfrmPrcInfo::fill(const ProcessDetails& d, const ShownProcess& process)
{
    m_process = process;
    // The window's "tag" property carries the pid that is shown.
    setProperty("tag", process.pid());
    imgPrcIcon->setPixmap(GetFileIcon(d.path).pixmap(32, 32));
    ShowProcessDetails({ edPrcExeFile, edPrcExePath, edFileVersion, edDescription, edCompany, edModified,
                           edProductName, edProductVersion, edCopyright, edInternalName, edComments },
        d);
    actOpenFolder->setEnabled(!d.path.isEmpty());
    // These enabled states reflect the process at fill time only; TerminateProcessCommand asks for
    // the refusal again when the action runs, so a process that has ended meanwhile is still
    // refused.
    actTerminate->setEnabled(process.terminateRefusal().isEmpty());
    actRestart->setEnabled(process.restartRefusal().isEmpty());
}

void TfrmPrcInfo::popActionsShow()
{
    // The search caption is rebuilt from the file name each time the menu opens, and the item is
    // hidden when no search base URL is set.
    GoogleFor->setText(u"Google Search: "_s + plainCaption(edPrcExeFile->text()));
    GoogleFor->setVisible(!m_endpoints.searchBaseUrl.trimmed().isEmpty());
}

TfrmPrcInfo* ShowProcessInfo(quint32 pid, Launcher& launcher, const SettingsValues& settings,
    const EndpointValues& endpoints, QWidget* parent)
{
    ProcessDetails details;
    QString error;
    // When the details cannot be read, an error box is shown and no window is made.
    if (!GetProcessDetails(pid, details, error)) {
        MsgBox::show(error, u"Error"_s, MsgBox::kIconError);
        return nullptr;
    }
    auto* form = new TfrmPrcInfo(launcher, settings, endpoints, parent);
    form->fill(details, ShownProcess(pid));
    if (parent)
        form->move(parent->frameGeometry().center() - form->rect().center());
    form->show();
    form->edProductName->setFocus();
    return form;
}
