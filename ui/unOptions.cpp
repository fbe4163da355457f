#include "ui/unOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/combos/ExCombos.h"
#include "controls/spin/ExSpin.h"
#include "core/ProgramsIni.h"
#include "core/WebPassword.h"
#include "core/fontSaver1.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/widgets/FontQt.h"
#include "names/RecognizedNames.h"
#include "rules/SmtpClient.h"
#include "rules/forms/frmAddProg.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unRules.h"

using namespace Qt::StringLiterals;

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

const QString kCaption = u"Options"_s;
const QStringList kFontSizes
    = { u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"12"_s, u"14"_s, u"16"_s, u"18"_s, u"20"_s };
const QStringList kConnEvents = { u"In the System Tray"_s, u"In the ViewBar"_s, u"Both"_s, u"Neither"_s };
constexpr int kMaxFontSize = 999;

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

TExSpinEdit* spin(QWidget* parent, const char* name, int low, int high, int step = 1)
{
    auto* edit = new TExSpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinValue(low);
    edit->setMaxValue(high);
    edit->setIncrement(step);
    edit->setMaximumWidth(90);
    return edit;
}

// The spin of a number held to a range: the range of its setting's row.
TExSpinEdit* spin(QWidget* parent, const char* name, Setting setting, int step = 1)
{
    const SettingsField::Range range = FieldOf(setting).range.value();
    return spin(parent, name, range.min, range.max, step);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A link-styled button: plain text drawn with the link colour, no HTML.
QPushButton* linkButton(QWidget* parent, const char* name, const QString& caption)
{
    QPushButton* b = button(parent, name, caption);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QPalette palette = b->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    b->setPalette(palette);
    QFont font = b->font();
    font.setUnderline(true);
    b->setFont(font);
    b->setStyleSheet(u"text-align: left; padding: 0px;"_s);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* lv = new QTreeWidget(parent);
    lv->setObjectName(QString::fromLatin1(name));
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setHeaderLabels(headers);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->header()->setStretchLastSection(true);
    return lv;
}

// A list with its buttons stacked at its right.
QHBoxLayout* listWithButtons(QTreeWidget* list, std::initializer_list<QPushButton*> buttonList)
{
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : buttonList)
        buttons->addWidget(b);
    buttons->addStretch();
    row->addLayout(buttons);
    return row;
}

// A page: a bold title and the content below it, pushed to the top.
QWidget* page(QWidget* parent, QLayout*& content)
{
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QVBoxLayout;
    layout->addLayout(inner);
    layout->addStretch();
    content = inner;
    return w;
}

// "Every" [spin] "seconds" on one line.
QHBoxLayout* spinLine(QWidget* parent, const QString& before, TExSpinEdit* edit, const QString& after)
{
    auto* line = new QHBoxLayout;
    if (!before.isEmpty())
        line->addWidget(label(parent, before, edit));
    line->addWidget(edit);
    line->addWidget(label(parent, after));
    line->addStretch();
    return line;
}

// The spin's text as a number within the spin's range; nullopt when it is not one.
std::optional<int> spinNumber(const TExSpinEdit* edit)
{
    const std::optional<double> v = TExSpinEdit::parseValue(edit->text().trimmed(), vtInteger);
    if (!v || *v < edit->minValue() || *v > edit->maxValue())
        return std::nullopt;
    return int(*v);
}

// The caption without its accelerator marks, for messages.
QString fieldName(const QString& caption)
{
    QString text = caption;
    text.replace(u"&&"_s, u"\x01"_s);
    text.remove(u'&');
    text.replace(u"\x01"_s, u"&"_s);
    return text.trimmed();
}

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
        item->setData(0, Qt::UserRole, node.page);
    }

    header = new QLabel(this);
    header->setObjectName(u"header"_s);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    header->setFont(bold);

    pages = new QStackedWidget(this);
    QWidget* built[11] = {};
    built[GeneralPage] = buildGeneral();
    built[ConnectionTablePage] = buildConnectionTable();
    built[ProgramsPage] = buildPrograms();
    built[RulesPage] = buildRules();
    built[ViewbarPage] = buildViewbar();
    built[AdvancedPage] = buildAdvanced();
    built[ExtraOptionsPage] = buildExtraOptions();
    built[7] = new QWidget(this); // no node opens it
    built[RemoteAccessPage] = buildRemoteAccess();
    built[LoggingPage] = buildLogging();
    built[FriendlyNamesPage] = buildFriendlyNames();
    for (QWidget* w : built)
        pages->addWidget(w);

    btnOK = button(this, "btnOK", u"OK"_s);
    btnOK->setDefault(true);
    btnCancel = button(this, "btnCancel", u"Cancel"_s);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(header);
    right->addWidget(pages, 1);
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

    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item); });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            treeClicked(item);
    });

    loadControls();
    // Read back as OK reads them: a value the controls show differently (a font text written anew,
    // a number held to its range) is not taken for a change the user made.
    m_shown = settingsFromControls();
    // Except a kept family the desktop lacks: the box shows the family the list is drawn in, and OK
    // stores that one.
    TFontDesc kept;
    FontFromText(kept, m_settings.lvFontStr);
    if (FontQt::installedFamily(kept.name) != kept.name)
        m_shown.lvFontStr = m_settings.lvFontStr;
    m_shownColumns = columnsFromControls();
    tree->setCurrentItem(tree->topLevelItem(0));
}

TfrmOptions::~TfrmOptions() = default;

// ----- Pages -----

QWidget* TfrmOptions::buildGeneral()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    chkAutoRefresh = checkBox(w, "chkAutoRefresh", u"&Automatically refresh connections"_s);
    spin1 = spin(w, "spin1", Setting::autorefreshtime);
    chkCountDown = checkBox(w, "chkCountDown", u"Co&unt down seconds in status bar"_s);
    chkAutoResolve = checkBox(w, "chkAutoResolve", u"Automatically lookup &hostnames"_s);
    chkCacheDNS = checkBox(w, "chkCacheDNS", u"Cache &DNS"_s);
    chkCacheDNS->setToolTip(u"Remember hostnames after looking them up"_s);
    lblEditCache = linkButton(w, "lblEditCache", u"Edit DNS Cache"_s);
    lblClearCache = linkButton(w, "lblClearCache", u"Clear DNS Cache"_s);
    chkStartInTray = checkBox(w, "chkStartInTray", u"Start in system &tray"_s);
    chkRunOnWinStart = checkBox(w, "chkRunOnWinStart", u"&Run Quorvel at desktop startup"_s);
    chkShowTips = checkBox(w, "chkShowTips", u"&Show Quorvel Ti&ps on startup"_s);
    chkAdvApi = checkBox(w, "chkAdvApi", u"Use Ad&vanced API"_s);
    chkAdvApi->setToolTip(u"When active, displays process behind each connection"_s);
    chkCheckUpdates = checkBox(w, "chkCheckUpdates", u"Chec&k for Quorvel updates"_s);

    v->addWidget(chkAutoRefresh);
    auto* every = spinLine(w, u"Every"_s, spin1, u"seconds"_s);
    every->setContentsMargins(20, 0, 0, 0);
    v->addItem(every);
    v->addWidget(chkCountDown);
    v->addWidget(chkAutoResolve);
    auto* cache = new QHBoxLayout;
    cache->addWidget(chkCacheDNS);
    cache->addSpacing(12);
    cache->addWidget(lblEditCache);
    cache->addSpacing(8);
    cache->addWidget(lblClearCache);
    cache->addStretch();
    v->addItem(cache);
    for (QWidget* box : std::initializer_list<QWidget*> {
             chkStartInTray, chkRunOnWinStart, chkShowTips, chkAdvApi, chkCheckUpdates })
        v->addWidget(box);

    connect(chkAutoRefresh, &QCheckBox::toggled, spin1, &QWidget::setEnabled);
    connect(lblEditCache, &QPushButton::clicked, this, [this] { m_host.editDnsCache(); });
    connect(lblClearCache, &QPushButton::clicked, this, [this] { m_host.clearDnsCache(); });
    connect(chkAdvApi, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !m_context.hasAdvApi)
            MsgBox::show(u"Quorvel has detected your system does not support the use of Advanced API.  "
                         u"Quorvel may not function properly with this setting on."_s,
                u"Warning"_s, MsgBox::kIconExclamation);
    });
    return w;
}

