// The info panel under the main window's list: its pages, their commands and the location
// lookups' window effects.
#include "ui/InfoPanel.h"

#include <QClipboard>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/extended/AnswerMemo.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/TextChars.h"
#include "names/NameService.h"
#include "ui/ConnectionPage.h"

using namespace Qt::StringLiterals;

namespace {

// Makes a read-only line edit owned by parent, with name as its Qt object name so that findChild
// can reach it; the page builders make every field on a page with it.
QLineEdit* readOnlyField(QWidget* parent, const char16_t* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf16(name));
    e->setReadOnly(true);
    return e;
}

// Makes a label owned by parent, named by name; text defaults to empty for labels that the fill
// methods set later.
QLabel* plainLabel(QWidget* parent, const char16_t* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf16(name));
    l->setTextFormat(Qt::PlainText); // connection, process and whois data are never markup
    return l;
}

// Makes a read-only memo that does not wrap. The callers that show sentences (the state
// description and the two port memos) switch it to WidgetWidth afterwards.
QPlainTextEdit* memo(QWidget* parent, const char16_t* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromUtf16(name));
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// A label styled as a link: hand cursor, pure blue, underlined.
void styleAsLink(QLabel* label, bool link)
{
    // With link false the label goes back to no underline, the application palette's text colour
    // and the arrow cursor. The font and the palette are copied, changed and set back because each
    // setter replaces the whole value.
    QFont f = label->font();
    f.setUnderline(link);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
        link ? QColor(0, 0, 255) : QGuiApplication::palette().color(QPalette::WindowText));
    label->setPalette(p);
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Buttons made here show only their text; the collapse button switches to text beside its icon
// once it has an icon.
QToolButton* toolButton(QWidget* parent, const char16_t* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A page of the notebook in an area that scrolls when the panel is lower than the page's controls
// need (a low window, a panel dragged small): the panel never holds the list to less than it wants.
QScrollArea* scrolled(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Resizable: when the area is larger the page stretches to fill it, and scroll bars appear
    // only when the area is smaller than the page's minimum size.
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

} // namespace

TInfoPanel::TInfoPanel(Launcher& launcher, SystemInfoSource& systemInfo, std::atomic<int>& pendingLookups,
    const SettingsValues& settings, const EndpointValues& endpoints, QWidget* parent)
    : QWidget(parent)
    , m_launcher(launcher)
    , m_systemInfo(systemInfo)
    , m_pending(pendingLookups)
    , m_settings(settings)
    , m_endpoints(endpoints)
    , m_portDatabase(portDatabaseFile())
{
    setObjectName(u"infoPanel"_s);
    auto* header = new QWidget(this);
    header->setObjectName(u"Panel1"_s);
    // The header's fixed height is the collapsed height, so a collapsed panel that hides nb shows
    // only this strip.
    header->setFixedHeight(kCollapsedHeight);
    tab1 = new QTabBar(header);
    tab1->setObjectName(u"tab1"_s);
    tab1->setDrawBase(false);
    tab1->setExpanding(false);
    for (const QString& t :
        { u"Connection Info"_s, u"Process Info"_s, u"Port Info"_s, u"Location Info"_s, u"System Info"_s })
        tab1->addTab(t);
    btnInfoPanUpDown = toolButton(header, u"btnInfoPanUpDown", u"Down"_s);
    // The panel starts open (m_open is true), so the button starts as "Down" with the down arrow;
    // setOpen switches both.
    btnInfoPanUpDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnInfoPanUpDown->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbCloseInfoPan = toolButton(header, u"tbCloseInfoPan", u"X"_s);
    tbCloseInfoPan->setToolTip(u"Close InfoPanel"_s);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(tab1);
    headerLayout->addStretch();
    headerLayout->addWidget(btnInfoPanUpDown);
    headerLayout->addStretch();
    headerLayout->addWidget(tbCloseInfoPan);

    nb = new QStackedWidget(this);
    nb->setObjectName(u"nb"_s);
    // The pages go in the order of the tabs and of the Page enum, so a tab index is also the stack
    // index and the Page value. A new page needs its tab at the same position.
    for (QWidget* page : { buildConnectionPage(), buildProcessPage(), buildPortPage(), buildLocationPage(),
             buildSystemPage() })
        nb->addWidget(scrolled(page));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // Only nb takes extra height; the header keeps its fixed height.
    layout->addWidget(nb, 1);

    connect(tab1, &QTabBar::currentChanged, this, [this](int index) {
        nb->setCurrentIndex(index);
        // A tab change while collapsed opens the panel; the page fills as for a new selection.
        if (!m_open)
            btnInfoPanUpDownClick();
        // tabChanged is emitted after the stack has switched and a collapsed panel has opened, so
        // the window's fill finds the new page current and visible.
        emit tabChanged();
    });
    connect(btnInfoPanUpDown, &QToolButton::clicked, this, &TInfoPanel::btnInfoPanUpDownClick);
    // The panel does not hide itself here; whoever handles closeRequested hides it.
    connect(tbCloseInfoPan, &QToolButton::clicked, this, &TInfoPanel::closeRequested);
}

TInfoPanel::~TInfoPanel()
{
    // Lookups still running hold this panel as their sink: they go first (their threads end).
    for (LocationLookup* lookup : findChildren<LocationLookup*>())
        delete lookup;
    // Qt keeps override cursors as a stack. Each busy cursor still counted is restored once, so
    // none stays on after the panel is gone.
    while (m_cursors > 0) {
        --m_cursors;
        QGuiApplication::restoreOverrideCursor();
    }
}

QWidget* TInfoPanel::buildConnectionPage()
{
    auto* page = new QWidget(this);
    infHostname = readOnlyField(page, u"infHostname");
    infIP = readOnlyField(page, u"infIP");
    infRPort = readOnlyField(page, u"infRPort");
    infLocalHostname = readOnlyField(page, u"infLocalHostname");
    infLocalIP = readOnlyField(page, u"infLocalIP");
    infLPort = readOnlyField(page, u"infLPort");
    infProto = readOnlyField(page, u"infProto");
    infState = readOnlyField(page, u"infState");
    infProc = readOnlyField(page, u"infProc");
    infStateDesc = memo(page, u"infStateDesc");
    infStateDesc->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lblAwareSince = plainLabel(page, u"lblAwareSince");
    lblAwareSince->setToolTip(u"Click to copy to clipboard"_s);
    // Clicks on these labels are handled in eventFilter on mouse release: this one copies its
    // text, the next emits recognizeRequested, and the View Alert link emits viewAlertRequested.
    lblAwareSince->installEventFilter(this);
    lblRecognizedText = plainLabel(page, u"lblRecognizedText");
    lblRecognizedText->installEventFilter(this);
    lblInfoRuleStatus = plainLabel(page, u"lblInfoRuleStatus");
    lblInfoViewAlert = plainLabel(page, u"lblInfoViewAlert", u"View Alert"_s);
    styleAsLink(lblInfoViewAlert, true);
    lblInfoViewAlert->installEventFilter(this);
    // The alert link and its icon stay hidden until fillConnectionPage finds the rule tripped.
    lblInfoViewAlert->hide();
    imgInfoViewAlertIcon = plainLabel(page, u"imgInfoViewAlertIcon");
    imgInfoViewAlertIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imgInfoViewAlertIcon->hide();

    auto* remote = new QGroupBox(u"Remote Host"_s, page);
    auto* rl = new QFormLayout(remote);
    rl->addRow(u"Host:"_s, infHostname);
    rl->addRow(u"IP:"_s, infIP);
    rl->addRow(u"Port:"_s, infRPort);
    auto* local = new QGroupBox(u"Local Host"_s, page);
    auto* ll = new QFormLayout(local);
    ll->addRow(u"Host:"_s, infLocalHostname);
    ll->addRow(u"IP:"_s, infLocalIP);
    ll->addRow(u"Port:"_s, infLPort);
    auto* status = new QGroupBox(u"Status"_s, page);
    auto* sl = new QFormLayout(status);
    sl->addRow(u"Protocol:"_s, infProto);
    sl->addRow(u"State:"_s, infState);
    sl->addRow(u"Process:"_s, infProc);
    auto* right = new QVBoxLayout;
    auto* aware = new QGroupBox(u"QRV has been aware of this connection since:"_s, page);
    (new QVBoxLayout(aware))->addWidget(lblAwareSince);
    auto* recognized = new QGroupBox(u"Recognized"_s, page);
    (new QVBoxLayout(recognized))->addWidget(lblRecognizedText);
    auto* rule = new QGroupBox(u"Rule"_s, page);
    auto* rul = new QHBoxLayout(rule);
    rul->addWidget(lblInfoRuleStatus);
    rul->addStretch();
    rul->addWidget(imgInfoViewAlertIcon);
    rul->addWidget(lblInfoViewAlert);
    right->addWidget(aware);
    right->addWidget(recognized);
    right->addWidget(rule);
    auto* desc = new QGroupBox(u"Status Description"_s, page);
    (new QVBoxLayout(desc))->addWidget(infStateDesc);
    // A description is one sentence: two lines are room enough, so the page fits the panel's
    // first height (the description under the three host groups, the right column beside both).
    infStateDesc->setMinimumHeight(infStateDesc->fontMetrics().lineSpacing() * 2
        + 2 * (infStateDesc->frameWidth() + int(infStateDesc->document()->documentMargin())));
    auto* grid = new QGridLayout(page);
    grid->addWidget(remote, 0, 0);
    grid->addWidget(local, 0, 1);
    grid->addWidget(status, 0, 2);
    grid->addWidget(desc, 1, 0, 1, 3);
    // The right column spans both grid rows, beside the host groups and the description alike.
    grid->addLayout(right, 0, 3, 2, 1);
    // The description row takes any extra height, so the host groups keep their own height.
    grid->setRowStretch(1, 1);
    return page;
}

QWidget* TInfoPanel::buildProcessPage()
{
    auto* page = new QWidget(this);
    imgPrcIcon = plainLabel(page, u"imgPrcIcon");
    // The fixed size matches the 32 × 32 pixmap that fillProcessPage sets.
    imgPrcIcon->setFixedSize(32, 32);
    edPrcExeFile = readOnlyField(page, u"edPrcExeFile");
    edPrcExePath = readOnlyField(page, u"edPrcExePath");
    edFileVersion = readOnlyField(page, u"edFileVersion");
    edDescription = readOnlyField(page, u"edDescription");
    edCompany = readOnlyField(page, u"edCompany");
    edModified = readOnlyField(page, u"edModified");
    edProductName = readOnlyField(page, u"edProductName");
    edProductVersion = readOnlyField(page, u"edProductVersion");
    edCopyright = readOnlyField(page, u"edCopyright");
    edInternalName = readOnlyField(page, u"edInternalName");
    edLanguage = readOnlyField(page, u"edLanguage");
    edComments = readOnlyField(page, u"edComments");
    lblPrcNote = plainLabel(page, u"lblPrcNote");
    lblPrcNote->setWordWrap(true);
    // fillProcessPage appends the process's file name to this caption.
    tbPrcGoogle = toolButton(page, u"tbPrcGoogle", u"Google for "_s);
    tbPrcTerminate = toolButton(page, u"tbPrcTerminate", u"Terminate Process"_s);
    tbPrcOpenFolder = toolButton(page, u"tbPrcOpenFolder", u"Open Containing Folder"_s);
    tbPrcRestart = toolButton(page, u"tbPrcRestart", u"Restart Process"_s);
    connect(tbPrcGoogle, &QToolButton::clicked, this, &TInfoPanel::tbPrcGoogleClick);
    connect(tbPrcTerminate, &QToolButton::clicked, this, &TInfoPanel::tbPrcTerminateClick);
    connect(tbPrcOpenFolder, &QToolButton::clicked, this, &TInfoPanel::tbPrcOpenFolderClick);
    connect(tbPrcRestart, &QToolButton::clicked, this, &TInfoPanel::tbPrcRestartClick);

    // The commands beside the file name, so that the page fits the panel's first height.
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edPrcExeFile, 1);
    for (QToolButton* b : { tbPrcGoogle, tbPrcTerminate, tbPrcOpenFolder, tbPrcRestart })
        fileRow->addWidget(b);
    auto* head = new QHBoxLayout;
    head->addWidget(imgPrcIcon);
    auto* names = new QVBoxLayout;
    names->addLayout(fileRow);
    names->addWidget(edPrcExePath);
    head->addLayout(names, 1);
    auto* left = new QFormLayout;
    left->addRow(u"File Version:"_s, edFileVersion);
    left->addRow(u"Description:"_s, edDescription);
    left->addRow(u"Company:"_s, edCompany);
    left->addRow(u"Modified:"_s, edModified);
    left->addRow(u"Product Name:"_s, edProductName);
    auto* right = new QFormLayout;
    right->addRow(u"Product Version:"_s, edProductVersion);
    right->addRow(u"Copyright:"_s, edCopyright);
    right->addRow(u"Internal Name:"_s, edInternalName);
    right->addRow(u"Language:"_s, edLanguage);
    right->addRow(u"Comments:"_s, edComments);
    auto* fields = new QHBoxLayout;
    fields->addLayout(left, 1);
    fields->addLayout(right, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addWidget(lblPrcNote);
    layout->addLayout(fields);
    layout->addStretch();
    return page;
}

QWidget* TInfoPanel::buildPortPage()
{
    auto* page = new QWidget(this);
    // Builds one side's group and hands its widgets back through the reference parameters. holder
    // keeps the trojans' URLs in the same order as the list's rows, so the index of a clicked row
    // picks its URL.
    const auto side
        = [this, page](const QString& title, QPlainTextEdit*& m, const char16_t* memoName, QLabel*& label,
              const char16_t* labelName, QListWidget*& list, const char16_t* listName, QStringList* holder) {
              auto* box = new QGroupBox(title, page);
              m = memo(box, memoName);
              label = plainLabel(box, labelName);
              // The trojan label and list stay hidden until fillPortPage finds a trojan for that
              // side's port.
              label->hide();
              list = new QListWidget(box);
              list->setObjectName(QString::fromUtf16(listName));
              list->hide();
              connect(list, &QListWidget::itemClicked, this, [this, list, holder](QListWidgetItem* item) {
                  const int row = list->row(item);
                  // A row outside holder opens nothing.
                  if (row >= 0 && row < holder->size())
                      openLink(holder->at(row));
              });
              auto* l = new QVBoxLayout(box);
              l->addWidget(m, 1);
              l->addWidget(label);
              l->addWidget(list);
              return box;
          };
    QGroupBox* local = side(u"Local Port Information"_s, memLocalPortInfo, u"memLocalPortInfo", lblLportTroj,
        u"lblLportTroj", lstLPortTrojs, u"lstLPortTrojs", &lportStrHolder);
    QGroupBox* remote = side(u"Remote Port Information"_s, memRemotePortInfo, u"memRemotePortInfo",
        lblRportTroj, u"lblRportTroj", lstRportTrojs, u"lstRportTrojs", &rportStrHolder);
    // A port's description and note are sentences: they wrap at the memo's width.
    memLocalPortInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memRemotePortInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    btnSuggest = new QPushButton(u"Suggest"_s, page);
    btnSuggest->setObjectName(u"btnSuggest"_s);
    btnSuggest->setToolTip(u"Incorrect or incomplete info?"_s);
    connect(btnSuggest, &QPushButton::clicked, this, [this] {
        // Only a URL that parses, with scheme http or https, is opened; surrounding spaces are
        // trimmed first. The program minimises only when the launcher reports success.
        const QUrl url(m_endpoints.portSuggestUrl.trimmed());
        if (url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
            && m_launcher.openUrl(url))
            emit minimizeRequested();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(plainLabel(page, u"lblSuggest", u"Incorrect or incomplete info?"_s));
    bottom->addWidget(btnSuggest);
    auto* sides = new QHBoxLayout;
    sides->addWidget(local, 1);
    sides->addWidget(remote, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(sides, 1);
    layout->addLayout(bottom);
    return page;
}

QWidget* TInfoPanel::buildLocationPage()
{
    auto* page = new QWidget(this);
    lblIPLookup = plainLabel(page, u"lblIPLookup");
    btnDomainLookup = new QPushButton(u"&Domain Lookup"_s, page);
    btnDomainLookup->setObjectName(u"btnDomainLookup"_s);
    btnIPLookup = new QPushButton(u"I&P Lookup"_s, page);
    btnIPLookup->setObjectName(u"btnIPLookup"_s);
    tbFocusQuery = toolButton(page, u"tbFocusQuery", u"Focus &Query"_s);
    // The menu is owned by the button it drops from and is refilled by showFocusQuery.
    popFocusQuery = new QMenu(tbFocusQuery);
    popFocusQuery->setObjectName(u"popFocusQuery"_s);
    tbFocusQuery->setMenu(popFocusQuery);
    tbFocusQuery->setPopupMode(QToolButton::InstantPopup);
    // The Focus Query button stays hidden until a lookup calls showFocusQuery.
    tbFocusQuery->hide();
    // What a whois server answers: taken in steps, long lines shown cut (the copy keeps them whole).
    memLocationResult1 = new TAnswerMemo(page);
    memLocationResult1->setObjectName(u"memLocationResult1"_s);
    // A scroll area's mouse events arrive at its viewport, so the filter is installed there. A
    // release on it selects part of the clicked line through selectMemoLine.
    memLocationResult1->viewport()->installEventFilter(this);
    connect(btnIPLookup, &QPushButton::clicked, this, &TInfoPanel::btnIPLookupClick);
    connect(btnDomainLookup, &QPushButton::clicked, this, &TInfoPanel::btnDomainLookupClick);
    auto* left = new QVBoxLayout;
    left->addWidget(lblIPLookup);
    left->addWidget(btnDomainLookup);
    left->addWidget(btnIPLookup);
    left->addWidget(tbFocusQuery);
    left->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(memLocationResult1, 1);
    return page;
}

QWidget* TInfoPanel::buildSystemPage()
{
    auto* page = new QWidget(this);
    memSysInfo = memo(page, u"memSysInfo");
    // The text is laid out in columns (labels padded to one width): a fixed-width font lines them up.
    memSysInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // As with the location memo, a release on this viewport selects part of the clicked line.
    memSysInfo->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(memSysInfo);
    return page;
}

int TInfoPanel::currentPage() const
{
    return tab1->currentIndex();
}

void TInfoPanel::setCurrentPage(int page)
{
    // Setting the tab bar's index runs the currentChanged handler only when the index changes: the
    // stack follows it, a collapsed panel opens and tabChanged is emitted.
    tab1->setCurrentIndex(page);
}

void TInfoPanel::UpdateInfoPanel(const TConnection* row, bool selectionOrTab)
{
    // The stack is synced to the tab even when row is null.
    nb->setCurrentIndex(tab1->currentIndex());
    if (!row)
        return;
    // The row is copied, so the lookup and process commands still have it after the list changes.
    // With a null row it stays the last one given.
    m_row = *row;
    switch (tab1->currentIndex()) {
    case ConnectionPage:
        fillConnectionPage(*m_row);
        break;
    case ProcessPage:
        // Only a selection or tab change refills this page and the port page; a plain refresh
        // leaves both as they were filled.
        if (selectionOrTab)
            fillProcessPage(*m_row);
        break;
    case PortPage:
        if (selectionOrTab)
            fillPortPage(*m_row);
        break;
    case LocationPage:
        fillLocationPage(*m_row);
        break;
    case SystemPage:
        fillSystemPage();
        break;
    default:
        break;
    }
}

void TInfoPanel::fillConnectionPage(const TConnection& row)
{
    const ConnectionPageTexts t = ::ConnectionPage(row, m_settings);
    infIP->setText(t.ip);
    infLocalIP->setText(t.localIP);
    infHostname->setText(t.hostname);
    infLocalHostname->setText(t.localHostname);
    infLPort->setText(t.localPort);
    infRPort->setText(t.remotePort);
    infState->setText(t.state);
    infProto->setText(t.protocol);
    infProc->setText(t.process);
    // The process ID rides along on the field as its "tag" property.
    infProc->setProperty("tag", t.processId);
    for (QLineEdit* e : { infIP, infLocalIP, infHostname, infLocalHostname, infProc })
        e->setCursorPosition(0);
    // setPlainText resets the memo's selection and scroll, so it is called only when the text
    // changed. Refreshes that leave the text the same keep what the user selected.
    if (infStateDesc->toPlainText() != t.stateDescription)
        infStateDesc->setPlainText(t.stateDescription);
    lblAwareSince->setText(t.awareSince);
    lblRecognizedText->setText(t.recognized);
    // The recognized text is always styled as a link, whatever it says.
    styleAsLink(lblRecognizedText, true);
    lblInfoRuleStatus->setText(t.ruleStatus);
    lblInfoViewAlert->setVisible(t.ruleTripped);
    imgInfoViewAlertIcon->setVisible(t.ruleTripped);
}

void TInfoPanel::fillProcessPage(const TConnection& row)
{
    // With useAdvApi off, the pid is 0: no snapshot lookup, empty details, and the page shows no
    // process.
    const quint32 pid = m_settings.useAdvApi ? row.ProcessID : 0;
    const Processes::ProcessEntry* entry = pid ? CurrentProcessSnapshot().find(pid) : nullptr;
    const quint64 start = entry ? entry->startTime : 0;
    // The details (the version reader, possibly a package query) are read once per process.
    const bool same
        = pid != 0 && pid == m_process.pid() && start == m_processStart && !m_details.fileName.isEmpty();
    // The start time tells a reused pid apart. If pid 1234 is shown and a refresh gives pid 1234
    // with the same start time, the details are kept. If a new process got 1234, its start time
    // differs and the details are read again.
    if (!same) {
        m_process = ShownProcess(pid);
        m_processStart = start;
        m_details = ProcessDetails {};
        QString error;
        // When the details cannot be read, they are cleared and only the snapshot entry's file
        // name is kept, if there is an entry.
        if (pid != 0 && !GetProcessDetails(pid, m_details, error)) {
            m_details = ProcessDetails {};
            m_details.fileName = entry ? entry->fileName() : QString();
        }
    }
    const ProcessDetails& d = m_details;
    imgPrcIcon->setProperty("tag", pid);
    // Without a path, the icon is cleared rather than left from the previous process.
    imgPrcIcon->setPixmap(d.path.isEmpty() ? QPixmap() : GetFileIcon(d.path).pixmap(32, 32));
    ShowProcessDetails({ edPrcExeFile, edPrcExePath, edFileVersion, edDescription, edCompany, edModified,
                           edProductName, edProductVersion, edCopyright, edInternalName, edComments },
        d);
    tbPrcGoogle->setText(u"Google for "_s + plainCaption(d.fileName));
    // The Google button shows only while a search URL is configured, and works only when there is
    // a file name to search for.
    tbPrcGoogle->setVisible(!m_endpoints.searchBaseUrl.trimmed().isEmpty());
    tbPrcGoogle->setEnabled(!d.fileName.isEmpty());
    // A refusal text both explains itself in the note and disables Terminate. Restart has its own
    // refusal, checked separately.
    const QString refused = m_process.terminateRefusal();
    lblPrcNote->setText(refused);
    lblPrcNote->setVisible(!refused.isEmpty());
    tbPrcTerminate->setEnabled(refused.isEmpty());
    tbPrcRestart->setEnabled(m_process.restartRefusal().isEmpty());
    tbPrcOpenFolder->setEnabled(!d.path.isEmpty());
}

void TInfoPanel::fillPortPage(const TConnection& row)
{
    const auto fill
        = [this](qint64 port, QPlainTextEdit* m, QLabel* label, QListWidget* list, QStringList& holder) {
              const PortPageTexts t = ::PortPage(port, m_portDatabase);
              // The port's memo lines become one text, one line each.
              m->setPlainText(t.memo.join(u'\n'));
              // A port not found also clears the previous port's trojans.
              list->clear();
              holder.clear();
              for (const TrojanLink& trojan : t.trojans) {
                  list->addItem(trojan.name);
                  holder << trojan.url;
              }
              label->setText(t.trojanLabel);
              // The label and the list show only when the port has at least one trojan.
              label->setVisible(list->count() > 0);
              list->setVisible(list->count() > 0);
          };
    fill(row.LocalPort, memLocalPortInfo, lblLportTroj, lstLPortTrojs, lportStrHolder);
    fill(row.RemotePort, memRemotePortInfo, lblRportTroj, lstRportTrojs, rportStrHolder);
    // Suggest shows only while a suggestion URL is configured.
    btnSuggest->setVisible(!m_endpoints.portSuggestUrl.trimmed().isEmpty());
}

void TInfoPanel::fillLocationPage(const TConnection& row)
{
    lblIPLookup->setText(LocationLabel(row));
    // Domain Lookup is enabled by HostHasLetter on the resolved host name. IP Lookup is enabled
    // only when the row has a remote IP.
    btnDomainLookup->setEnabled(HostHasLetter(row.ResolvedRemoteHost()));
    btnIPLookup->setEnabled(!row.RemoteIP.isEmpty());
}

void TInfoPanel::fillSystemPage()
{
    const QString text = GetSystemInfoText(m_systemInfo.systemInfoFacts()).join(u'\n');
    // Unchanged text returns early, which keeps the user's selection and scroll position across
    // refreshes.
    if (memSysInfo->toPlainText() == text)
        return;
    // setPlainText scrolls back to the top, so the old scroll value is put back after it.
    const int scroll = memSysInfo->verticalScrollBar()->value();
    memSysInfo->setPlainText(text);
    memSysInfo->verticalScrollBar()->setValue(scroll);
}

void TInfoPanel::setLookupOptions(const IPLookupOptions& ip, const DomainLookupOptions& domain)
{
    m_ipOptions = ip;
    m_domainOptions = domain;
}

void TInfoPanel::startIPLookup(const QString& ip)
{
    if (ip.isEmpty())
        return;
    // Every busy cursor set here is counted, and restoreCursor or the destructor restores it. An
    // empty IP sets none and starts nothing.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_cursors;
    // The lookup is not stored; as a child of this panel it is deleted with it, and the destructor
    // deletes any still running before anything else.
    new TIPLocationLookup(ip, *this, m_pending, m_ipOptions, this);
}

void TInfoPanel::btnIPLookupClick()
{
    if (m_row)
        startIPLookup(m_row->RemoteIP);
}

void TInfoPanel::btnDomainLookupClick()
{
    if (!m_row)
        return;
    const QString host = m_row->ResolvedRemoteHost();
    // A host without a dot starts no lookup and sets no cursor. For example, "localhost" puts
    // "Invalid Domain name: localhost" in the memo.
    if (!host.contains(u'.')) {
        memLocationResult1->setLines({ u"Invalid Domain name: "_s + host });
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_cursors;
    new TDomainLocationLookup(host, *this, m_pending, m_domainOptions, this);
}

void TInfoPanel::tbPrcTerminateClick()
{
    // false asks to end the process; tbPrcRestartClick passes true to restart it. The list is
    // refreshed only when the command succeeds.
    if (TerminateProcessCommand(m_process, false, m_settings, m_launcher))
        emit refreshRequested();
}

void TInfoPanel::tbPrcRestartClick()
{
    if (TerminateProcessCommand(m_process, true, m_settings, m_launcher))
        emit refreshRequested();
}

void TInfoPanel::tbPrcOpenFolderClick()
{
    // The folder is opened from the path field's text as shown, so it follows the last fill of the
    // page.
    if (!OpenContainingFolder(edPrcExePath->text(), m_launcher))
        emit statusText(u"The folder of "_s + edPrcExeFile->text() + u" could not be opened."_s);
}

void TInfoPanel::tbPrcGoogleClick()
{
    // The search uses the file name field's text, and the program minimises only when a page was
    // opened.
    if (SearchWebFor(edPrcExeFile->text(), m_endpoints, m_launcher))
        emit minimizeRequested();
}

void TInfoPanel::setOpen(bool open)
{
    // setOpen does not emit openChanged; only btnInfoPanUpDownClick does. A window that calls
    // setOpen while handling that signal starts no loop.
    m_open = open;
    btnInfoPanUpDown->setText(open ? u"Down"_s : u"Up"_s);
    btnInfoPanUpDown->setIcon(style()->standardIcon(open ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
    // Collapsing hides only the stack; the header, at its fixed height, stays.
    nb->setVisible(open);
}

void TInfoPanel::btnInfoPanUpDownClick()
{
    setOpen(!m_open);
    emit openChanged(m_open);
    // Opening moves focus into the pages.
    if (m_open)
        nb->setFocus();
}

void TInfoPanel::openLink(const QString& url)
{
    // An empty result from trojanUrlToOpen opens nothing.
    const QString toOpen = trojanUrlToOpen(url);
    if (!toOpen.isEmpty())
        m_launcher.openUrl(QUrl(toOpen));
}

void TInfoPanel::selectMemoLine(QPlainTextEdit* m, bool location)
{
    QTextCursor cursor = m->textCursor();
    const QString line = cursor.block().text();
    // The start offset depends on the memo: location or system. A negative start leaves the
    // selection unchanged.
    const int start = location ? LocationSelectionStart(line) : SystemSelectionStart(line);
    if (start < 0)
        return;
    const int base = cursor.block().position();
    cursor.setPosition(base + start);
    // The selection runs from the offset to the end of the clicked line. In a 20-character line
    // with start 9, characters 9 to 19 are selected.
    cursor.setPosition(base + int(line.size()), QTextCursor::KeepAnchor);
    m->setTextCursor(cursor);
}

bool TInfoPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse releases are handled here.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblRecognizedText)
            emit recognizeRequested();
        else if (watched == lblAwareSince)
            QGuiApplication::clipboard()->setText(lblAwareSince->text());
        else if (watched == lblInfoViewAlert)
            emit viewAlertRequested();
        else if (watched == memLocationResult1->viewport())
            QMetaObject::invokeMethod(
                this, [this] { selectMemoLine(memLocationResult1, true); }, Qt::QueuedConnection);
        else if (watched == memSysInfo->viewport())
            QMetaObject::invokeMethod(
                this, [this] { selectMemoLine(memSysInfo, false); }, Qt::QueuedConnection);
    }
    // No event is consumed: the watched widgets still get every event.
    return QWidget::eventFilter(watched, event);
}

void TInfoPanel::showLocationStatus(const QString& text)
{
    emit statusText(text);
}

void TInfoPanel::setLocationLines(const QStringList& lines)
{
    // An answer is outside text: what would reorder or break what the user reads is taken out.
    QStringList shown;
    shown.reserve(lines.size());
    // An answer split on LF from CR LF lines leaves a CR at each line's end; it is cut off before
    // memoLineText.
    for (const QString& line : lines)
        shown << memoLineText(line.endsWith(u'\r') ? line.chopped(1) : line);
    memLocationResult1->setLines(shown);
}

void TInfoPanel::focusLocationMemo(int caretLine, int scrollLines)
{
    const auto focus = [this, caretLine, scrollLines] {
        memLocationResult1->setFocus();
        // A negative caretLine leaves the caret where it is. The scroll moves by scrollLines from
        // the current value, not to an absolute position.
        if (caretLine >= 0) {
            QTextCursor cursor(memLocationResult1->document()->findBlockByNumber(caretLine));
            memLocationResult1->setTextCursor(cursor);
        }
        QScrollBar* bar = memLocationResult1->verticalScrollBar();
        bar->setValue(bar->value() + scrollLines);
    };
    // A long answer is still being shown: its line is there once it all is.
    if (memLocationResult1->waitingLines() > 0)
        connect(memLocationResult1, &TAnswerMemo::linesShown, this, focus, Qt::SingleShotConnection);
    else
        focus();
}

void TInfoPanel::hideFocusQuery()
{
    tbFocusQuery->hide();
}

void TInfoPanel::showFocusQuery(const QList<Whois::FocusQueryItem>& items)
{
    // The menu is rebuilt from items on each call, so entries from an earlier lookup do not
    // remain.
    popFocusQuery->clear();
    for (const Whois::FocusQueryItem& item : items) {
        QAction* a = popFocusQuery->addAction(plainCaption(item.caption));
        a->setObjectName(item.name);
        a->setStatusTip(item.hint);
        const QString handle = item.hint;
        // Each entry starts an IP lookup whose query is the item's hint, copied into the handler.
        connect(a, &QAction::triggered, this, [this, handle] { startIPLookup(handle); });
    }
    tbFocusQuery->show();
}

void TInfoPanel::showLookupException(const QString& text)
{
    MsgBox::show(text, u"Error"_s, MsgBox::kIconError);
}

void TInfoPanel::restoreCursor()
{
    // Only busy cursors counted by this panel are restored, so an extra call cannot pop a cursor
    // set elsewhere.
    if (m_cursors > 0) {
        --m_cursors;
        QGuiApplication::restoreOverrideCursor();
    }
}
