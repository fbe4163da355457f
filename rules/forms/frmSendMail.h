#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>

#include "framework/widgets/Form.h"
#include "rules/RuleActions.h"
#include "rules/SmtpClient.h"

class QLabel;
class StatusLine;

// The progress window of one e-mail ("Send Email Notification"): who it goes to, its subject and
// the status of the send: the server's replies as they come, "Connected", then "Mail delivered
// successfully!" (and the window closes itself a moment later) or "Mailing failed: " with the
// reason (and it stays open until the user closes it). When the message went over TLS whose
// server certificate could not be verified, lblCertificate says so. The send runs on SmtpClient's
// thread. Freed when closed; closing it during a send cancels the send.
class TfrmSendMail final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSendMail)

public:
    // status: the main window's status bar (must outlive the window).
    explicit TfrmSendMail(StatusLine& status, QWidget* parent = nullptr);
    // A send still waiting for its end counts as failed (done(false, ...)).
    ~TfrmSendMail() override;

    // Shows the window and starts the send of one message. done (may be empty) is called once
    // on the GUI thread when the send has ended, never during this call.
    void Send(const QString& to, const QString& from, const QString& subject, const QString& body,
        const SmtpSettings& settings, MailDone done);
    // Milliseconds between success and the window closing itself (1500).
    void setCloseDelay(int ms) { m_closeDelayMs = ms; }
    // The status text shown (SetMailStatus writes it).
    void SetMailStatus(const QString& text);
    bool sending() const { return m_client.busy(); }

    QLabel* lblTo = nullptr;
    QLabel* lblSubj = nullptr;
    QLabel* lblStatus = nullptr;
    // "The server's certificate was not verified (" + why + ")."; hidden otherwise.
    QLabel* lblCertificate = nullptr;
    QLabel* imgSuccess = nullptr;
    QLabel* imgFail = nullptr;

signals:
    // The send has ended (after the window and the status bar show the result).
    void sendEnded(bool ok, const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sendFinished(bool ok, const QString& reason);

    StatusLine& m_status;
    SmtpClient m_client;
    MailDone m_done;
    int m_closeDelayMs = 1500;
    bool m_freeWhenEnded = false;
};

// Sends the program's e-mails, one progress window each (SendEmailAlert); several may be under
// way at once. Owns its windows: the ones still open are closed, and their sends cancelled, when
// it goes.
class MailSender final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailSender)

public:
    // status: the main window's status bar (must outlive this object).
    explicit MailSender(StatusLine& status, QObject* parent = nullptr);
    ~MailSender() override;

    // Sends one e-mail to the recipients of `to` (split on ";" and ","), from `from`, in a new
    // window shown centred on the screen. done as TfrmSendMail::Send.
    TfrmSendMail* SendEmailAlert(const QString& to, const QString& from, const QString& subject,
        const QString& body, const SmtpSettings& settings, MailDone done = {});
    // The windows still open or sending.
    QList<TfrmSendMail*> windows() const;
    // The close delay of the windows made from now on (tests shorten it).
    void setCloseDelay(int ms) { m_closeDelayMs = ms; }

private:
    StatusLine& m_status;
    QList<QPointer<TfrmSendMail>> m_windows;
    int m_closeDelayMs = 1500;
};
