#pragma once

// A real SMTP peer for the e-mail tests: tests/fixtures/smtp_peer.py (Debian's python3-aiosmtpd)
// on 127.0.0.1 and a free port, started by the test and stopped by its process id at the end.
// The messages it accepted are read back from the folder it writes them to.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include "tests/support/TestPaths.h"

class SmtpPeer final {
public:
    // One message as the peer received it: envelope, the data after DATA with the dot-stuffing
    // undone, whether TLS was on, who logged in.
    struct Message {
        QString from;
        QStringList to;
        QByteArray data;
        bool tls = false;
        QString login;
        // The header value of name ("" when absent).
        QString header(const QString& name) const
        {
            for (const QByteArray& line : data.split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.isEmpty())
                    break;
                if (trimmed.toLower().startsWith(QByteArray(name.toLower().toLatin1() + ':')))
                    return QString::fromLatin1(trimmed.mid(name.size() + 1).trimmed());
            }
            return {};
        }
        // The body's lines (after the blank line that ends the headers), CRLF taken off.
        QStringList bodyLines() const
        {
            const qsizetype start = data.indexOf("\r\n\r\n");
            QStringList lines = QString::fromUtf8(data.mid(start + 4)).split(QStringLiteral("\r\n"));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            return lines;
        }
    };

    // Starts the peer with the script's arguments (see its help: --mode, --refuse, --tls, --auth,
    // --auth-in-clear, --drop-at-end); port() is 0 when it did not come up.
    explicit SmtpPeer(const QStringList& arguments = {})
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList { TestFixturesDir() + QStringLiteral("/smtp_peer.py"),
                                   QStringLiteral("--dir"), m_dir.path() }
            + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        if (out.startsWith("PORT "))
            m_port = out.mid(5).trimmed().toUShort();
    }
    ~SmtpPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as the settings give a server.
    QString server() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    QString folder() const { return m_dir.path(); }
    // What the peer wrote to its standard error (a failed start says why).
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // The messages accepted so far, in order.
    QList<Message> messages() const
    {
        QList<Message> list;
        for (int n = 1;; ++n) {
            QFile file(m_dir.filePath(QStringLiteral("msg-%1.json").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                break;
            const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
            Message m;
            m.from = o.value(QStringLiteral("from")).toString();
            for (const QJsonValue& to : o.value(QStringLiteral("to")).toArray())
                m.to.append(to.toString());
            m.data = o.value(QStringLiteral("data")).toString().toLatin1();
            m.tls = o.value(QStringLiteral("tls")).toBool();
            m.login = o.value(QStringLiteral("login")).toString();
            list.append(m);
        }
        return list;
    }
    // The AUTH attempts the peer saw, one line each ("PLAIN tls=True ok=True").
    QStringList authAttempts() const
    {
        QFile file(m_dir.filePath(QStringLiteral("auth.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // A self-signed certificate for 127.0.0.1 and its key, made with the openssl command; false
    // when it could not be made.
    static bool makeCertificate(const QString& certFile, const QString& keyFile)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"),
                certFile, QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=IP:127.0.0.1") });
        return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// Runs the event loop until done() holds or timeoutMs pass; returns done(). Objects freed with
// deleteLater() meanwhile are deleted.
template <class Predicate> bool WaitUntil(Predicate done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        // Sleeps in the event loop until something happens, at most 10 ms.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        // Windows freed with deleteLater() outside any event loop go too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}