QWidget* TfrmOptions::buildConnectionTable()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    colsCLB = new QListWidget(w);
    colsCLB->setObjectName(u"colsCLB"_s);
    for (int i = 0; i < kColumnCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf16(ColumnInfoOf(i).caption), colsCLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    colsCLB->setMaximumHeight(colsCLB->sizeHintForRow(0) * kColumnCount + 2 * colsCLB->frameWidth() + 4);
    cboFonts = new TFontComboBox(w);
    cboFonts->setObjectName(u"cboFonts"_s);
    // A list font: no symbol fonts, each entry in its own face; editable, so that a family can be
    // typed.
    cboFonts->SetStyle(TOwnerDrawComboBox::csDropDown);
    cboFonts->SetOptions(foNoSymbolFonts);
    cboFonts->SetUseFonts(true);
    cboFontSize = new QComboBox(w);
    cboFontSize->setObjectName(u"cboFontSize"_s);
    cboFontSize->setEditable(true);
    cboFontSize->addItems(kFontSizes);
    cboFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), cboFontSize));
    cboFontSize->setMaximumWidth(60);
    tbFontColor = button(w, "tbFontColor", QString());
    tbFontColor->setToolTip(u"Color"_s);
    tbFontColor->setFixedWidth(28);
    tbFontBold = button(w, "tbFontBold", u"B"_s);
    tbFontBold->setToolTip(u"Bold"_s);
    tbFontBold->setCheckable(true);
    tbFontBold->setFixedWidth(28);
    QFont boldFont = tbFontBold->font();
    boldFont.setBold(true);
    tbFontBold->setFont(boldFont);
    chkHotTrack = checkBox(w, "chkHotTrack", u"&HotTrack on connection table"_s);
    chkGridLines = checkBox(w, "chkGridLines", u"Show &grid lines in connection table"_s);
    chkShowUDPs = checkBox(w, "chkShowUDPs", u"Show open &UDP ports"_s);
    chkShowListens = checkBox(w, "chkShowListens", u"Show open &TCP ports (LISTENING connections)"_s);
    chkPortName = checkBox(w, "chkPortName", u"Show a port's &shortname when available"_s);
    chkShowFilterBar = checkBox(w, "chkShowFilterBar", u"Show Filter&Bar"_s);

    auto* top = new QHBoxLayout;
    auto* cols = new QVBoxLayout;
    cols->addWidget(label(w, u"&Columns to Show:"_s, colsCLB));
    cols->addWidget(colsCLB);
    top->addLayout(cols);
    auto* boxes = new QVBoxLayout;
    auto* fontLine = new QHBoxLayout;
    fontLine->addWidget(cboFonts, 1);
    fontLine->addWidget(cboFontSize);
    fontLine->addWidget(tbFontColor);
    fontLine->addWidget(tbFontBold);
    boxes->addWidget(label(w, u"&Font:"_s, cboFonts));
    boxes->addLayout(fontLine);
    for (QWidget* box : std::initializer_list<QWidget*> {
             chkHotTrack, chkGridLines, chkShowUDPs, chkShowListens, chkPortName, chkShowFilterBar })
        boxes->addWidget(box);
    boxes->addStretch();
    top->addLayout(boxes, 1);
    v->addItem(top);

    connect(tbFontColor, &QPushButton::clicked, this, [this] {
        TFontDesc desc;
        desc.color = m_fontColor;
        const QColor chosen = QColorDialog::getColor(FontQt::colorOf(desc), this, u"Color"_s);
        if (chosen.isValid())
            setFontColor(RGB(chosen.red(), chosen.green(), chosen.blue()));
    });
    return w;
}

void TfrmOptions::setFontColor(TColor color)
{
    m_fontColor = color;
    TFontDesc desc;
    desc.color = color;
    QPixmap swatch(14, 14);
    swatch.fill(FontQt::colorOf(desc));
    tbFontColor->setIcon(QIcon(swatch));
}

QWidget* TfrmOptions::buildFriendlyNames()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    fnLv = listView(w, "fnLv", { u"#"_s, u"Friendly Name"_s });
    btnFnAdd = button(w, "btnFnAdd", u"&Add"_s);
    btnFnEdit = button(w, "btnFnEdit", u"&Edit"_s);
    btnFnDelete = button(w, "btnFnDelete", u"&Delete"_s);
    btnFnClear = button(w, "btnFnClear", u"&Clear all"_s);
    lblFnIP = label(w, QString());
    lblFnIP->setObjectName(u"lblFnIP"_s);
    lblFnHost = label(w, QString());
    lblFnHost->setObjectName(u"lblFnHost"_s);
    lblFnMatch = label(w, QString());
    lblFnMatch->setObjectName(u"lblFnMatch"_s);

    v->addItem(listWithButtons(fnLv, { btnFnAdd, btnFnEdit, btnFnDelete, btnFnClear }));
    auto* facts = new QGridLayout;
    lblFnIPCaption = label(w, u"IP:"_s);
    lblFnHostCaption = label(w, u"Hostname:"_s);
    facts->addWidget(lblFnIPCaption, 0, 0);
    facts->addWidget(lblFnIP, 0, 1);
    facts->addWidget(lblFnHostCaption, 1, 0);
    facts->addWidget(lblFnHost, 1, 1);
    facts->addWidget(lblFnMatch, 2, 0, 1, 2);
    facts->setColumnStretch(1, 1);
    v->addItem(facts);

    connect(btnFnAdd, &QPushButton::clicked, this, &TfrmOptions::addFriendlyName);
    connect(btnFnEdit, &QPushButton::clicked, this, &TfrmOptions::editFriendlyName);
    connect(btnFnDelete, &QPushButton::clicked, this, &TfrmOptions::deleteFriendlyName);
    connect(btnFnClear, &QPushButton::clicked, this, &TfrmOptions::clearFriendlyNames);
    connect(fnLv, &QTreeWidget::itemDoubleClicked, this, &TfrmOptions::editFriendlyName);
    connect(fnLv, &QTreeWidget::itemSelectionChanged, this, &TfrmOptions::showFriendlyName);
    return w;
}

