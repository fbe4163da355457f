/*
 * Builds the tuner's fixed-layout dialog by hand. The constructor creates the menu bar, then the
 * menus, then the controls measured below it, and then fixes the window size from the height
 * buildControls computed. TTunerLabel links each caption to its edit or check box. SettingsToForm
 * and FormToSettings convert between m_values and the controls, and every check box feeds
 * chkBHDClick to keep its Yes/No caption. trace() writes to Memo1, so it may only run once
 * buildControls has made it.
 */
#include "tuner/forms/Unit1.h"

#include <limits>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "controls/pelline/PelLine.h"
#include "framework/MessageBox.h"
#include "platform/Capabilities.h"

using namespace Qt::StringLiterals;

// Implementation notes.
// The dialog keeps a fixed layout like the form it stands for: the visible part is 414 pixels
// wide and the trace memo sits beyond it, so "Show Debug Info" (F8) only widens the window to 765.

namespace {
// These are the row pitch and the column and width of every edit and check box; labels take the
// width left of the column.
constexpr int kRow = 26;
constexpr int kEditX = 230;
constexpr int kEditW = 150;
} // namespace

TTunerLabel::TTunerLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TTunerLabel::enterEvent(QEnterEvent* event)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, hoverColor());
    setPalette(p);
    QLabel::enterEvent(event);
}

void TTunerLabel::leaveEvent(QEvent* event)
{
    // Back to the window-text colour of the parent.
    setPalette(QPalette());
    QLabel::leaveEvent(event);
}

void TTunerLabel::mousePressEvent(QMouseEvent* event)
{
    // Toggling emits toggled, so the box's caption is also redrawn through chkBHDClick.
    if (auto* box = qobject_cast<QCheckBox*>(buddy())) {
        box->toggle();
        box->setFocus(Qt::MouseFocusReason);
    } else if (buddy()) {
        buddy()->setFocus(Qt::MouseFocusReason);
    }
    QLabel::mousePressEvent(event);
}

