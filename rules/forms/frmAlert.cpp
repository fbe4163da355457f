/*
 * Implements the alert window: it shows one alert from the RulesData alert list at a time, pages
 * through the list with wrap-around, and routes its commands (ignore or disable on OK, edit rule,
 * kill connection, lookups) to RuleActions. The shown alert is held in m_shown, and each command
 * finds its rule or connection again from that copy when it runs, so a changed list yields a
 * status message rather than a stale object. Showing goes through popUp, which defers to a modal
 * dialog not opened from the alert: waitFor installs an event filter on that dialog, and its Hide
 * event calls popUp again on the next turn of the event loop. ShowNewAlerts is the entry point
 * after a refresh and works through the global frmAlert.
 */
#include "rules/forms/frmAlert.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ConnectionList.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"

using namespace Qt::StringLiterals;

// ShowNewAlerts returns early while this is null.
TfrmAlert* frmAlert = nullptr;

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Word wrap lets long headers and bodies grow the window's height rather than its width.
    label->setTextFormat(Qt::PlainText); // outside text is never markup
    label->setWordWrap(true);
    return label;
}

// A tool tip that shows text as it stands: tool tips take anything that looks like markup as
// rich text, and a host name is outside text.
QString plainTip(const QString& text)
{
    // Text that Qt would not take for rich text is returned unchanged; anything else is escaped
    // and wrapped in a paragraph whose white-space:pre keeps its spaces and line breaks. Example:
    // "a<b>c" becomes "a&lt;b&gt;c" inside the paragraph, so the tip shows the brackets.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

// The stored texts use CR (and CR LF) line ends.
QString shownText(const QString& text)
{
    QString out = text;
    // CR LF is replaced first: replacing single CRs first would turn each CR LF into two line
    // ends. Example: "a\r\nb\rc" becomes "a\nb\nc".
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u'\r', u'\n');
    return out;
}

} // namespace

TfrmAlert::TfrmAlert(RulesData& data, TConnectionList& conns, RuleActions& actions, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_data(data)
    , m_conns(conns)
    , m_actions(actions)
{
    setWindowTitle(u"Message Alert"_s);
    setObjectName(u"frmAlert"_s);

    auto* heading = new QLabel(u"Quorvel Alert"_s, this);
    heading->setAutoFillBackground(true);
    QPalette pal = heading->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(pal);
    heading->setMargin(8);

    lblHeader = plainLabel(this);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblDate = plainLabel(this);
    lblMsg = plainLabel(this);
    lblActionsTaken = plainLabel(this);
    chkIgnore = new QCheckBox(u"&Ignore rule this session"_s, this);
    chkDisable = new QCheckBox(u"&Disable this rule completely"_s, this);
    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setDefault(true);
    btnEdit = new QPushButton(u"&Edit Rule"_s, this);
    btnActions = new QPushButton(u"&Actions"_s, this);
    btnPrev = new QToolButton(this);
    btnPrev->setArrowType(Qt::LeftArrow);
    btnNext = new QToolButton(this);
    btnNext->setArrowType(Qt::RightArrow);

    popActions = new QMenu(this);
    actTraceroute = popActions->addAction(u"Traceroute"_s);
    actWhois = popActions->addAction(u"ARIN WHOIS lookup"_s);
    actNBlookup = popActions->addAction(u"NBlookup"_s);
    actKill = popActions->addAction(u"Kill connection"_s);
    // The menu hangs off the button, so pressing Actions drops it down.
    btnActions->setMenu(popActions);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(lblHeader);
    layout->addWidget(lblDate);
    layout->addWidget(new QLabel(u"Message:"_s, this));
    layout->addWidget(lblMsg);
    layout->addWidget(new QLabel(u"Actions Taken:"_s, this));
    layout->addWidget(lblActionsTaken);
    layout->addWidget(chkIgnore);
    layout->addWidget(chkDisable);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    buttons->addStretch();
    buttons->addWidget(btnActions);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmAlert::btnOKClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmAlert::btnEditClick);
    connect(btnPrev, &QToolButton::clicked, this, [this] { pageBy(-1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { pageBy(1); });
    // Kill is re-evaluated each time the menu opens, in addition to DisplayAlert's call.
    connect(popActions, &QMenu::aboutToShow, this, &TfrmAlert::updateActions);
    connect(
        actTraceroute, &QAction::triggered, this, [this] { lookupClick(RuleActions::kLookupTraceroute); });
    connect(actWhois, &QAction::triggered, this, [this] { lookupClick(RuleActions::kLookupWhois); });
    connect(actNBlookup, &QAction::triggered, this, [this] { lookupClick(RuleActions::kLookupNetBios); });
    connect(actKill, &QAction::triggered, this, &TfrmAlert::killConnectionClick);
}

QWidget* TfrmAlert::blockingModal() const
{
    // Walks up from the active modal widget through its parents; when the alert is among them, the
    // dialog was opened from the alert (for example, the rule editor with this as parent) and does
    // not block it. The result is null when no modal widget is active.
    QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = modal; w; w = w->parentWidget()) {
        if (w == this)
            return nullptr; // opened from the alert: usable above it
    }
    return modal;
}

void TfrmAlert::popUp()
{
    // Nothing is shown now; waitFor remembers the dialog, and its Hide event brings control back
    // here.
    if (QWidget* modal = blockingModal()) {
        waitFor(modal);
        return;
    }
    // Clears an earlier wait and removes its filter, so a dialog that ends later does not pop the
    // alert up again.
    stopWaiting();
    show();
    // show leaves an already visible window where it is in the stacking order; raise brings it to
    // the front.
    raise();
}

void TfrmAlert::waitFor(QWidget* modal)
{
    // m_waiting is set even when this dialog is already watched, so a repeated popUp keeps a
    // single filter; a different dialog replaces the old one's filter, so only the latest blocking
    // dialog is watched.
    m_waiting = true;
    if (m_modal == modal)
        return;
    if (m_modal)
        m_modal->removeEventFilter(this);
    m_modal = modal;
    // m_modal is a QPointer, so a dialog deleted while watched reads as null afterwards rather
    // than dangling.
    modal->installEventFilter(this);
}

void TfrmAlert::stopWaiting()
{
    m_waiting = false;
    if (m_modal)
        m_modal->removeEventFilter(this);
    m_modal = nullptr;
}

bool TfrmAlert::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog ended (or only hid; a dialog freed while shown hides first): shown once it has
    // gone, not from inside its hiding. Another modal dialog may still run; the alert then waits
    // for that one.
    if (watched == m_modal && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] {
            // Checked when the timer fires: a stopWaiting (for example from OK) between the Hide
            // and this call cancels the pop-up.
            if (m_waiting)
                popUp();
        });
    // Never consumes the event, so the watched dialog hides as usual.
    return QDialog::eventFilter(watched, event);
}