QWidget* TfrmOptions::buildRules()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    auto* group = new QGroupBox(u"Rules"_s, w);
    rulesLV = listView(group, "rulesLV", { u"Rule #"_s, u"Address"_s });
    btnRuleAdd = button(group, "btnRuleAdd", u"&Add"_s);
    btnRuleEdit = button(group, "btnRuleEdit", u"&Edit"_s);
    btnRuleDelete = button(group, "btnRuleDelete", u"&Delete"_s);
    btnRuleClear = button(group, "btnRuleClear", u"&Clear all"_s);
    group->setLayout(listWithButtons(rulesLV, { btnRuleAdd, btnRuleEdit, btnRuleDelete, btnRuleClear }));
    v->addWidget(group);
    QLabel** summary[]
        = { &lblRuleAddr, &lblRulePorts, &lblRuleConns, &lblRuleTime, &lblRuleProcess, &lblRuleActions };
    const char* names[] = { "lblRuleAddr", "lblRulePorts", "lblRuleConns", "lblRuleTime", "lblRuleProcess",
        "lblRuleActions" };
    for (size_t i = 0; i < std::size(summary); ++i) {
        *summary[i] = label(w, QString());
        (*summary[i])->setObjectName(QString::fromLatin1(names[i]));
        (*summary[i])->setWordWrap(true);
        v->addWidget(*summary[i]);
    }

    connect(btnRuleAdd, &QPushButton::clicked, this, &TfrmOptions::addRule);
    connect(btnRuleEdit, &QPushButton::clicked, this, &TfrmOptions::editRule);
    connect(btnRuleDelete, &QPushButton::clicked, this, &TfrmOptions::deleteRule);
    connect(btnRuleClear, &QPushButton::clicked, this, &TfrmOptions::clearRules);
    connect(rulesLV, &QTreeWidget::itemDoubleClicked, this, &TfrmOptions::editRule);
    connect(rulesLV, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateRuleButtons();
        showRuleSummary();
    });
    connect(rulesLV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_fillingRules || column != 0 || !m_context.rules)
            return;
        if (refreshBusy()) {
            fillRules();
            return;
        }
        const int number = rulesLV->indexOfTopLevelItem(item);
        if (number < 0 || number >= m_context.rules->Count())
            return;
        const bool on = item->checkState(0) == Qt::Checked;
        TRule* rule = m_context.rules->Items(number);
        if (rule->enabled == on)
            return;
        rule->enabled = on;
        if (m_context.saveRules && !m_context.saveRules())
            MsgBox::show(
                u"The rules could not be saved to "_s + RulesFileName(), u"Error"_s, MsgBox::kIconError);
    });
    return w;
}

QWidget* TfrmOptions::buildPrograms()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    auto* group = new QGroupBox(u"External Programs"_s, w);
    programsLV = listView(group, "programsLV", { u"Name"_s, u"Program or URL"_s });
    btnProgAdd = button(group, "btnProgAdd", u"&Add"_s);
    btnProgEdit = button(group, "btnProgEdit", u"&Edit"_s);
    btnProgDelete = button(group, "btnProgDelete", u"&Delete"_s);
    btnProgClear = button(group, "btnProgClear", u"&Clear all"_s);
    group->setLayout(listWithButtons(programsLV, { btnProgAdd, btnProgEdit, btnProgDelete, btnProgClear }));
    v->addWidget(group);

    connect(btnProgAdd, &QPushButton::clicked, this, &TfrmOptions::addProgram);
    connect(btnProgEdit, &QPushButton::clicked, this, &TfrmOptions::editProgram);
    connect(btnProgDelete, &QPushButton::clicked, this, &TfrmOptions::deleteProgram);
    connect(btnProgClear, &QPushButton::clicked, this, &TfrmOptions::clearPrograms);
    connect(programsLV, &QTreeWidget::itemDoubleClicked, this, &TfrmOptions::editProgram);
    connect(programsLV, &QTreeWidget::itemSelectionChanged, this, &TfrmOptions::updateProgramButtons);
    return w;
}

QWidget* TfrmOptions::buildViewbar()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    chkVbEnabled = checkBox(w, "chkVbEnabled", u"&Enable ViewBar"_s);
    cboVbDock = new QComboBox(w);
    cboVbDock->setObjectName(u"cboVbDock"_s);
    cboVbDock->addItems({ u"Top"_s, u"Bottom"_s });
    chkVbAutoHide = checkBox(w, "chkVbAutoHide", u"Auto&hide"_s);
    chkVbAutoHide->setEnabled(false);
    chkVbShowClock = checkBox(w, "chkVbShowClock", u"Show &clock"_s);
    chkVbShowClockSecs = checkBox(w, "chkVbShowClockSecs", u"Sho&w Seconds on clock"_s);
    chkVbShowBorder = checkBox(w, "chkVbShowBorder", u"Show b&order"_s);
    chkVbShowLights = checkBox(w, "chkVbShowLights", u"Show transmission &lights"_s);
    chkVbSlideEffect = checkBox(w, "chkVbSlideEffect", u"S&lide effect"_s);
    chkVbAltStyle = checkBox(w, "chkVbAltStyle", u"&Blend connections in to ViewBar"_s);
    chkVbAutoScroll = checkBox(w, "chkVbAutoScroll", u"Auto&scroll connections"_s);
    spinVbScrollTime = spin(w, "spinVbScrollTime", Setting::vbScrollTime);

    v->addWidget(chkVbEnabled);
    auto* dock = new QHBoxLayout;
    dock->addWidget(label(w, u"Start &docked to "_s, cboVbDock));
    dock->addWidget(cboVbDock);
    dock->addWidget(label(w, u"of screen"_s));
    dock->addStretch();
    v->addItem(dock);
    for (QWidget* box : std::initializer_list<QWidget*> { chkVbAutoHide, chkVbShowClock, chkVbShowClockSecs,
             chkVbShowBorder, chkVbShowLights, chkVbSlideEffect, chkVbAltStyle, chkVbAutoScroll })
        v->addWidget(box);
    auto* each = spinLine(w, u"Show &each connection for "_s, spinVbScrollTime, u"secs"_s);
    each->setContentsMargins(20, 0, 0, 0);
    v->addItem(each);
    connect(chkVbAutoScroll, &QCheckBox::toggled, spinVbScrollTime, &QWidget::setEnabled);
    connect(chkVbShowClock, &QCheckBox::toggled, chkVbShowClockSecs, &QWidget::setEnabled);
    return w;
}