// m_sysctl and m_store are built from m_system after it is moved in; this works only because the
// header declares the members in that order.
TForm1::TForm1(TunerSystem system, QWidget* parent)
    : TForm(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_system(std::move(system))
    , m_sysctl(m_system.sysctlRoot.isEmpty() ? SysctlTree() : SysctlTree(m_system.sysctlRoot))
    , m_store(m_system.iniFile)
{
    setWindowTitle(u"Kestrune 1.0"_s);
    // Without a link table m_nics stays null, and the adapter handlers check for that before any
    // MTU step.
    if (m_system.links)
        m_nics
            = std::make_unique<TNicList>(*m_system.links, m_sysctl, [this](const QString& l) { trace(l); });
    menu = new QMenuBar(this);
    // buildMenus must come first, because buildControls takes the menu bar height, which depends
    // on its menus. placeControls needs the m_height that buildControls sets.
    buildMenus();
    buildControls();
    placeControls();
}

TForm1::~TForm1() = default;

void TForm1::trace(const QString& line)
{
    Memo1->appendPlainText(line);
}

bool TForm1::canApply() const
{
    // A supplied canApply function decides on its own; the capability is checked only when none
    // was given.
    if (m_system.canApply)
        return m_system.canApply();
    return Capabilities::holds(Capabilities::Cap::NetAdmin);
}

QLineEdit* TForm1::addEdit(const QString& label, int y)
{
    auto* l = new TTunerLabel(label, grpGeneral);
    // The label sits at x 12 and is 214 pixels wide (kEditX - 16) and 22 high (kRow - 4), beside
    // the edit at x 230.
    l->setGeometry(12, y, kEditX - 16, kRow - 4);
    auto* e = new QLineEdit(grpGeneral);
    e->setGeometry(kEditX, y, kEditW, kRow - 4);
    // Digits only, typed or pasted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
    // The buddy is what TTunerLabel focuses on a click. An empty edit still passes the validator,
    // and FormToSettings turns it away.
    l->setBuddy(e);
    return e;
}

QCheckBox* TForm1::addCheck(const QString& label, int y)
{
    auto* l = new TTunerLabel(label, grpGeneral);
    l->setGeometry(12, y, kEditX - 16, kRow - 4);
    auto* c = new QCheckBox(u"No"_s, grpGeneral);
    c->setGeometry(kEditX, y, kEditW, kRow - 4);
    l->setBuddy(c);
    // Every box calls chkBHDClick, which recaptions all five boxes, not only the one toggled.
    connect(c, &QCheckBox::toggled, this, [this] { chkBHDClick(); });
    return c;
}

void TForm1::buildControls()
{
    // Below the menu bar, measured once it holds its menus.
    const int top = menu->sizeHint().height();

    lines[0] = new TPelLine(this);
    lines[0]->setDrawLines(TPelLine::lpBottom);
    lines[0]->setPenColor(palette().color(QPalette::Mid));
    lines[0]->setGeometry(0, top, kWideWidth, 2);

    grpGeneral = new QGroupBox(u"&General Settings"_s, this);
    // Rows start at y 24 inside the group and step by 26, so the eight rows sit at 24, 50, ...,
    // 206.
    int y = 24;
    edTCPrec = addEdit(u"TCP &Receive Window"_s, y);
    edMaxDACKS = addEdit(u"Max. Duplicate AC&KS"_s, y += kRow);
    edTTL = addEdit(u"TT&L"_s, y += kRow);
    chkWS = addCheck(u"Window &Scaling"_s, y += kRow);
    chkTS = addCheck(u"&Time Stamping"_s, y += kRow);
    chkSACKS = addCheck(u"Selective A&CKS"_s, y += kRow);
    chkPMTUdisc = addCheck(u"Path MT&U Discovery"_s, y += kRow);
    chkBHD = addCheck(u"Black &Hole Detection"_s, y += kRow);
    // With the last row at 206, this gives 206 + 26 + 8 = 240.
    const int generalH = y + kRow + 8;
    grpGeneral->setGeometry(8, top + 8, kNarrowWidth - 16, generalH);

    grpAdapter = new QGroupBox(u"A&dapter Settings"_s, this);
    cbAdapters = new QComboBox(grpAdapter);
    cbAdapters->setGeometry(12, 24, kNarrowWidth - 40, kRow - 2);
    auto* mtuLabel = new TTunerLabel(u"&MTU"_s, grpAdapter);
    mtuLabel->setGeometry(12, 24 + kRow + 4, kEditX - 16, kRow - 4);
    edMTU = new QLineEdit(grpAdapter);
    edMTU->setGeometry(kEditX, 24 + kRow + 4, kEditW, kRow - 4);
    edMTU->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edMTU));
    mtuLabel->setBuddy(edMTU);
    // Using the heights above, this is top + 8 + 240 + 8 = top + 256; the group is 24 + 52 + 12 =
    // 88 high.
    const int adapterTop = top + 8 + generalH + 8;
    grpAdapter->setGeometry(8, adapterTop, kNarrowWidth - 16, 24 + 2 * kRow + 12);
    connect(cbAdapters, &QComboBox::currentIndexChanged, this, [this] { cbAdaptersChange(); });

    // QRect::bottom() is top + height - 1, so below is top + 256 + 87 + 8 = top + 351.
    int below = grpAdapter->geometry().bottom() + 8;
    lblRights = new QLabel(this);
    lblRights->setWordWrap(true);
    lblRights->setGeometry(12, below, kNarrowWidth - 24, 36);
    // Only FormCreate shows it, when applying is not allowed; its 40 pixels are reserved either
    // way.
    lblRights->hide();
    below += 40;

    lines[1] = new TPelLine(this);
    lines[1]->setDrawLines(TPelLine::lpTop);
    lines[1]->setPenColor(palette().color(QPalette::Mid));
    lines[1]->setGeometry(8, below, kNarrowWidth - 16, 2);

    btnApply = new QPushButton(u"&Apply"_s, this);
    btnExit = new QPushButton(u"E&xit"_s, this);
    btnApply->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    // The buttons are right-aligned in the narrow part: Apply at 414 - 8 - 180 - 8 = 218 and Exit
    // at 316, both 90 wide.
    btnApply->setGeometry(kNarrowWidth - 8 - 2 * 90 - 8, below + 8, 90, 28);
    btnExit->setGeometry(kNarrowWidth - 8 - 90, below + 8, 90, 28);
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // m_height is the one window height for both widths; with the numbers above it is top + 391 +
    // 46 = top + 437.
    m_height = below + 8 + 28 + 10;

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo is 765 - 414 - 8 = 343 pixels wide, ending 8 short of the wide window's edge.
    Memo1->setGeometry(kNarrowWidth, top + 8, kWideWidth - kNarrowWidth - 8, m_height - top - 16);

    // The about box covers the settings while it is shown.
    abt = new QGroupBox(u"About Ombrisk"_s, this);
    abt->setAutoFillBackground(true);
    abt->setGeometry(8, top + 8, kNarrowWidth - 16, m_height - top - 16);
    auto* image = new QLabel(abt);
    image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    image->setGeometry(12, 28, 48, 48);
    auto* title = new QLabel(u"Kestrune 1.0 (Linux)"_s, abt);
    title->setGeometry(72, 28, kNarrowWidth - 100, 22);
    auto* about = new QLabel(abt);
    about->setWordWrap(true);
    about->setText(u"Shows and sets the TCP/IP values of this machine's network namespace. "
                   "Applied values take effect at once and last until the next restart; the MTU is "
                   "set on the interface only, and a network manager may set its own again. "
                   "Applying needs root or the CAP_NET_ADMIN capability."_s);
    about->setGeometry(72, 54, kNarrowWidth - 100, 150);
    lblLink = new QLabel(abt);
    lblLink->setGeometry(72, 210, kNarrowWidth - 100, 22);
    lblLink->setTextFormat(Qt::RichText);
    lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's target is ignored; the click reruns MakerWebsite1Click, which reads the address
    // from the store again.
    connect(lblLink, &QLabel::linkActivated, this, [this] { MakerWebsite1Click(); });
    btnBack = new QPushButton(u"Go &Back"_s, abt);
    btnBack->setAutoDefault(false);
    // abt->height() is read after the setGeometry above, so the button sits 40 pixels above the
    // box's bottom, centred at x (398 - 90) / 2 = 154.
    btnBack->setGeometry((kNarrowWidth - 16 - 90) / 2, abt->height() - 40, 90, 28);
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    abt->hide();
}