bool TfrmAlert::event(QEvent* event)
{
    // A modal dialog began while the alert showed: kept on top it would lie over the dialog's
    // controls, and could not be used or closed.
    if (event->type() == QEvent::WindowBlocked && isVisible()) {
        // WindowBlocked comes when a modal dialog starts; blockingModal returns null for one
        // opened from the alert, so the alert then stays visible below its own child.
        if (QWidget* modal = blockingModal()) {
            hide();
            waitFor(modal);
        }
    }
    return QDialog::event(event);
}

void TfrmAlert::LeftRight1Click()
{
    // A position of -1 (no alert shown yet) is taken as the first alert, and a position past the
    // end, after the list shrank, as the last. With an empty list, Count() - 1 is -1, and nothing
    // is shown.
    if (m_position < 0)
        m_position = 0;
    if (!m_data.Alerts.isValidIndex(m_position))
        m_position = m_data.Alerts.Count() - 1;
    if (m_position >= 0)
        DisplayAlert(m_position);
}

void TfrmAlert::DisplayAlert(int index)
{
    // An invalid index leaves both the window and m_position unchanged.
    if (!m_data.Alerts.isValidIndex(index))
        return;
    m_position = index;
    m_shown = m_data.Alerts.Items(index);
    // From here on the commands and refreshShown may use m_shown.
    m_hasShown = true;
    // The title counts from one: index 2 of 5 alerts shows "Message Alert 3 of 5".
    setWindowTitle(u"Message Alert "_s + QString::number(index + 1) + u" of "_s
        + QString::number(m_data.Alerts.Count()));
    lblDate->setText(RuleText::dateTime(m_shown.Time));
    lblHeader->setText(RuleText::oneLine(m_shown.Header));
    lblMsg->setText(shownText(m_shown.Body));
    lblActionsTaken->setText(shownText(m_shown.Actions));
    // The host appears only as the window's tool tip, passed through plainTip.
    setToolTip(plainTip(m_shown.Host));
    updateActions();
}

