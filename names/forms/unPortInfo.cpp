/*
 * Shows a port's record from the port database in a tool window of fixed height whose width
 * switches between a narrow part and a wide one that also holds the trojan list. ShowPortInfo
 * reads the record and fills the heading, the memo and the trojan list. It keeps each trojan's web
 * address in trojURLS at the same row as its name in tlb, and it collapses the panel whenever
 * there are no trojans to offer. Each edit of the port entry runs the lookup again, and Enter runs
 * it too and then selects the text; the event filter holds the entry to digits. PortInfoForm
 * creates a single window on first use, and the free functions all go through it.
 */
#include "names/forms/unPortInfo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QUrl>

#include "framework/Launcher.h"
#include "framework/widgets/DesignScale.h"
#include "names/NameService.h"
#include "names/readport.h"

using namespace Qt::StringLiterals;

namespace {

// Caption of the disabled toggle when there are no trojans to show or the database failed;
// kCollapsed is the caption of the enabled, narrow state.
const QString kCollapsedNoTrojans = u"&Trojan horse information     >>"_s;
const QString kExpanded = u"<< Trojan horse information"_s;
const QString kCollapsed = u"Trojan horse information >>"_s;
// Height in design pixels; the trojan group and its list are sized from it as well, so changing it
// moves both.
constexpr int kHeight = 330;

} // namespace

TfrmPortInfo::TfrmPortInfo(QWidget* parent, QString dbPath)
    : TForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_dbPath(std::move(dbPath))
{
    setWindowTitle(u"Port Info"_s);
    setModal(false);

    // The left part is the collapsed window; the trojan panel sits right of it.
    auto* entryLabel = new QLabel(u"Enter &port: "_s, this);
    entryLabel->setGeometry(DesignScale::scaled(QRect(8, 10, 70, 22)));
    cbPort = new QComboBox(this);
    cbPort->setEditable(true);
    cbPort->setInsertPolicy(QComboBox::NoInsert);
    cbPort->setGeometry(DesignScale::scaled(QRect(80, 8, 133, 24)));
    // Five characters together with the validator's five digits mean any accepted text is at most
    // 99999, which always converts to a qint64.
    cbPort->lineEdit()->setMaxLength(5);
    // Typed keys reach the combo box, which hands them to its line edit directly (no filter on the
    // line edit sees them): the filter watches both. What is pasted or dropped is held to digits
    // by the validator.
    cbPort->installEventFilter(this);
    cbPort->lineEdit()->installEventFilter(this);
    cbPort->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,5}"_s), cbPort->lineEdit()));
    entryLabel->setBuddy(cbPort);
    connect(cbPort, &QComboBox::editTextChanged, this, &TfrmPortInfo::cbPortChange);

    label2 = new QLabel(u"Port Info: "_s, this);
    label2->setGeometry(DesignScale::scaled(QRect(8, 40, 205, 20)));
    QFont bold = label2->font();
    bold.setBold(true);
    label2->setFont(bold);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setGeometry(DesignScale::scaled(QRect(8, 62, 205, 190)));
    butTrojInfo = new QPushButton(kCollapsed, this);
    butTrojInfo->setCheckable(true);
    butTrojInfo->setGeometry(DesignScale::scaled(QRect(8, 258, 205, 26)));
    connect(butTrojInfo, &QPushButton::clicked, this, &TfrmPortInfo::butTrojInfoClick);
    Button1 = new QPushButton(u"&Close"_s, this);
    Button1->setGeometry(DesignScale::scaled(QRect(8, 292, 205, 26)));
    connect(Button1, &QPushButton::clicked, this, &TfrmPortInfo::close);

    grpTrojans = new QGroupBox(u"Trojan Horse Information"_s, this);
    // The group begins at the collapsed width, so it lies outside the window until
    // butTrojInfoClick widens it to the expanded width; its width leaves an 8-pixel margin on the
    // right.
    grpTrojans->setGeometry(
        DesignScale::scaled(QRect(kCollapsedWidth, 8, kExpandedWidth - kCollapsedWidth - 8, kHeight - 16)));
    Label3 = new QLabel(grpTrojans);
    Label3->setWordWrap(true);
    Label3->setGeometry(DesignScale::scaled(QRect(8, 20, 212, 34)));
    auto* hint = new QLabel(u"Click a trojan to get information."_s, grpTrojans);
    hint->setGeometry(DesignScale::scaled(QRect(8, 56, 212, 18)));
    tlb = new QListWidget(grpTrojans);
    tlb->setGeometry(DesignScale::scaled(QRect(8, 78, 212, kHeight - 16 - 86)));
    connect(tlb, &QListWidget::itemClicked, this, &TfrmPortInfo::tlbClick);
    trojURLS = new TStrHolder(this);

    resize(collapsedWidth(), DesignScale::scaled(kHeight));
    // Only the width ever changes afterwards (collapse, butTrojInfoClick), so the height is locked
    // here.
    setFixedHeight(DesignScale::scaled(kHeight));
}