QWidget* TfrmOptions::buildRemoteAccess()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    chkEnableWS = checkBox(w, "chkEnableWS", u"&Enable Quorvel Server"_s);
    edWSporttouse = new QLineEdit(w);
    edWSporttouse->setObjectName(u"edWSporttouse"_s);
    edWSporttouse->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edWSporttouse));
    edWSporttouse->setMaxLength(5);
    edWSporttouse->setMaximumWidth(80);
    chkWSincludeStats = checkBox(w, "chkWSincludeStats", u"&Include Net Stats in report"_s);
    chkMetaRefresh = checkBox(w, "chkMetaRefresh", u"Auto&Refresh report"_s);
    // A stored 0 reads as it is (the page refreshes every second), but the user types one second at
    // least.
    spinMetaRefresh = spin(w, "spinMetaRefresh", 1, FieldOf(Setting::wsMetaTime).range.value().max);
    chkWSneedauth = checkBox(w, "chkWSneedauth", u"&Authentication required"_s);
    edWSusername = new QLineEdit(w);
    edWSusername->setObjectName(u"edWSusername"_s);
    edWSpassword = new QLineEdit(w);
    edWSpassword->setObjectName(u"edWSpassword"_s);
    lblWSwarning = label(w,
        u"The server speaks plain HTTP: the report, the user name and the password travel readable to "
        u"anyone on the network between the browser and this computer. Enable it only on networks you "
        u"trust, and use a password of its own."_s);
    lblWSwarning->setObjectName(u"lblWSwarning"_s);
    lblWSwarning->setWordWrap(true);
    lblUrlHost = linkButton(w, "lblUrlHost", QString());
    lblUrlAddress = linkButton(w, "lblUrlAddress", QString());
    btnCopyUrlHost = button(w, "btnCopyUrlHost", u"&Copy"_s);
    btnCopyUrlAddress = button(w, "btnCopyUrlAddress", u"C&opy"_s);

    v->addWidget(chkEnableWS);
    auto* port = new QHBoxLayout;
    port->addWidget(label(w, u"&Port to use:"_s, edWSporttouse));
    port->addWidget(edWSporttouse);
    port->addStretch();
    v->addItem(port);
    v->addWidget(chkWSincludeStats);
    v->addWidget(chkMetaRefresh);
    auto* every = spinLine(w, u"Re&fresh every "_s, spinMetaRefresh, u"seconds"_s);
    every->setContentsMargins(20, 0, 0, 0);
    v->addItem(every);
    v->addWidget(chkWSneedauth);
    auto* login = new QGridLayout;
    login->setContentsMargins(20, 0, 0, 0);
    login->addWidget(label(w, u"&Username:"_s, edWSusername), 0, 0);
    login->addWidget(edWSusername, 0, 1);
    login->addWidget(label(w, u"&Password:"_s, edWSpassword), 1, 0);
    login->addWidget(edWSpassword, 1, 1);
    login->setColumnStretch(2, 1);
    v->addItem(login);
    v->addWidget(lblWSwarning);
    v->addWidget(label(w, u"The URLs to check this computer will be:"_s));
    auto* urls = new QGridLayout;
    urls->addWidget(lblUrlHost, 0, 0);
    urls->addWidget(btnCopyUrlHost, 0, 1);
    urls->addWidget(lblUrlAddress, 1, 0);
    urls->addWidget(btnCopyUrlAddress, 1, 1);
    urls->setColumnStretch(0, 1);
    v->addItem(urls);

    connect(edWSporttouse, &QLineEdit::textChanged, this, &TfrmOptions::updateServerUrls);
    connect(chkMetaRefresh, &QCheckBox::toggled, spinMetaRefresh, &QWidget::setEnabled);
    connect(chkWSneedauth, &QCheckBox::toggled, edWSusername, &QWidget::setEnabled);
    connect(chkWSneedauth, &QCheckBox::toggled, edWSpassword, &QWidget::setEnabled);
    for (QPushButton* link : { lblUrlHost, lblUrlAddress }) {
        connect(link, &QPushButton::clicked, this, [this, link] {
            if (m_context.launcher && !link->text().isEmpty())
                m_context.launcher->openUrl(QUrl(link->text()));
        });
    }
    connect(btnCopyUrlHost, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(lblUrlHost->text()); });
    connect(btnCopyUrlAddress, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(lblUrlAddress->text()); });
    return w;
}

QWidget* TfrmOptions::buildLogging()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    chkEnableLog = checkBox(w, "chkEnableLog", u"&Log Quorvel Activity"_s);
    chkLogNew = checkBox(w, "chkLogNew", u"&New connections"_s);
    chkLogChanges = checkBox(w, "chkLogChanges", u"&State changes"_s);
    chkLogCloses = checkBox(w, "chkLogCloses", u"&Closing connections"_s);
    chkLogRules = checkBox(w, "chkLogRules", u"&Rule is triggered"_s);
    chkLogRemote = checkBox(w, "chkLogRemote", u"&QRV remote access"_s);
    chkLogKills = checkBox(w, "chkLogKills", u"Connection &kills"_s);
    chkLogLRP = checkBox(w, "chkLogLRP", u"Loc&al/Remote Ports"_s);
    chkLogPRC = checkBox(w, "chkLogPRC", u"&Process"_s);
    chkLogTS = checkBox(w, "chkLogTS", u"&Timestamp"_s);
    v->addWidget(chkEnableLog);
    auto* what = new QGroupBox(w);
    auto* whatLayout = new QVBoxLayout(what);
    for (QCheckBox* box : { chkLogNew, chkLogChanges, chkLogCloses, chkLogRules, chkLogRemote, chkLogKills })
        whatLayout->addWidget(box);
    v->addWidget(what);
    auto* record = new QGroupBox(u"Record Remote Address and..."_s, w);
    auto* recordLayout = new QVBoxLayout(record);
    for (QCheckBox* box : { chkLogLRP, chkLogPRC, chkLogTS })
        recordLayout->addWidget(box);
    v->addWidget(record);
    connect(chkEnableLog, &QCheckBox::toggled, what, &QWidget::setEnabled);
    connect(chkEnableLog, &QCheckBox::toggled, record, &QWidget::setEnabled);
    return w;
}

QWidget* TfrmOptions::buildAdvanced()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    edtEmailServer = new QLineEdit(w);
    edtEmailServer->setObjectName(u"edtEmailServer"_s);
    edtEmailServerUsername = new QLineEdit(w);
    edtEmailServerUsername->setObjectName(u"edtEmailServerUsername"_s);
    edtEmailServerPassword = new QLineEdit(w);
    edtEmailServerPassword->setObjectName(u"edtEmailServerPassword"_s);
    chkFlashStats = checkBox(w, "chkFlashStats", u"&Flash cells in Net Stats window"_s);
    chkShowSplash = checkBox(w, "chkShowSplash", u"Show &splash screen"_s);
    updateStatsSpin = spin(w, "updateStatsSpin", Setting::statsUpdateTime, 500);
    updateStatsSpin->setMaxLength(5);
    updateLEDspin = spin(w, "updateLEDspin", Setting::ledUpdateTime, 50);

    auto* mail = new QGridLayout;
    mail->addWidget(label(w, u"SMTP &email server"_s, edtEmailServer), 0, 0);
    mail->addWidget(edtEmailServer, 0, 1);
    mail->addWidget(label(w, u"SMTP email server &username (if required)"_s, edtEmailServerUsername), 1, 0);
    mail->addWidget(edtEmailServerUsername, 1, 1);
    mail->addWidget(label(w, u"SMTP email server &password (if required)"_s, edtEmailServerPassword), 2, 0);
    mail->addWidget(edtEmailServerPassword, 2, 1);
    mail->setColumnStretch(1, 1);
    v->addItem(mail);
    v->addWidget(chkFlashStats);
    v->addWidget(chkShowSplash);
    v->addItem(spinLine(w, u"Update &Net Stats every"_s, updateStatsSpin, u"ms"_s));
    v->addItem(spinLine(w, u"Update LE&D lights every"_s, updateLEDspin, u"ms"_s));
    return w;
}

