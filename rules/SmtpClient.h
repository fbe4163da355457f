#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Where and how a message is sent.
struct SmtpSettings {
    // The server: "host", "host:port", "smtp://host[:port]" or "smtps://host[:port]" (IPv6 in
    // brackets). Port 25 by default; smtps:// (implicit TLS) defaults to 465, and port 465 without
    // a scheme is taken as smtps:// too. smtp:// switches to TLS with STARTTLS when the server offers it.
    QString server;
    // When a user name is set the client authenticates, and only over TLS whose certificate was
    // verified: STARTTLS is then required, and a server that does not offer it, or whose certificate
    // cannot be verified, fails the send before the credentials or anything else are sent.
    // Without a user name TLS is opportunistic, as between mail servers: used when offered, and a
    // certificate that cannot be verified does not stop the delivery (certificateNotVerified says so).
    QString username;
    QString password;
    // Time-outs: connecting, and the whole send (also the wait for any one reply).
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 60000;
    // A file of CA certificates to trust instead of the system's; empty: the system's. The
    // server's certificate and name are always checked against them (see username for what a
    // failed check does).
    QString caFile;
};

// A server text parsed: the URL the client opens and the "host:port" it shows.
struct SmtpServerAddress {
    QByteArray url;
    QString shown;
    bool implicitTls = false;
};
// Parses SmtpSettings::server; nullopt with error set when it is not a server address.
std::optional<SmtpServerAddress> ParseSmtpServer(const QString& text, QString* error);

// One message to send: the envelope (sender and recipients, checked addresses) and the message
// text as BuildMailMessage makes it (CRLF lines; the client dot-stuffs it).
struct SmtpMessage {
    QString from;
    QStringList to;
    QByteArray data;
};

// Sends one message through libcurl's SMTP on a worker thread of its own, so the GUI thread never
// waits on the network. Every result reaches the GUI thread as a signal of this object (through
// framework/GuiThread.h). One send per object.
//
// The server's replies are passed on as they come (status); the commands are not, so the
// credentials of AUTH are never shown. finished(true) only when the server accepted the message
// (250 to the end of the data) and the session was closed with QUIT; any other end (refused
// sender or recipient, a dropped connection, a time-out, TLS or authentication failures) is
// finished(false) with the reason. Without a user name, a server certificate that fails the check
// ends that connection before anything was sent; the send then starts again on a new connection
// that does not check it, after certificateNotVerified.
class SmtpClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmtpClient)

public:
    explicit SmtpClient(QObject* parent = nullptr);
    // Cancels a send under way and waits for its thread: at once, unless the server is being
    // asked to QUIT, which waits at most the send's time-out.
    ~SmtpClient() override;

    // Starts the send; a second call does nothing. A server text or message that cannot be sent
    // ends in finished(false) too (queued, never during this call).
    void send(const SmtpSettings& settings, const SmtpMessage& message);
    // Asks a send under way to stop; it then ends in finished(false).
    void cancel();
    // True from send() until finished is emitted.
    bool busy() const { return m_busy; }

signals:
    // A status text: the server's replies, one line at a time.
    void status(const QString& text);
    // The server greeted: the connection is up.
    void connected();
    // The server's certificate could not be verified (reason: why), and the message goes on over
    // TLS without that check (only when no user name is set).
    void certificateNotVerified(const QString& reason);
    // The send has ended; reason is empty on success.
    void finished(bool ok, const QString& reason);

private:
    struct Worker;
    void finish(bool ok, const QString& reason);

    std::unique_ptr<Worker> m_worker;
    bool m_started = false;
    bool m_busy = false;
};
