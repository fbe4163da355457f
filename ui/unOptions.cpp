/*
 * Builds the Options dialog: a tree whose nodes come from kOptionsNodes, each carrying a page
 * number, beside a stacked widget that holds the pages at those same numbers. The constructor
 * fills every page from its copy of the settings and then records what the controls actually show
 * in m_shown and m_shownColumns. Selecting a node goes through showPage, which refills the list
 * pages before showing them. OK runs check over the pages in number order, then hands the host the
 * merged values from settingsToApply and columnsToApply, and closes only when the host reports
 * success.
 */
#include "ui/unOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/MessageBox.h"
#include "ui/options/AdvancedPage.h"
#include "ui/options/ConnectionTablePage.h"
#include "ui/options/ExtraOptionsPage.h"
#include "ui/options/FriendlyNamesPage.h"
#include "ui/options/GeneralPage.h"
#include "ui/options/LoggingPage.h"
#include "ui/options/PageControls.h"
#include "ui/options/ProgramsPage.h"
#include "ui/options/RemoteAccessPage.h"
#include "ui/options/RulesPage.h"
#include "ui/options/ViewbarPage.h"

using namespace Qt::StringLiterals;

// The table's order is the tree's order, not the page numbers: "Friendly Names" is the third node
// but opens page 10, and no node opens page 7.
const OptionsNode kOptionsNodes[10] = {
    { u"General", TfrmOptions::GeneralPage },
    { u"Connection Table", TfrmOptions::ConnectionTablePage },
    { u"Friendly Names", TfrmOptions::FriendlyNamesPage },
    { u"Rules", TfrmOptions::RulesPage },
    { u"Programs", TfrmOptions::ProgramsPage },
    { u"Viewbar", TfrmOptions::ViewbarPage },
    { u"Remote Access", TfrmOptions::RemoteAccessPage },
    { u"Logging", TfrmOptions::LoggingPage },
    { u"Advanced", TfrmOptions::AdvancedPage },
    { u"Extra Options", TfrmOptions::ExtraOptionsPage },
};

namespace {

// Used both as the window title and as the caption of every message box the dialog shows.
const QString kCaption = u"Options"_s;

} // namespace

TfrmOptions::TfrmOptions(OptionsHost& host, OptionsContext context, const SettingsValues& settings,
    const ColumnValues& columns, QWidget* parent)
    : TForm(parent)
    , m_host(host)
    , m_context(std::move(context))
    , m_current(settings)
    , m_currentColumns(columns)
    , m_settings(settings)
    , m_columns(columns)
{
    setObjectName(u"frmOptions"_s);
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    tree = new QTreeWidget(this);
    tree->setObjectName(u"tree"_s);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setFixedWidth(140);
    for (const OptionsNode& node : kOptionsNodes) {
        auto* item = new QTreeWidgetItem(tree, { QString::fromUtf16(node.text) });
        // The page number is stored in each item's UserRole; treeClicked and showPage read it back
        // with toInt.
        item->setData(0, Qt::UserRole, node.page);
    }

    header = new QLabel(this);
    header->setObjectName(u"header"_s);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    header->setFont(bold);

    m_stack = new QStackedWidget(this);
    // Must run before the fill loop below, because that loop walks m_pages, which buildPages
    // fills.
    buildPages();

    btnOK = PageControls::button(this, "btnOK", u"OK"_s);
    btnOK->setDefault(true);
    btnCancel = PageControls::button(this, "btnCancel", u"Cancel"_s);
    // OK goes to the accept override, which can keep the dialog open; Cancel closes it without
    // applying anything.
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(header);
    right->addWidget(m_stack, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(tree);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // itemClicked also fires for the node that is already current, so clicking it refills its
    // list; moving with the keyboard gives only currentItemChanged.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item); });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // currentItemChanged can pass a null item, which would crash treeClicked.
        if (item)
            treeClicked(item);
    });

    for (TOptionsPage* p : std::as_const(m_pages))
        p->fill(m_settings);
    m_connectionTable->fillColumns(m_columns);
    // Read back as OK reads them: a value the controls show differently (a font text written anew,
    // a number held to its range) is not taken for a change the user made; but a value the controls
    // show a stand-in for (a kept family the desktop lacks) is, so that OK stores what they show.
    m_shown = m_settings;
    for (TOptionsPage* p : std::as_const(m_pages))
        p->fields().readShown(m_settings, m_shown);
    m_shownColumns = columnsFromControls();
    // Comes after the connects so currentItemChanged runs showPage(0), which sets the header and
    // the stack's page.
    tree->setCurrentItem(tree->topLevelItem(0));
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::buildPages()
{
    // Made in the order of their numbers, which is also the order of the focus chain.
    m_general = new TGeneralPage(m_context.hasAdvApi, this);
    m_connectionTable = new TConnectionTablePage(this);
    m_programs = new TProgramsPage(m_context.programsIni, this);
    m_rules = new TRulesPage(m_context.rules, m_context.saveRules, m_context.refreshing, this);
    auto* viewbar = new TViewbarPage(this);
    auto* advanced = new TAdvancedPage(this);
    auto* extra = new TExtraOptionsPage(this);
    // The blank widget holds stack index 7 so that every later page's index matches its Page
    // number.
    auto* blank = new QWidget(this); // no node opens it
    auto* remote = new TRemoteAccessPage(m_context.launcher, m_context.hostName, m_context.address, this);
    auto* logging = new TLoggingPage(this);
    m_friendlyNames
        = new TFriendlyNamesPage(m_context.names, m_context.recognize, m_context.refreshing, this);

    // m_pages lists only the real pages and skips the blank; m_byNumber keeps the blank so that
    // its index is the stack index.
    m_pages = { m_general, m_connectionTable, m_programs, m_rules, viewbar, advanced, extra, remote, logging,
        m_friendlyNames };
    m_byNumber = { m_general, m_connectionTable, m_programs, m_rules, viewbar, advanced, extra, blank, remote,
        logging, m_friendlyNames };
    for (QWidget* w : std::as_const(m_byNumber))
        m_stack->addWidget(w);

    connect(m_general, &TGeneralPage::editDnsCache, this, [this] { m_host.editDnsCache(); });
    connect(m_general, &TGeneralPage::clearDnsCache, this, [this] { m_host.clearDnsCache(); });
    // The programs page also drives the four program buttons on the Extra Options page, which is
    // why showPage refills the programs for either page.
    m_programs->addButtons(
        extra->btnProgAdd2, extra->btnProgEdit2, extra->btnProgDelete2, extra->btnProgClear2);
}