QWidget* TfrmOptions::buildExtraOptions()
{
    QLayout* content = nullptr;
    QWidget* w = page(this, content);
    auto* v = static_cast<QVBoxLayout*>(content);
    chkTBhighlight = checkBox(w, "chkTBhighlight", u"&Old style toolbar highlight"_s);
    chkFlatHead = checkBox(w, "chkFlatHead", u"&Flat column headers in connection table"_s);
    chkConfirmExit = checkBox(w, "chkConfirmExit", u"Confirm on e&xit"_s);
    chkCheckIPChanges = checkBox(w, "chkCheckIPChanges", u"Check for changes in Local I&P && Hostname"_s);
    chkStopMemLeaks = checkBox(w, "chkStopMemLeaks", u"Memory &Leak Protection"_s);
    chkContinuousRepaints = checkBox(w, "chkContinuousRepaints", u"&Continuously repaint Connection Table"_s);
    cboShowConnEvents = new QComboBox(w);
    cboShowConnEvents->setObjectName(u"cboShowConnEvents"_s);
    cboShowConnEvents->addItems(kConnEvents);
    chkNumbersWithShort = checkBox(w, "chkNumbersWithShort", u"Show Port Numbers next to Short&names"_s);
    chkDontWarnOnTerminate
        = checkBox(w, "chkDontWarnOnTerminate", u"Don't &warn when terminating or restarting a process"_s);
    for (QCheckBox* box : { chkTBhighlight, chkFlatHead, chkConfirmExit, chkCheckIPChanges, chkStopMemLeaks,
             chkContinuousRepaints })
        v->addWidget(box);
    auto* events = new QHBoxLayout;
    events->addWidget(label(w, u"Show Connection &Events"_s, cboShowConnEvents));
    events->addWidget(cboShowConnEvents);
    events->addStretch();
    v->addItem(events);
    v->addWidget(chkNumbersWithShort);
    v->addWidget(chkDontWarnOnTerminate);

    auto* group = new QGroupBox(u"External Programs"_s, w);
    btnProgAdd2 = button(group, "btnProgAdd2", u"&Add"_s);
    btnProgEdit2 = button(group, "btnProgEdit2", u"&Edit"_s);
    btnProgDelete2 = button(group, "btnProgDelete2", u"&Delete"_s);
    btnProgClear2 = button(group, "btnProgClear2", u"&Clear all"_s);
    auto* row = new QHBoxLayout(group);
    for (QPushButton* b : { btnProgAdd2, btnProgEdit2, btnProgDelete2, btnProgClear2 })
        row->addWidget(b);
    row->addStretch();
    v->addWidget(group);
    connect(btnProgAdd2, &QPushButton::clicked, this, &TfrmOptions::addProgram);
    connect(btnProgEdit2, &QPushButton::clicked, this, &TfrmOptions::editProgram);
    connect(btnProgDelete2, &QPushButton::clicked, this, &TfrmOptions::deleteProgram);
    connect(btnProgClear2, &QPushButton::clicked, this, &TfrmOptions::clearPrograms);
    return w;
}

// ----- Settings into the controls and back -----

namespace {

// The settings that a check box shows, each filled from its row and read back into it (inverted:
// the box shows the opposite of the flag).
struct CheckedSetting {
    QCheckBox* TfrmOptions::*box;
    Setting setting;
    bool inverted = false;
};
const CheckedSetting kCheckedSettings[] = {
    { &TfrmOptions::chkAutoRefresh, Setting::autorefresh },
    { &TfrmOptions::chkCountDown, Setting::showCountDown },
    { &TfrmOptions::chkAutoResolve, Setting::autoresolve },
    { &TfrmOptions::chkCacheDNS, Setting::cachedns },
    { &TfrmOptions::chkStartInTray, Setting::startintray },
    { &TfrmOptions::chkRunOnWinStart, Setting::runOnWinStart },
    { &TfrmOptions::chkShowTips, Setting::showTips },
    { &TfrmOptions::chkAdvApi, Setting::useAdvApi },
    { &TfrmOptions::chkCheckUpdates, Setting::checkUpdates },
    { &TfrmOptions::chkHotTrack, Setting::hotTracking },
    { &TfrmOptions::chkGridLines, Setting::gridlines },
    { &TfrmOptions::chkShowUDPs, Setting::showUDPs },
    { &TfrmOptions::chkShowListens, Setting::showlistens },
    { &TfrmOptions::chkPortName, Setting::useShortNames },
    { &TfrmOptions::chkShowFilterBar, Setting::showFilterBar },
    { &TfrmOptions::chkVbEnabled, Setting::vbEnabled },
    { &TfrmOptions::chkVbAutoHide, Setting::vbAutoHide },
    { &TfrmOptions::chkVbShowClock, Setting::vbShowClock },
    { &TfrmOptions::chkVbShowClockSecs, Setting::vbShowSecs },
    { &TfrmOptions::chkVbShowBorder, Setting::vbShowBorder },
    { &TfrmOptions::chkVbShowLights, Setting::vbShowLights },
    { &TfrmOptions::chkVbSlideEffect, Setting::vbNoSlide, true },
    { &TfrmOptions::chkVbAltStyle, Setting::vbAltStyle },
    { &TfrmOptions::chkVbAutoScroll, Setting::vbScroll },
    { &TfrmOptions::chkFlashStats, Setting::flashStats },
    { &TfrmOptions::chkShowSplash, Setting::showSplash },
    { &TfrmOptions::chkTBhighlight, Setting::TBhighlight },
    { &TfrmOptions::chkFlatHead, Setting::flatHead },
    { &TfrmOptions::chkConfirmExit, Setting::confirmExit },
    { &TfrmOptions::chkCheckIPChanges, Setting::checkIPChanges },
    { &TfrmOptions::chkStopMemLeaks, Setting::stopMemLeaks },
    { &TfrmOptions::chkContinuousRepaints, Setting::continuousRepaints },
    { &TfrmOptions::chkNumbersWithShort, Setting::NumbersWithShorts },
    { &TfrmOptions::chkDontWarnOnTerminate, Setting::DontWarnOnTerminate },
    { &TfrmOptions::chkEnableWS, Setting::wsEnabled },
    { &TfrmOptions::chkWSincludeStats, Setting::wsIncludeStats },
    { &TfrmOptions::chkMetaRefresh, Setting::wsMetaRefresh },
    { &TfrmOptions::chkWSneedauth, Setting::wsNeedAuth },
    { &TfrmOptions::chkEnableLog, Setting::lDoLog },
    { &TfrmOptions::chkLogNew, Setting::lLogNewConns },
    { &TfrmOptions::chkLogChanges, Setting::lLogChanges },
    { &TfrmOptions::chkLogCloses, Setting::lLogCloses },
    { &TfrmOptions::chkLogRules, Setting::lLogRules },
    { &TfrmOptions::chkLogRemote, Setting::lLogServer },
    { &TfrmOptions::chkLogKills, Setting::lLogKills },
    { &TfrmOptions::chkLogLRP, Setting::llPorts },
    { &TfrmOptions::chkLogPRC, Setting::llProcess },
    { &TfrmOptions::chkLogTS, Setting::llTimestamp },
};

bool SettingsValues::*boolMember(Setting setting)
{
    return std::get<bool SettingsValues::*>(FieldOf(setting).member);
}

} // namespace

void TfrmOptions::setupPasswordField(QLineEdit* edit, bool isSet)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->clear();
    edit->setPlaceholderText(isSet ? kPasswordSet : QString());
}