void TForm1::buildMenus()
{
    QMenu* file = menu->addMenu(u"&File"_s);
    Exit1 = file->addAction(u"Exit"_s, this, [this] { close(); });

    QMenu* presets = menu->addMenu(u"&Presets"_s);
    // tbPresets has three entries, as tuningPresets does; i is captured by value so each action
    // opens its own preset.
    for (size_t i = 0; i < tbPresets.size(); ++i)
        tbPresets[i]
            = presets->addAction(tuningPresets()[i].caption, this, [this, i] { presetClick(int(i)); });
    presets->addSeparator();
    tb4 = presets->addAction(u"Load Original settings"_s, this, [this] { tb4Click(); });
    presets->addSeparator();
    QMenu* save = presets->addMenu(u"Save current settings into"_s);
    QMenu* load = presets->addMenu(u"Load User settings"_s);
    // Slots are numbered 1 to 5 for the store's section names and are stored at n - 1 in the
    // arrays.
    for (int n = 1; n <= 5; ++n) {
        saveSlots[size_t(n - 1)]
            = save->addAction(u"User"_s + QString::number(n), this, [this, n] { User51Click(n); });
        loadSlots[size_t(n - 1)]
            = load->addAction(u"User"_s + QString::number(n), this, [this, n] { User52Click(n); });
    }

    QMenu* help = menu->addMenu(u"&Help"_s);
    MakerWebsite1 = help->addAction(u"Ombrisk on the Web"_s, this, [this] { MakerWebsite1Click(); });
    About1 = help->addAction(u"About..."_s, this, [this] { About1Click(); });
    // Hidden; F8 reaches it through keyPressEvent (a hidden action's shortcut does not fire).
    Debug1 = help->addAction(u"Show Debug Info"_s, this, [this] { Debug1Click(); });
    Debug1->setShortcut(QKeySequence(Qt::Key_F8));
    Debug1->setVisible(false);
}

void TForm1::placeControls()
{
    // The menu bar spans the wide width so it still covers the window after F8.
    menu->setGeometry(0, 0, kWideWidth, menu->sizeHint().height());
    setFixedSize(kNarrowWidth, m_height);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Only a bare F8 is taken; with any modifier the key goes to TForm.
    if (event->key() == Qt::Key_F8 && event->modifiers() == Qt::NoModifier) {
        Debug1Click();
        event->accept();
        return;
    }
    TForm::keyPressEvent(event);
}

