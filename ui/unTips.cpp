/*
 * Builds the tips window, which shows one tip at a time from a fixed list held in a string holder.
 * Next and previous wrap around, and a random pick is also offered. The shown index is a static
 * byte shared across windows, so a reopened window resumes at the last tip. ShowTips keeps at most
 * one window in frmTips and creates it on first use with its close callback. closeEvent reports
 * the start-up box's state to that callback once a close is accepted.
 */
#include "ui/unTips.h"

#include <iterator>

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "framework/widgets/DesignScale.h"
#include "ui/SmallWindowArt.h"

using namespace Qt::StringLiterals;

namespace {

// The tips, one a line.
const char16_t* const kTips[] = {
    u"You can sort the connection list by any column: click the column's header.",
    u"Refresh Connections (Ctrl+R) reads the connection table at once instead of waiting for the next "
    u"automatic refresh.",
    u"Give an address or a host a friendly name with \"Recognize as...\": the list then shows that name for "
    u"every connection to it.",
    u"Port Information (Ctrl+P) shows what a port is used for and which trojan horses are known to use it.",
    u"Rules can warn you, log, send an e-mail or close a connection when it matches an address, a port or a "
    u"program.",
    u"The filter bar shows only the connections whose column text contains what you type. Start the text "
    u"with % to hide them instead, and type a range such as 1000-2000 in a port column.",
    u"Network Statistics (Ctrl+S) shows the traffic and the counters of the network protocols.",
    u"Connection Info (Ctrl+I) shows everything known about the selected connection, including the program "
    u"that owns it.",
    u"The log keeps a line for every new connection; choose what else it records in the Options.",
    u"The status server lets you see the connection table from a web browser on another machine. It asks for "
    u"a user name and password unless you turn that off.",
    u"Quorvel can start in the system tray and keep watching while you work.",
    u"Short port names show the service name (such as http) instead of the number in the port columns; turn "
    u"them on in the Options.",
};

// The index of the tip on show is one byte.
static_assert(std::size(kTips) >= 1 && std::size(kTips) <= 256, "the tips index is one byte");

} // namespace

// The index outlives each window: it is kept when the self-freeing window is destroyed, and
// setTipIndex can move it while no window is open.
quint8 TfrmTips::s_index = 0;
QPointer<TfrmTips> frmTips;

TfrmTips::TfrmTips(const SettingsValues& settings, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(u"Quorvel Tips"_s);
    setFreeOnClose(true);
    setFixedSize(DesignScale::scaled(QSize(363, 207)));

    strholder = new TStrHolder(this);
    QStringList tips;
    for (const char16_t* tip : kTips)
        tips << QString::fromUtf16(tip);
    strholder->SetStrings(tips);

    auto* picture = new QLabel(this);
    picture->setPixmap(SmallWindowArt::radarPixmap(48));
    picture->setAlignment(Qt::AlignTop);
    auto* heading = new QLabel(u"Did you know..."_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    heading->setFont(bold);
    lblText = new QLabel(this);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setTextFormat(Qt::PlainText);

    btnNext = new QPushButton(u"&Next Tip"_s, this);
    btnPrevious = new QPushButton(u"&Previous Tip"_s, this);
    btnRandom = new QPushButton(u"&Random Tip"_s, this);
    btnClose = new QPushButton(u"&Close"_s, this);
    btnClose->setDefault(true);
    chkShowTips = new QCheckBox(u"&Show this window each time QRV starts"_s, this);
    chkShowTips->setChecked(settings.showTips);
    connect(btnNext, &QPushButton::clicked, this, &TfrmTips::btnNextClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmTips::btnPreviousClick);
    connect(btnRandom, &QPushButton::clicked, this, &TfrmTips::btnRandomClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTips::btnCloseClick);

    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(lblText, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNext);
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnRandom);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(chkShowTips);
    layout->addLayout(buttons);

    // setTipIndex may have left the index too large; with 12 tips, an index of 200 starts again at
    // the first tip.
    if (s_index >= strholder->Count())
        s_index = 0;
    showTip();
}

TfrmTips::~TfrmTips() = default;

void TfrmTips::showTip()
{
    // value() yields an empty string rather than failing if the index is out of range.
    lblText->setText(strholder->Strings().value(s_index));
}

void TfrmTips::btnNextClick()
{
    const int count = strholder->Count();
    // The sum is computed as an int, so it cannot wrap even at 255. With 12 tips, index 11 gives
    // 12, which is not below 12, so the next tip is 0.
    s_index = (s_index + 1 >= count) ? 0 : quint8(s_index + 1);
    showTip();
}

void TfrmTips::btnPreviousClick()
{
    const int count = strholder->Count();
    // Going back from the first tip, or from an index past the end, lands on the last one: with 12
    // tips, 0 becomes 11.
    s_index = (s_index == 0 || s_index >= count) ? quint8(count - 1) : quint8(s_index - 1);
    showTip();
}

void TfrmTips::btnRandomClick()
{
    // bounded gives 0 to count - 1, so for a non-empty list the pick is a valid index, and it may
    // repeat the current tip.
    s_index = quint8(QRandomGenerator::global()->bounded(strholder->Count()));
    showTip();
}

void TfrmTips::btnCloseClick()
{
    close();
}

void TfrmTips::closeEvent(QCloseEvent* event)
{
    TForm::closeEvent(event);
    // The base handler runs first, so a refused close reports nothing; only an accepted close
    // hands over the box's state.
    if (event->isAccepted() && OnClosed)
        OnClosed(chkShowTips->isChecked());
}

TfrmTips* ShowTips(const SettingsValues& settings, QWidget* parent, bool randomTip,
    std::function<void(bool showTips)> onClosed)
{
    // onClosed is taken only when a window is created; while one is open, a later call's callback
    // is dropped.
    if (!frmTips) {
        frmTips = new TfrmTips(settings, parent);
        frmTips->OnClosed = std::move(onClosed);
    }
    // The random pick also runs on a reused window, so each Tips command may change the tip shown.
    if (randomTip)
        frmTips->btnRandomClick();
    SmallWindowArt::centreOnScreen(frmTips);
    frmTips->show();
    frmTips->raise();
    frmTips->activateWindow();
    return frmTips;
}