void TfrmOptions::loadControls()
{
    const SettingsValues& s = m_settings;
    for (const CheckedSetting& row : kCheckedSettings)
        (this->*row.box)->setChecked((s.*boolMember(row.setting)) != row.inverted);
    spin1->setAsInteger(s.autorefreshtime);
    spin1->setEnabled(s.autorefresh);

    for (int i = 0; i < kColumnCount; ++i)
        colsCLB->item(i)->setCheckState(m_columns.visible[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    TFontDesc font;
    FontFromText(font, s.lvFontStr);
    // A family the desktop lacks shows (and OK stores) the family the list is drawn in.
    cboFonts->SetFontName(FontQt::installedFamily(font.name));
    cboFontSize->setEditText(QString::number(font.size));
    setFontColor(font.color);
    m_fontCharset = font.charset;
    tbFontBold->setChecked(font.bold && !font.italic && !font.underline && !font.strikeOut);

    cboVbDock->setCurrentIndex(s.vbStartBottom ? 1 : 0);
    chkVbShowClockSecs->setEnabled(s.vbShowClock);
    spinVbScrollTime->setAsInteger(s.vbScrollTime);
    spinVbScrollTime->setEnabled(s.vbScroll);

    edtEmailServer->setText(s.smtpServer);
    edtEmailServerUsername->setText(s.smtpUsername);
    setupPasswordField(edtEmailServerPassword, !s.smtpPassword.isEmpty());
    updateStatsSpin->setAsInteger(s.statsUpdateTime);
    updateLEDspin->setAsInteger(s.ledUpdateTime);

    cboShowConnEvents->setCurrentIndex(std::clamp(s.connEvents, 0, 3));

    edWSporttouse->setText(QString::number(s.wsPort));
    spinMetaRefresh->setAsInteger(std::max(1, s.wsMetaTime));
    spinMetaRefresh->setEnabled(s.wsMetaRefresh);
    edWSusername->setText(s.wsUsername);
    setupPasswordField(edWSpassword, WebPassword::isWellFormed(s.wsPasswordHash));
    edWSusername->setEnabled(s.wsNeedAuth);
    edWSpassword->setEnabled(s.wsNeedAuth);
    updateServerUrls();

    // A password typed replaces the stored one; an untouched field keeps it.
    connect(edtEmailServerPassword, &QLineEdit::textEdited, this, [this] { m_smtpPasswordEdited = true; });
    connect(edWSpassword, &QLineEdit::textEdited, this, [this] { m_wsPasswordEdited = true; });
}

std::optional<TfrmOptions::Problem> TfrmOptions::check() const
{
    const auto problem = [](int page, QWidget* field, const QString& text) {
        return std::optional<Problem>(Problem { page, field, text });
    };
    const auto range = [](const QString& name, int low, int high) -> QString {
        return u"\""_s + name + u"\" must be a whole number from "_s + QString::number(low) + u" to "_s
            + QString::number(high) + u"."_s;
    };
    // A spin's number outside the spin's range.
    const auto outOfRange = [&](int page, TExSpinEdit* spin, const QString& name) {
        return spinNumber(spin)
            ? std::nullopt
            : problem(page, spin, range(name, int(spin->minValue()), int(spin->maxValue())));
    };
    if (auto p = outOfRange(GeneralPage, spin1, u"Automatically refresh connections every ... seconds"_s))
        return p;
    const QString size = cboFontSize->currentText().trimmed();
    bool sizeOk = false;
    const int points = size.toInt(&sizeOk);
    if (!sizeOk || points < 1 || points > kMaxFontSize)
        return problem(ConnectionTablePage, cboFontSize, range(u"Font size"_s, 1, kMaxFontSize));
    if (cboFonts->FontName().trimmed().isEmpty() || cboFonts->FontName().contains(u','))
        return problem(ConnectionTablePage, cboFonts, u"Choose a font for the connection table."_s);
    if (auto p = outOfRange(ViewbarPage, spinVbScrollTime, u"Show each connection for ... secs"_s))
        return p;
    const QString server = edtEmailServer->text().trimmed();
    if (!server.isEmpty()) {
        QString why;
        if (!ParseSmtpServer(server, &why))
            return problem(
                AdvancedPage, edtEmailServer, u"\"SMTP email server\" is not a server address: "_s + why);
    }
    if (!IniFile::isSafeText(edtEmailServerUsername->text()))
        return problem(AdvancedPage, edtEmailServerUsername,
            u"\"SMTP email server username\" cannot hold line breaks or other control characters."_s);
    if (auto p = outOfRange(AdvancedPage, updateStatsSpin, u"Update Net Stats every ... ms"_s))
        return p;
    if (auto p = outOfRange(AdvancedPage, updateLEDspin, u"Update LED lights every ... ms"_s))
        return p;
    bool portOk = false;
    const int port = edWSporttouse->text().trimmed().toInt(&portOk);
    if (!portOk || port < 1 || port > 65535)
        return problem(
            RemoteAccessPage, edWSporttouse, range(fieldName(u"&Port to use:"_s).chopped(1), 1, 65535));
    if (auto p = outOfRange(RemoteAccessPage, spinMetaRefresh, u"Refresh every ... seconds"_s))
        return p;
    if (!IniFile::isSafeText(edWSusername->text()) || edWSusername->text().contains(u':'))
        return problem(RemoteAccessPage, edWSusername,
            u"\"Username\" cannot hold a colon, line breaks or other control characters."_s);
    if (chkEnableWS->isChecked() && chkWSneedauth->isChecked() && edWSusername->text().isEmpty())
        return problem(RemoteAccessPage, edWSusername,
            u"\"Username\" is empty: enter a user name, or untick \"Authentication required\"."_s);
    const bool webPasswordSet = m_wsPasswordEdited ? !edWSpassword->text().isEmpty()
                                                   : WebPassword::isWellFormed(m_settings.wsPasswordHash);
    if (chkEnableWS->isChecked() && chkWSneedauth->isChecked() && !webPasswordSet)
        return problem(RemoteAccessPage, edWSpassword,
            u"\"Password\" is empty: enter a password, or untick \"Authentication required\"."_s);
    return std::nullopt;
}

SettingsValues TfrmOptions::settingsFromControls() const
{
    SettingsValues s = m_settings;
    for (const CheckedSetting& row : kCheckedSettings)
        s.*boolMember(row.setting) = (this->*row.box)->isChecked() != row.inverted;
    TFontDesc font;
    font.name = cboFonts->FontName().trimmed();
    font.size = cboFontSize->currentText().trimmed().toInt();
    font.bold = tbFontBold->isChecked();
    font.color = m_fontColor;
    font.charset = m_fontCharset;
    s.lvFontStr = FontToText(font);

    s.autorefreshtime = spinNumber(spin1).value_or(s.autorefreshtime);

    s.vbStartBottom = cboVbDock->currentIndex() == 1;
    s.vbScrollTime = spinNumber(spinVbScrollTime).value_or(s.vbScrollTime);

    s.smtpServer = edtEmailServer->text().trimmed();
    s.smtpUsername = edtEmailServerUsername->text();
    if (m_smtpPasswordEdited)
        s.smtpPassword = edtEmailServerPassword->text();
    s.statsUpdateTime = spinNumber(updateStatsSpin).value_or(s.statsUpdateTime);
    s.ledUpdateTime = spinNumber(updateLEDspin).value_or(s.ledUpdateTime);

    s.connEvents = std::max(0, cboShowConnEvents->currentIndex());

    s.wsPort = edWSporttouse->text().trimmed().toInt();
    s.wsMetaTime = spinNumber(spinMetaRefresh).value_or(s.wsMetaTime);
    s.wsUsername = edWSusername->text();
    if (m_wsPasswordEdited && !edWSpassword->text().isEmpty())
        s.wsPasswordHash = WebPassword::hash(edWSpassword->text());

    return s;
}

ColumnValues TfrmOptions::columnsFromControls() const
{
    ColumnValues c = m_columns;
    for (int i = 0; i < kColumnCount; ++i)
        c.visible[size_t(i)] = colsCLB->item(i)->checkState() == Qt::Checked;
    return c;
}

SettingsValues TfrmOptions::settingsToApply() const
{
    return SettingsWithEdits(m_current, m_shown, settingsFromControls());
}

ColumnValues TfrmOptions::columnsToApply() const
{
    const ColumnValues edited = columnsFromControls();
    ColumnValues c = m_currentColumns;
    for (size_t i = 0; i < c.visible.size(); ++i) {
        if (edited.visible[i] != m_shownColumns.visible[i])
            c.visible[i] = edited.visible[i];
    }
    return c;
}

void TfrmOptions::accept()
{
    if (const std::optional<Problem> problem = check()) {
        showPage(problem->page);
        MsgBox::show(problem->text, kCaption, MsgBox::kIconExclamation);
        problem->field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(problem->field))
            edit->selectAll();
        return;
    }
    QString why;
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
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == number)
            node = tree->topLevelItem(i);
    }
    if (!node)
        return;
    if (number == ProgramsPage || number == ExtraOptionsPage)
        fillPrograms(); // both pages have the programs' buttons
    else if (number == RulesPage)
        fillRules();
    else if (number == FriendlyNamesPage)
        fillFriendlyNames();
    pages->setCurrentIndex(number);
    header->setText(kHeaderStart + node->text(0));
    if (tree->currentItem() != node) {
        const QSignalBlocker blocker(tree);
        tree->setCurrentItem(node);
    }
}