void TfrmAlert::refreshShown()
{
    if (!m_hasShown)
        return;
    // Finds the alert again by serial, not by position, because earlier alerts may have been
    // removed and shifted its index. When no alert has that serial, the window keeps showing the
    // old copy.
    for (int i = 0; i < m_data.Alerts.Count(); ++i) {
        if (m_data.Alerts.Items(i).Serial == m_shown.Serial) {
            DisplayAlert(i);
            return;
        }
    }
}

void TfrmAlert::pageBy(int step)
{
    const int count = m_data.Alerts.Count();
    if (count == 0)
        return;
    // Wraps both ways. C++ % keeps the sign of the left operand, so count is added before a second
    // %. Example: position 0, step -1, count 3 gives (-1 % 3 + 3) % 3 = 2, the last alert;
    // position 2, step 1 gives 0.
    m_position = ((m_position + step) % count + count) % count;
    DisplayAlert(m_position);
}

void TfrmAlert::updateActions()
{
    // Compares the whole header text; Kill is disabled only for an alert with exactly that header.
    actKill->setEnabled(m_shown.Header != u"Killed Connection"_s);
}

void TfrmAlert::btnOKClick()
{
    // Stops any wait first, so a modal dialog that ends later does not bring back a dismissed
    // alert.
    stopWaiting();
    // The rule is looked up by id now: it may have been moved or deleted since the alert was made.
    if (m_hasShown) {
        // The boxes only ever set ignored or clear enabled; an unticked box leaves the rule as it
        // was.
        if (TRule* rule = AlertRule(m_data.Rules, m_shown)) {
            if (chkIgnore->isChecked())
                rule->ignored = true;
            if (chkDisable->isChecked())
                rule->enabled = false;
        }
    }
    // Hidden, not closed or deleted: the same window is reused for later alerts.
    hide();
}

void TfrmAlert::btnEditClick()
{
    TRule* rule = m_hasShown ? AlertRule(m_data.Rules, m_shown) : nullptr;
    if (!rule) {
        m_actions.showStatus(u"The rule of this alert no longer exists"_s);
        return;
    }
    // The number in the editor's heading is the rule's index as IndexOfId reports it now.
    const int number = m_data.Rules.IndexOfId(rule->Id);
    switch (m_actions.editRule(*rule, u"Edit Rule #"_s + QString::number(number), this)) {
    case ActionResult::Done:
        // Rules are saved only when the editor reports Done; Failed changes nothing and shows
        // nothing.
        SaveRules(m_data);
        break;
    case ActionResult::NotAvailable:
        m_actions.showStatus(NotAvailableText(u"The rule editor"_s));
        break;
    case ActionResult::Failed:
        break;
    }
}

void TfrmAlert::killConnectionClick()
{
    // The connection's row is found again from the alert; -1 when no alert is shown or its row has
    // gone.
    const int index = m_hasShown ? AlertRowIndex(m_conns, m_shown) : -1;
    if (index < 0) {
        m_actions.showStatus(u"Connection no longer exists"_s);
        return;
    }
    TConnection* row = m_conns.Items(index);
    const QString text = RuleText::oneLine(row->RemoteHost);
    // KillResult converts to a bool that is true on success; on failure the same value is passed
    // to KillFailedText.
    if (const KillResult killed = m_actions.killConnection(row->Key)) {
        m_actions.showStatus(u"Successfully killed "_s + text);
        row->RuleIcon = 0;
    } else {
        m_actions.showStatus(KillFailedText(text, killed));
        row->RuleIcon = 1;
    }
    // The alert is then dismissed as if OK had been pressed, which also applies the Ignore and
    // Disable boxes.
    btnOKClick();
}

void TfrmAlert::lookupClick(int page)
{
    // Nothing happens without a shown alert or with an empty remote IP; page chooses the lookup
    // tool, and only NotAvailable leads to a status message.
    if (m_hasShown && !m_shown.RemoteIP.isEmpty()
        && m_actions.runLookupTool(page, m_shown.RemoteIP, this) == ActionResult::NotAvailable)
        m_actions.showStatus(NotAvailableText(u"The lookup tools window"_s));
}

void ShowNewAlerts(int alertsBefore)
{
    if (!frmAlert || !AlertWindowWanted(frmAlert->rulesData().Alerts, alertsBefore))
        return;
    // The newest alert is the last one in the list; LeftRight1Click shows it, and popUp brings the
    // window forward or waits for a modal dialog.
    frmAlert->setPosition(frmAlert->rulesData().Alerts.Count() - 1);
    frmAlert->LeftRight1Click();
    frmAlert->popUp();
}