// ----- Check and read back -----

std::optional<TfrmOptions::Problem> TfrmOptions::check() const
{
    // Walking by number reports the first failing page in stack order; qobject_cast returns null
    // for the blank widget, which is then skipped. The number returned is the stack index that
    // showPage accepts.
    for (int number = 0; number < m_byNumber.size(); ++number) {
        const auto* p = qobject_cast<const TOptionsPage*>(m_byNumber[number]);
        if (!p)
            continue;
        if (std::optional<TOptionsPage::Problem> problem = p->check())
            return Problem { number, problem->field, problem->text };
    }
    return std::nullopt;
}

SettingsValues TfrmOptions::settingsFromControls() const
{
    // Starts from the loaded copy, so any field no page reads keeps the value it had when the
    // dialog opened.
    SettingsValues s = m_settings;
    for (const TOptionsPage* p : m_pages)
        p->read(s);
    return s;
}

ColumnValues TfrmOptions::columnsFromControls() const
{
    ColumnValues c = m_columns;
    m_connectionTable->readColumns(c);
    return c;
}

SettingsValues TfrmOptions::settingsToApply() const
{
    // Three inputs: the program's values now, what the controls showed at opening, and what they
    // hold now.
    return SettingsWithEdits(m_current, m_shown, settingsFromControls());
}

ColumnValues TfrmOptions::columnsToApply() const
{
    const ColumnValues edited = columnsFromControls();
    ColumnValues c = m_currentColumns;
    // Example: column 2 was shown visible and the user unticked it, so edited differs from shown
    // and c gets false; column 3 was left alone but a menu hid it meanwhile, so edited equals
    // shown and the current hidden state stays.
    for (size_t i = 0; i < c.visible.size(); ++i) {
        if (edited.visible[i] != m_shownColumns.visible[i])
            c.visible[i] = edited.visible[i];
    }
    return c;
}

void TfrmOptions::accept()
{
    // On a problem the dialog switches to the failing page, shows the text, focuses the field and
    // selects a line edit's text, then returns without applying anything.
    if (const std::optional<Problem> problem = check()) {
        showPage(problem->page);
        MsgBox::show(problem->text, kCaption, MsgBox::kIconExclamation);
        problem->field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(problem->field))
            edit->selectAll();
        return;
    }
    QString why;
    // A failed apply keeps the dialog open with the host's reason; TForm::accept runs only after
    // the host has succeeded.
    if (!m_host.applyOptions(settingsToApply(), columnsToApply(), why)) {
        MsgBox::show(why, kCaption, MsgBox::kIconError);
        return;
    }
    TForm::accept();
}

// ----- Tree -----

void TfrmOptions::treeClicked(QTreeWidgetItem* item)
{
    showPage(item->data(0, Qt::UserRole).toInt());
}

void TfrmOptions::showPage(int number)
{
    QTreeWidgetItem* node = nullptr;
    // Numbers that no node carries (7, or any out of range) leave node null, and the page stays as
    // it was.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == number)
            node = tree->topLevelItem(i);
    }
    if (!node)
        return;
    // The list pages are filled again each time one of them is shown, not only once when the
    // dialog is made.
    if (number == ProgramsPage || number == ExtraOptionsPage)
        m_programs->fillPrograms(); // both pages have the programs' buttons
    else if (number == RulesPage)
        m_rules->fillRules();
    else if (number == FriendlyNamesPage)
        m_friendlyNames->fillFriendlyNames();
    // setCurrentIndex(number) is correct only because m_byNumber added the widgets to the stack in
    // number order.
    m_stack->setCurrentIndex(number);
    // For example, the Rules node gives kHeaderStart followed by "Rules".
    header->setText(kHeaderStart + node->text(0));
    if (tree->currentItem() != node) {
        // Blocking the tree's signals stops currentItemChanged from calling treeClicked and so
        // running showPage a second time.
        const QSignalBlocker blocker(tree);
        tree->setCurrentItem(node);
    }
}

int TfrmOptions::currentPage() const
{
    return m_stack->currentIndex();
}
