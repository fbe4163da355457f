#pragma once

// A real HTTP peer on 127.0.0.1 and a free port, in the test's own thread (its event loop runs
// while the test waits): it records each request's head and answers it as scripted.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class HttpPeer final : public QObject {
public:
    enum class Mode {
        Answer, // status and body, then the connection closes
        Silent, // reads the request and never answers
        Endless, // a 200 head without a length, then body bytes for as long as they are read
    };

    HttpPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    Mode mode = Mode::Answer;
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders; // each line ending in "\r\n"
    // Bytes of the endless body sent so far.
    qint64 endlessSent = 0;

    int connections = 0;
    QList<QByteArray> requests; // each request's head, up to the blank line

    // The value of a header of the last request ("" when absent).
    QByteArray header(const QByteArray& name) const
    {
        if (requests.isEmpty())
            return {};
        for (const QByteArray& line : requests.last().split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

private:
    // Answers each request as it completes (a client may send the next one on the same connection).
    void onRead(QTcpSocket* socket)
    {
        QByteArray& buffer = m_heads[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            requests.append(buffer.left(end));
            buffer.remove(0, end + 4);
            answer(socket);
        }
    }

    void answer(QTcpSocket* socket)
    {
        switch (mode) {
        case Mode::Silent:
            return;
        case Mode::Answer:
            socket->write("HTTP/1.1 " + QByteArray::number(status)
                + " Scripted\r\nContent-Type: text/plain\r\n" + extraHeaders
                + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return;
        case Mode::Endless: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            // More whenever the last chunk has gone out, until the client goes away.
            const auto more = [this, socket] {
                if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
                    return;
                const QByteArray chunk(64 * 1024, 'x');
                socket->write(chunk);
                endlessSent += chunk.size();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, this, more);
            more();
            return;
        }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_heads;
};