int TfrmOptions::currentPage() const
{
    return pages->currentIndex();
}

// ----- Programs -----

void TfrmOptions::fillPrograms()
{
    programsLV->clear();
    QList<ProgramEntry> entries;
    QString why;
    const ProgramsLoad load = LoadProgramEntries(m_context.programsIni, entries, &why);
    if (load == ProgramsLoad::Unsafe || load == ProgramsLoad::Unreadable)
        MsgBox::show(u"The programs could not be read: "_s + why, u"Error"_s, MsgBox::kIconError);
    for (const ProgramEntry& e : entries)
        new QTreeWidgetItem(programsLV, { e.caption, e.value.isEmpty() ? u"nothing"_s : e.value });
    programsLV->resizeColumnToContents(0);
    updateProgramButtons();
}

void TfrmOptions::updateProgramButtons()
{
    const bool selected = programsLV->currentItem() && programsLV->currentItem()->isSelected();
    const bool any = programsLV->topLevelItemCount() > 0;
    for (QPushButton* b : { btnProgEdit, btnProgDelete, btnProgEdit2, btnProgDelete2 })
        b->setEnabled(selected);
    for (QPushButton* b : { btnProgClear, btnProgClear2 })
        b->setEnabled(any);
}

void TfrmOptions::addProgram()
{
    ExecProgramEditor(this, m_context.programsIni, u"Add Program"_s);
    fillPrograms();
    if (QTreeWidgetItem* last = programsLV->topLevelItem(programsLV->topLevelItemCount() - 1))
        programsLV->scrollToItem(last);
}

void TfrmOptions::editProgram()
{
    QTreeWidgetItem* item = programsLV->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString value = item->text(1) == u"nothing"_s ? QString() : item->text(1);
    ExecProgramEditor(this, m_context.programsIni, u"Edit Program"_s, item->text(0), value);
    fillPrograms();
    programsLV->setFocus();
}

void TfrmOptions::deleteProgram()
{
    QTreeWidgetItem* item = programsLV->currentItem();
    if (!item || !item->isSelected())
        return;
    QString why;
    if (!DeleteProgramEntry(m_context.programsIni, item->text(0), &why))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    fillPrograms();
    if (QTreeWidgetItem* last = programsLV->topLevelItem(programsLV->topLevelItemCount() - 1))
        programsLV->scrollToItem(last);
}