bool TfrmPortInfo::ShowPortInfo(qint64 port)
{
    // An empty m_dbPath falls back to portDatabaseFile(); if that is empty too, the failure branch
    // reports the missing database.
    const QString path = m_dbPath.isEmpty() ? portDatabaseFile() : m_dbPath;
    PortRecord rec;
    if (path.isEmpty() || !ReadPortRecord(path, port, rec)) {
        // Said in the window, so that the entry and the commands never do nothing in silence.
        label2->setText(u"Port Info: "_s + QString::number(port));
        Memo1->setPlainText(path.isEmpty() ? u"The port database \"portdb.ppd\" was not found."_s
                                           : u"The port database \""_s + path + u"\" could not be opened."_s);
        tlb->clear();
        trojURLS->Clear();
        Label3->clear();
        // collapse also disables the toggle, so the stale panel cannot be opened.
        collapse(kCollapsedNoTrojans);
        show();
        return false;
    }
    const PortInfoTexts texts = portInfoTexts(rec, port);
    label2->setText(texts.heading);
    Memo1->setPlainText(texts.memo.join(u'\n'));
    tlb->clear();
    trojURLS->Clear();
    if (texts.found) {
        tlb->hide();
        QStringList urls;
        // Names and addresses are appended in the same order, so row i of tlb matches string i of
        // trojURLS, which tlbClick depends on.
        for (const TrojanLink& trojan : texts.trojans) {
            tlb->addItem(trojan.name);
            urls << trojan.url;
        }
        trojURLS->SetStrings(urls);
        tlb->show();
        Label3->setText(texts.trojanLabel);
        // With trojans the toggle is enabled but the width is left unchanged, so an open panel
        // stays open for the new port.
        if (!texts.trojans.isEmpty())
            butTrojInfo->setEnabled(true);
        else
            collapse(kCollapsedNoTrojans);
    } else {
        // No stale trojans of another port stay on show beside "not found".
        Label3->clear();
        collapse(kCollapsedNoTrojans);
    }
    show();
    return true;
}

int TfrmPortInfo::collapsedWidth() const
{
    return DesignScale::scaled(kCollapsedWidth);
}

int TfrmPortInfo::expandedWidth() const
{
    return DesignScale::scaled(kExpandedWidth);
}

void TfrmPortInfo::collapse(const QString& caption)
{
    butTrojInfo->setEnabled(false);
    butTrojInfo->setChecked(false);
    butTrojInfo->setText(caption);
    // Disabling and unchecking go together with the narrow width, so that butTrojInfoClick's width
    // test and the button's state agree.
    resize(collapsedWidth(), height());
}

void TfrmPortInfo::cbPortChange(const QString& text)
{
    // Backspacing the entry to empty leaves the previous port on show.
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 port = text.toLongLong(&ok);
    if (ok)
        ShowPortInfo(port);
}

void TfrmPortInfo::cbPortEnter()
{
    const QString text = cbPort->currentText();
    // The heading is set even when the text does not parse, for example empty, so Enter always
    // shows what was typed.
    label2->setText(u"Port Info: "_s + text);
    bool ok = false;
    const qint64 port = text.toLongLong(&ok);
    if (ok)
        ShowPortInfo(port);
    // Selecting the text lets the next digits typed replace the old port.
    cbPort->lineEdit()->selectAll();
}

void TfrmPortInfo::butTrojInfoClick()
{
    // Widths are compared exactly: narrow becomes wide and wide becomes narrow. Any other width,
    // for example after a resize that is neither, only makes the checked state follow the width,
    // with no resize.
    if (width() == collapsedWidth()) {
        resize(expandedWidth(), height());
        butTrojInfo->setText(kExpanded);
        butTrojInfo->setChecked(true);
    } else if (width() == expandedWidth()) {
        resize(collapsedWidth(), height());
        butTrojInfo->setText(kCollapsed);
        butTrojInfo->setChecked(false);
    } else {
        butTrojInfo->setChecked(width() > collapsedWidth());
    }
}

void TfrmPortInfo::tlbClick()
{
    const int row = tlb->currentRow();
    // Guards against no selection (-1) and against a list longer than the stored addresses.
    if (row < 0 || row >= trojURLS->Count())
        return;
    // Only web addresses from the database are opened, and never through a shell.
    const QString url = trojanUrlToOpen(trojURLS->Strings().at(row));
    if (url.isEmpty())
        return;
    // The program minimises before the browser opens.
    emit minimizeProgram();
    Launcher::instance().openUrl(QUrl(url));
}

bool TfrmPortInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Both objects are watched because keys go to the combo box and the line edit in turn.
    if ((watched == cbPort || watched == cbPort->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cbPortEnter();
            return true;
        }
        // Only digits and Backspace reach the entry; keys that type nothing (moves, Tab,
        // Escape, shortcuts) pass as usual.
        const QString text = key->text();
        // A printable first character means the key types something: '7' passes, 'a' is swallowed,
        // and Left or Tab carry no printable text and pass.
        const bool typesText = !text.isEmpty() && text.at(0).isPrint();
        const bool digit = text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
        if (typesText && !digit)
            return true;
        // Delete and the paste shortcut are swallowed here as well.
        if (key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste))
            return true;
    }
    return TForm::eventFilter(watched, event);
}

TfrmPortInfo& PortInfoForm()
{
    // A function-local static is initialised once; the window has no parent and is not deleted
    // here, so it lasts for the run.
    static TfrmPortInfo* form = [] {
        auto* created = new TfrmPortInfo;
        // Centred on the screen once; afterwards it stays where the user puts it.
        if (const QScreen* screen = created->screen()) {
            QRect frame = created->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            created->move(frame.topLeft());
        }
        return created;
    }();
    return *form;
}

bool ShowPortInfo(qint64 port)
{
    return PortInfoForm().ShowPortInfo(port);
}

void ShowPortInfoWindow()
{
    PortInfoForm().show();
    // raise brings the window in front when it is already visible.
    PortInfoForm().raise();
}