void TForm1::Debug1Click()
{
    trace(u"Debug1Click;"_s);
    // The height stays m_height. Apart from FormCreate, nothing in this dialog shrinks the window
    // back.
    setFixedSize(kWideWidth, m_height);
}

void TForm1::About1Click()
{
    trace(u"About1Click;"_s);
    // Raising it keeps the sibling widgets from drawing over the about box.
    abt->raise();
    abt->show();
    btnBack->setFocus();
}

void TForm1::btnBackClick()
{
    trace(u"btnBackClick;"_s);
    abt->hide();
}

void TForm1::chkBHDClick()
{
    for (QCheckBox* box : { chkWS, chkTS, chkSACKS, chkPMTUdisc, chkBHD })
        box->setText(box->isChecked() ? u"Yes"_s : u"No"_s);
}

void TForm1::SettingsToForm()
{
    trace(u"SettingsToForm;"_s);
    edTCPrec->setText(QString::number(m_values.TcpWindowSize));
    edMaxDACKS->setText(QString::number(m_values.TcpMaxDupAcks));
    edTTL->setText(QString::number(m_values.DefaultTTL));
    edMTU->setText(QString::number(m_values.MTU));
    // A stored value other than 0 or 1 checks the box, as the kernel reads any non-zero as on.
    chkBHD->setChecked(m_values.EnablePMTUBHDetect != 0);
    chkPMTUdisc->setChecked(m_values.EnablePMTUDiscovery != 0);
    chkSACKS->setChecked(m_values.SackOpts != 0);
    // Outside 0..3 both boxes keep their previous state. For example, 3 checks both boxes, 2
    // checks only Time Stamping, and 5 changes neither.
    if (m_values.Tcp1323Opts >= 0 && m_values.Tcp1323Opts <= 3) {
        chkWS->setChecked((m_values.Tcp1323Opts & 1) != 0);
        chkTS->setChecked((m_values.Tcp1323Opts & 2) != 0);
    }
    // setChecked emits toggled only on a change, so the captions are refreshed here for boxes
    // whose state stayed the same.
    chkBHDClick();
}

bool TForm1::FormToSettings()
{
    trace(u"FormToSettings;"_s);
    struct Field {
        QLineEdit* edit;
        QString name;
        qint32* out;
    };
    // Fields are parsed into a copy; m_values is assigned only at the end, after every edit has
    // passed.
    TuningValues v = m_values;
    const Field fields[] = {
        { edTCPrec, u"TCP Receive Window"_s, &v.TcpWindowSize },
        { edMaxDACKS, u"Max. Duplicate ACKS"_s, &v.TcpMaxDupAcks },
        { edTTL, u"TTL"_s, &v.DefaultTTL },
        { edMTU, u"MTU"_s, &v.MTU },
    };
    for (const Field& f : fields) {
        bool ok = false;
        // toLongLong parses the whole text, so empty text fails. For example, 3000000000 parses
        // but is above 2147483647 and is refused.
        const qlonglong n = f.edit->text().toLongLong(&ok);
        if (!ok || n < 0 || n > std::numeric_limits<qint32>::max()) {
            MsgBox::show(u"%1 needs a whole number from 0 to %2."_s.arg(f.name).arg(
                             std::numeric_limits<qint32>::max()),
                u"Error"_s, MsgBox::kIconError);
            // The first bad field in the table's order gets the focus; later fields are not
            // checked.
            f.edit->setFocus();
            return false;
        }
        *f.out = qint32(n);
    }
    // Check boxes write back only 0 or 1, so a stored 5 for SackOpts becomes 1 after a round trip
    // through the form.
    v.EnablePMTUBHDetect = chkBHD->isChecked() ? 1 : 0;
    v.EnablePMTUDiscovery = chkPMTUdisc->isChecked() ? 1 : 0;
    v.SackOpts = chkSACKS->isChecked() ? 1 : 0;
    // Window Scaling is bit 0 and Time Stamping is bit 1, so both checked gives 1 + 2 = 3.
    v.Tcp1323Opts = (chkWS->isChecked() ? 1 : 0) + (chkTS->isChecked() ? 2 : 0);
    m_values = v;
    return true;
}
