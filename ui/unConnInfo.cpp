/*
 * Builds the Connection Info dialog: read-only, frameless line edits grouped into remote, local
 * and status boxes. fill takes the dialog's texts from ConnectionPage; fillFallback takes them
 * straight from the connection's own fields. The shown connection is kept in m_entry, so a later
 * click on the recognized label can send it back through recognizeRequested. eventFilter turns a
 * mouse release on two labels into actions. The port buttons open port info for the number in
 * their field, and the process button emits the process id kept in the process field's "tag"
 * property.
 */
#include "ui/unConnInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ConnectionList.h"
#include "core/ProcessNames.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "names/NameService.h"
#include "names/forms/unPortInfo.h"
#include "ui/ConnectionPage.h"

using namespace Qt::StringLiterals;

namespace {

// Read-only and frameless, so the field looks like a label but its text can still be selected and
// copied.
QLineEdit* field(QWidget* parent, const char16_t* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf16(name));
    e->setReadOnly(true);
    e->setFrame(false);
    return e;
}

QToolButton* questionButton(QWidget* parent, const char16_t* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setText(u"?"_s);
    b->setToolTip(hint);
    return b;
}

// Starts from the application palette, so a link colour left from an earlier fill is dropped when
// link is false.
void styleRecognized(QLabel* label, bool link)
{
    QFont f = label->font();
    f.setUnderline(link);
    label->setFont(f);
    QPalette p = QApplication::palette();
    if (link)
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(p);
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace

TfrmConnInfo::TfrmConnInfo(const SettingsValues& settings, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_settings(settings)
{
    setObjectName(u"frmConnInfo"_s);
    setWindowTitle(u"Connection Info"_s);
    setFreeOnClose(true);
    resize(270, 450);

    infIP = field(this, u"infIP");
    infHostname = field(this, u"infHostname");
    infRPort = field(this, u"infRPort");
    infLocalIP = field(this, u"infLocalIP");
    infLocalHostname = field(this, u"infLocalHostname");
    infLPort = field(this, u"infLPort");
    infProto = field(this, u"infProto");
    infState = field(this, u"infState");
    infProc = field(this, u"infProc");
    infStateDesc = new QPlainTextEdit(this);
    infStateDesc->setObjectName(u"infStateDesc"_s);
    infStateDesc->setReadOnly(true);
    lblAwareSince = new QLabel(this);
    lblAwareSince->setObjectName(u"lblAwareSince"_s);
    lblAwareSince->setTextFormat(Qt::PlainText);
    lblAwareSince->setToolTip(u"Click to copy to clipboard"_s);
    // QLabel has no click signal, so its clicks are caught through eventFilter.
    lblAwareSince->installEventFilter(this);
    lblRecognizedText = new QLabel(this);
    lblRecognizedText->setObjectName(u"lblRecognizedText"_s);
    lblRecognizedText->setTextFormat(Qt::PlainText);
    lblRecognizedText->installEventFilter(this);
    btnLPlookup = questionButton(this, u"btnLPlookup", u"Show Port Info"_s);
    btnRPlookup = questionButton(this, u"btnRPlookup", u"Show Port Info"_s);
    btnProcLookup = questionButton(this, u"btnProcLookup", u"Search Google for this process"_s);
    connect(
        btnLPlookup, &QToolButton::clicked, this, [this] { ShowPortInfo(infLPort->text().toLongLong()); });
    connect(
        btnRPlookup, &QToolButton::clicked, this, [this] { ShowPortInfo(infRPort->text().toLongLong()); });
    connect(btnProcLookup, &QToolButton::clicked, this, &TfrmConnInfo::btnProcLookupClick);

    // The field takes the stretch, so an optional button beside it keeps its own size.
    const auto row = [](QWidget* f, QToolButton* b = nullptr) {
        auto* l = new QHBoxLayout;
        l->addWidget(f, 1);
        if (b)
            l->addWidget(b);
        return l;
    };
    auto* remote = new QGroupBox(u"Remote Host"_s, this);
    auto* rl = new QFormLayout(remote);
    rl->addRow(u"IP:"_s, infIP);
    rl->addRow(u"Host:"_s, infHostname);
    rl->addRow(u"Port:"_s, row(infRPort, btnRPlookup));
    auto* local = new QGroupBox(u"Local Host"_s, this);
    auto* ll = new QFormLayout(local);
    ll->addRow(u"IP:"_s, infLocalIP);
    ll->addRow(u"Host:"_s, infLocalHostname);
    ll->addRow(u"Port:"_s, row(infLPort, btnLPlookup));
    auto* status = new QGroupBox(u"Status"_s, this);
    auto* sl = new QFormLayout(status);
    sl->addRow(u"Protocol:"_s, infProto);
    sl->addRow(u"State:"_s, infState);
    sl->addRow(u"Process:"_s, row(infProc, btnProcLookup));
    auto* descLabel = new QLabel(u"Status &Description:"_s, this);
    descLabel->setBuddy(infStateDesc);
    auto* aware = new QGroupBox(u"QRV has been aware of this connection since:"_s, this);
    (new QVBoxLayout(aware))->addWidget(lblAwareSince);
    auto* recognized = new QGroupBox(u"Recognized"_s, this);
    (new QVBoxLayout(recognized))->addWidget(lblRecognizedText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(remote);
    layout->addWidget(local);
    layout->addWidget(status);
    layout->addWidget(descLabel);
    layout->addWidget(infStateDesc, 1);
    layout->addWidget(aware);
    layout->addWidget(recognized);
}

void TfrmConnInfo::fill(const TConnection& c, int index)
{
    // The copy is what recognizeRequested later sends back.
    m_entry = c;
    const ConnectionPageTexts t = ConnectionPage(c, m_settings);
    // index counts from 0 while the title counts from 1; for example, index 0 shows "#1".
    setWindowTitle(u"Connection Info (#"_s + QString::number(index + 1) + u')');
    infIP->setText(t.ip);
    infLocalIP->setText(t.localIP);
    infHostname->setText(t.hostname);
    infLocalHostname->setText(t.localHostname);
    infLPort->setText(t.localPort);
    infRPort->setText(t.remotePort);
    infState->setText(t.state);
    infProto->setText(t.protocol);
    infStateDesc->setPlainText(t.stateDescription);
    infProc->setText(t.process);
    infProc->setProperty("tag", t.processId);
    // Process lookup is offered only when useAdvApi is on.
    btnProcLookup->setEnabled(m_settings.useAdvApi);
    lblAwareSince->setText(t.awareSince);
    lblRecognizedText->setText(t.recognized);
    styleRecognized(lblRecognizedText, t.recognizeLink);
}

void TfrmConnInfo::fillFallback(const TConnection& c, int index)
{
    m_entry = c;
    setWindowTitle(u"Connection Info (#"_s + QString::number(index + 1) + u')');
    infIP->setText(c.RemoteIP);
    infLocalIP->setText(c.LocalIP);
    infHostname->setText(c.RemoteHost);
    // Uses the DNS cache name for the local IP, falling back to the IP itself when nothing is
    // cached.
    const QString localName = DNSCache().CacheValueOf(c.LocalIP);
    infLocalHostname->setText(localName.isEmpty() ? c.LocalIP : localName);
    infLPort->setText(QString::number(c.LocalPort));
    infRPort->setText(QString::number(c.RemotePort));
    infState->setText(c.StateText());
    infStateDesc->setPlainText(c.StateText());
    infProto->setText(c.Protocol());
    infProc->setText(m_settings.useAdvApi ? c.ProcessName : u"Unknown"_s);
    // No process id is available on this path, so the tag is 0 and the lookup button is disabled.
    infProc->setProperty("tag", 0);
    btnProcLookup->setEnabled(false);
    lblAwareSince->setText(u"Age: "_s + ClockText(GetConnectionAge(c)));
    const bool link = c.Recognized == u"???"_s;
    lblRecognizedText->setText(link ? QString::fromUtf16(kClickToRecognize) : c.Recognized);
    styleRecognized(lblRecognizedText, link);
}

void TfrmConnInfo::btnProcLookupClick()
{
    // The tag holds ConnectionPage's processId after fill and 0 after fillFallback.
    emit processInfoRequested(infProc->property("tag").toUInt());
}

bool TfrmConnInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release, and the event is passed on to the base filter, so the labels still
    // receive it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblRecognizedText)
            emit recognizeRequested(m_entry);
        else if (watched == lblAwareSince)
            QApplication::clipboard()->setText(lblAwareSince->text());
    }
    return TForm::eventFilter(watched, event);
}