void TfrmOptions::clearPrograms()
{
    if (MsgBox::show(
            u"Clear all external programs?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
        != MsgBox::kIdOk)
        return;
    QString why;
    if (!ClearProgramEntries(m_context.programsIni, &why))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    fillPrograms();
}

// ----- Rules -----

bool TfrmOptions::refreshBusy() const
{
    if (!m_context.refreshing || !m_context.refreshing())
        return false;
    MsgBox::show(u"Quorvel is refreshing the connections. Try again when the refresh has ended."_s, kCaption,
        MsgBox::kIconInformation);
    return true;
}

void TfrmOptions::saveRulesOrSay()
{
    if (m_context.saveRules && !m_context.saveRules())
        MsgBox::show(u"The rules could not be saved to "_s + RulesFileName(), u"Error"_s, MsgBox::kIconError);
}

void TfrmOptions::fillRules()
{
    m_fillingRules = true;
    rulesLV->clear();
    if (m_context.rules) {
        for (int i = 0; i < m_context.rules->Count(); ++i) {
            const TRule& rule = *m_context.rules->Items(i);
            auto* item = new QTreeWidgetItem(rulesLV, { QString::number(i), rule.ipTrig });
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, rule.enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_fillingRules = false;
    updateRuleButtons();
    showRuleSummary();
}

void TfrmOptions::updateRuleButtons()
{
    const bool selected = rulesLV->currentItem() && rulesLV->currentItem()->isSelected();
    btnRuleEdit->setEnabled(selected);
    btnRuleDelete->setEnabled(selected);
    btnRuleClear->setEnabled(rulesLV->topLevelItemCount() > 0);
}

QString TfrmOptions::RuleActionsText(const TRule& rule)
{
    QString text;
    if (!rule.runProg.isEmpty())
        text += u"Run program, "_s;
    if (!rule.runURL.isEmpty())
        text += u"Load URL, "_s;
    if (!rule.playWav.isEmpty())
        text += u"Play WAV, "_s;
    if (!rule.msgAlertTxt.isEmpty())
        text += u"Msg Alert, "_s;
    if (!rule.sendEmailTo.isEmpty())
        text += u"Send Email, "_s;
    if (rule.killConn)
        text += u"Kill Conn, "_s;
    if (rule.lookup)
        text += u"Lookup, "_s;
    if (text.isEmpty())
        return u"No actions for this rule."_s;
    text.chop(2);
    return text + u"."_s;
}

void TfrmOptions::showRuleSummary()
{
    QTreeWidgetItem* item = rulesLV->currentItem();
    const int number = item && item->isSelected() ? rulesLV->indexOfTopLevelItem(item) : -1;
    if (!m_context.rules || number < 0 || number >= m_context.rules->Count()) {
        for (QLabel* l :
            { lblRuleAddr, lblRulePorts, lblRuleConns, lblRuleTime, lblRuleProcess, lblRuleActions })
            l->clear();
        return;
    }
    const TRule& rule = *m_context.rules->Items(number);
    const auto port = [](int p) { return p > 0 ? QString::number(p) : u"any"_s; };
    lblRuleAddr->setText(u"Addr: "_s + rule.ipTrig);
    lblRulePorts->setText(
        u"Lport ["_s + port(rule.lportTrig) + u"] --- Rport ["_s + port(rule.rportTrig) + u"]"_s);
    lblRuleConns->setText(u"Req. "_s + QString::number(rule.connectionsTrig) + u" connections"_s);
    lblRuleTime->setText(u"Present for "_s + QString::number(rule.timeTrig) + u" seconds"_s);
    lblRuleProcess->setText(u"Process: "_s + rule.prcTrig);
    lblRuleActions->setText(RuleActionsText(rule));
}

void TfrmOptions::addRule()
{
    if (refreshBusy())
        return;
    if (!m_context.rules)
        return;
    AddRuleWithEditor(this, *m_context.rules);
    saveRulesOrSay();
    fillRules();
    if (QTreeWidgetItem* last = rulesLV->topLevelItem(rulesLV->topLevelItemCount() - 1))
        rulesLV->scrollToItem(last);
}

void TfrmOptions::editRule()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = rulesLV->currentItem();
    const int number = item && item->isSelected() ? rulesLV->indexOfTopLevelItem(item) : -1;
    if (!m_context.rules || number < 0 || number >= m_context.rules->Count())
        return;
    if (!ExecRuleEditor(this, *m_context.rules->Items(number), u"Edit Rule #"_s + QString::number(number)))
        return;
    saveRulesOrSay();
    fillRules();
    if (QTreeWidgetItem* again = rulesLV->topLevelItem(number)) {
        rulesLV->setCurrentItem(again);
        again->setSelected(true);
    }
}

void TfrmOptions::deleteRule()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = rulesLV->currentItem();
    const int number = item && item->isSelected() ? rulesLV->indexOfTopLevelItem(item) : -1;
    if (!m_context.rules || number < 0 || number >= m_context.rules->Count())
        return;
    m_context.rules->Delete(number);
    saveRulesOrSay();
    fillRules();
}

void TfrmOptions::clearRules()
{
    if (refreshBusy())
        return;
    if (!m_context.rules
        || MsgBox::show(u"Delete all rules?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
            != MsgBox::kIdOk)
        return;
    m_context.rules->Clear();
    saveRulesOrSay();
    fillRules();
}

// ----- Friendly names -----

void TfrmOptions::fillFriendlyNames()
{
    fnLv->clear();
    if (m_context.names) {
        const std::vector<::FriendlyNames::Entry>& entries = m_context.names->reloadEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            new QTreeWidgetItem(fnLv, { QString::number(i), entries[i].name });
    }
    updateFriendlyButtons();
    showFriendlyName();
}

void TfrmOptions::updateFriendlyButtons()
{
    const bool selected = fnLv->currentItem() && fnLv->currentItem()->isSelected();
    btnFnEdit->setEnabled(selected);
    btnFnDelete->setEnabled(selected);
    btnFnClear->setEnabled(fnLv->topLevelItemCount() > 0);
}

void TfrmOptions::showFriendlyName()
{
    updateFriendlyButtons();
    QTreeWidgetItem* item = fnLv->currentItem();
    const bool selected = item && item->isSelected() && m_context.names;
    for (QLabel* l : { lblFnIPCaption, lblFnHostCaption, lblFnIP, lblFnHost, lblFnMatch })
        l->setEnabled(selected);
    if (!selected) {
        for (QLabel* l : { lblFnIP, lblFnHost, lblFnMatch })
            l->clear();
        return;
    }
    const QString name = item->text(1);
    const ::FriendlyNames::Entry entry = m_context.names->entryFor(name);
    // A missing key reads as "???"; the marker of an empty value is file syntax, shown as nothing.
    const auto shown = [](const QString& v) {
        if (v == ::FriendlyNames::kEmptyMarker)
            return QString();
        return v.isEmpty() ? u"???"_s : v;
    };
    lblFnIP->setText(shown(entry.ip));
    lblFnHost->setText(shown(entry.host));
    lblFnMatch->setText(
        u"Recognize as "_s + name + (entry.partial ? u" on partial match"_s : u" on exact match only"_s));
}

void TfrmOptions::addFriendlyName()
{
    if (refreshBusy())
        return;
    if (!m_context.names)
        return;
    TfrmRecog editor(*m_context.names, m_context.recognize, this);
    editor.Edit3->setText(u"???"_s);
    editor.optExact->setChecked(true);
    editor.optExactClick();
    editor.Edit1->setFocus();
    editor.exec();
    fillFriendlyNames();
    if (QTreeWidgetItem* last = fnLv->topLevelItem(fnLv->topLevelItemCount() - 1))
        fnLv->scrollToItem(last);
}

void TfrmOptions::editFriendlyName()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = fnLv->currentItem();
    if (!m_context.names || !item || !item->isSelected())
        return;
    const QString name = item->text(1);
    const ::FriendlyNames::Entry entry = m_context.names->entryFor(name);
    const auto shown = [](const QString& v) { return v == ::FriendlyNames::kEmptyMarker ? QString() : v; };
    TfrmRecog editor(*m_context.names, m_context.recognize, this);
    editor.Edit3->setText(name);
    editor.Edit1->setText(shown(entry.host));
    editor.Edit2->setText(shown(entry.ip));
    (entry.partial ? editor.optPartial : editor.optExact)->setChecked(true);
    editor.optExactClick();
    editor.exec();
    fillFriendlyNames();
    if (QTreeWidgetItem* last = fnLv->topLevelItem(fnLv->topLevelItemCount() - 1)) {
        fnLv->setCurrentItem(last);
        last->setSelected(true);
    }
    fnLv->setFocus();
}

void TfrmOptions::deleteFriendlyName()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = fnLv->currentItem();
    if (!m_context.names || !item || !item->isSelected())
        return;
    const std::vector<TConnection*> rows
        = m_context.recognize.rows ? m_context.recognize.rows() : std::vector<TConnection*>();
    QString why;
    QString note;
    if (!m_context.names->StopRecognizing(item->text(1), rows, &why, &note))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    else if (!note.isEmpty())
        MsgBox::show(note, windowTitle(), MsgBox::kIconInformation);
    if (m_context.recognize.repaintList)
        m_context.recognize.repaintList();
    fillFriendlyNames();
}

void TfrmOptions::clearFriendlyNames()
{
    if (refreshBusy())
        return;
    if (!m_context.names
        || MsgBox::show(
               u"Delete all friendly names?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
            != MsgBox::kIdOk)
        return;
    const std::vector<TConnection*> rows
        = m_context.recognize.rows ? m_context.recognize.rows() : std::vector<TConnection*>();
    QStringList names;
    for (int i = 0; i < fnLv->topLevelItemCount(); ++i)
        names << fnLv->topLevelItem(i)->text(1);
    for (const QString& name : names) {
        QString why;
        QString note;
        if (!m_context.names->StopRecognizing(name, rows, &why, &note)) {
            MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
            break;
        }
        if (!note.isEmpty())
            MsgBox::show(note, windowTitle(), MsgBox::kIconInformation);
    }
    if (m_context.recognize.repaintList)
        m_context.recognize.repaintList();
    fillFriendlyNames();
}

// ----- Remote Access -----

void TfrmOptions::updateServerUrls()
{
    bool ok = false;
    const int port = edWSporttouse->text().trimmed().toInt(&ok);
    const auto url = [&](const QString& host) {
        if (!ok || port < 1 || port > 65535 || host.isEmpty())
            return QString();
        QUrl u;
        u.setScheme(u"http"_s);
        u.setHost(host);
        u.setPort(port);
        u.setPath(u"/"_s);
        return u.toString();
    };
    lblUrlHost->setText(url(m_context.hostName));
    lblUrlAddress->setText(url(m_context.address));
    btnCopyUrlHost->setEnabled(!lblUrlHost->text().isEmpty());
    btnCopyUrlAddress->setEnabled(!lblUrlAddress->text().isEmpty());
}
