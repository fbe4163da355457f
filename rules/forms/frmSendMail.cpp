/*
 * Shows the progress of one e-mail per window, and provides MailSender, which makes and tracks
 * those windows. Send checks the addresses and builds the message, then hands it to the
 * SmtpClient. The client's signals update the labels, and its finished signal goes to
 * sendFinished. sendFinished shows the result, calls the done callback once, emits sendEnded, and
 * may free the window. Closing a window during a send cancels the send and hides the window, and
 * the window is freed only when the send ends. MailSender holds QPointers, so windows that are
 * freed drop out of its list.
 */
#include "rules/forms/frmSendMail.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/StatusLine.h"
#include "framework/Clock.h"
#include "framework/GuiThread.h"
#include "rules/unSendMail.h"

using namespace Qt::StringLiterals;

namespace {

const QString kDelivered = u"Mail delivered successfully!"_s;
const QString kFailed = u"Mailing failed"_s;

QLabel* plainLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // server replies and addresses are outside text
    label->setWordWrap(true);
    return label;
}

QLabel* imageLabel(QWidget* parent, const QString& name, QStyle::StandardPixmap pixmap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(32, 32));
    label->hide();
    return label;
}

} // namespace

TfrmSendMail::TfrmSendMail(StatusLine& status, QWidget* parent)
    : TForm(parent,
        Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_status(status)
{
    setObjectName(u"frmSendMail"_s);
    setWindowTitle(u"Send Email Notification"_s);
    setFreeOnClose(true);
    lblTo = plainLabel(this, u"lblTo"_s);
    lblSubj = plainLabel(this, u"lblSubj"_s);
    lblStatus = plainLabel(this, u"lblStatus"_s);
    lblCertificate = plainLabel(this, u"lblCertificate"_s);
    lblCertificate->hide();
    imgSuccess = imageLabel(this, u"imgSuccess"_s, QStyle::SP_DialogApplyButton);
    imgFail = imageLabel(this, u"imgFail"_s, QStyle::SP_MessageBoxCritical);
    auto* layout = new QGridLayout(this);
    layout->addWidget(lblTo, 0, 1);
    layout->addWidget(lblSubj, 1, 1);
    layout->addWidget(lblStatus, 2, 1);
    // Both images share one cell, and sendFinished shows only one of them.
    layout->addWidget(imgSuccess, 2, 0);
    layout->addWidget(imgFail, 2, 0);
    layout->addWidget(lblCertificate, 3, 1);
    layout->setColumnStretch(1, 1);
    resize(380, 120);

    connect(&m_client, &SmtpClient::status, this, &TfrmSendMail::SetMailStatus);
    connect(&m_client, &SmtpClient::connected, this, [this] { SetMailStatus(u"Connected"_s); });
    connect(&m_client, &SmtpClient::certificateNotVerified, this, [this](const QString& why) {
        lblCertificate->setText(u"The server's certificate was not verified ("_s + why + u")."_s);
        lblCertificate->show();
    });
    connect(&m_client, &SmtpClient::finished, this, &TfrmSendMail::sendFinished);
}

TfrmSendMail::~TfrmSendMail()
{
    // If the window goes before the send has ended, the stored callback still runs once, reporting
    // a failure.
    if (m_done)
        std::exchange(m_done, {})(false, u"the send was cancelled"_s);
}

void TfrmSendMail::Send(const QString& to, const QString& from, const QString& subject, const QString& body,
    const SmtpSettings& settings, MailDone done)
{
    // The callback is stored first, so the early failure path below reaches it.
    m_done = std::move(done);
    lblTo->setText(u"Sending email to "_s + to);
    lblSubj->setText(u"Subject: "_s + subject);
    m_status.showStatus(u"Sending email notification..."_s);
    show();

    // Addresses and header values are checked before anything goes to the server.
    const MailRecipients recipients = ParseRecipients(to);
    MailText text;
    if (recipients.ok())
        text = BuildMailMessage(from, recipients.addresses, subject, body, Clock::now());
    // A recipient error takes precedence; text.error counts only when the recipients parsed.
    const QString fault = recipients.ok() ? text.error : recipients.error;
    if (!fault.isEmpty()) {
        // The failure is posted rather than called, so done never runs inside Send. A bad address
        // in `to` shows "Mailing failed: " plus the parse error after Send returns.
        GuiThread::post(this, [this, fault] { sendFinished(false, fault); });
        return;
    }
    m_client.send(settings, { from, recipients.addresses, text.data });
}

void TfrmSendMail::SetMailStatus(const QString& text)
{
    lblStatus->setText(text);
}

void TfrmSendMail::sendFinished(bool ok, const QString& reason)
{
    if (ok) {
        imgSuccess->show();
        SetMailStatus(kDelivered);
        m_status.showStatus(kDelivered);
        // Only success closes the window, after m_closeDelayMs; a failure leaves it open for the
        // user to read.
        QTimer::singleShot(m_closeDelayMs, this, &TfrmSendMail::close);
    } else {
        imgFail->show();
        // An empty reason gives "Mailing failed"; "timeout" gives "Mailing failed: timeout".
        const QString text = reason.isEmpty() ? kFailed : kFailed + u": "_s + reason;
        SetMailStatus(text);
        m_status.showStatus(text);
    }
    if (m_done)
        std::exchange(m_done, {})(ok, reason);
    emit sendEnded(ok, reason);
    // Set only by closeEvent during a send. The window frees itself here, after the result has
    // been reported.
    if (m_freeWhenEnded)
        deleteLater();
}

void TfrmSendMail::closeEvent(QCloseEvent* event)
{
    if (m_client.busy()) {
        // The send stops; the window goes at once and is freed when the send has ended.
        m_client.cancel();
        m_freeWhenEnded = true;
        hide();
        // Ignoring the event keeps TForm's close, which frees the window, from running while the
        // client is still busy.
        event->ignore();
        return;
    }
    TForm::closeEvent(event);
}

MailSender::MailSender(StatusLine& status, QObject* parent)
    : QObject(parent)
    , m_status(status)
{
}

MailSender::~MailSender()
{
    // Deletes each window still alive; a window already freed gives null, and deleting null does
    // nothing.
    for (const QPointer<TfrmSendMail>& window : std::as_const(m_windows))
        delete window.data();
}

TfrmSendMail* MailSender::SendEmailAlert(const QString& to, const QString& from, const QString& subject,
    const QString& body, const SmtpSettings& settings, MailDone done)
{
    // Drops the pointers of windows that have freed themselves, so the list does not grow with
    // every e-mail.
    m_windows.removeAll(nullptr);
    auto* window = new TfrmSendMail(m_status);
    // The delay is set before Send, because a finished send uses it to close the window.
    window->setCloseDelay(m_closeDelayMs);
    m_windows.append(window);
    window->Send(to, from, subject, body, settings, std::move(done));
    return window;
}

QList<TfrmSendMail*> MailSender::windows() const
{
    QList<TfrmSendMail*> open;
    for (const QPointer<TfrmSendMail>& window : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}
