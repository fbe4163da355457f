#pragma once

// Real peers for the socket tests, on 127.0.0.1 only, driven by the test's own event loop.
#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include "names/WSocket.h"

using namespace Qt::StringLiterals;

// Peers talk straight to 127.0.0.1: no proxy is looked up (the system's proxy library would start
// threads of its own).
template <typename Socket> Socket& direct(Socket& socket)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    return socket;
}

// Runs the event loop until pred holds or the time is up.
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// A UDP peer on 127.0.0.1 that answers each datagram with what answer() makes of it (nothing when
// it gives an empty array) and keeps what it received.
class UdpPeer final : public QObject {
public:
    std::function<QList<QByteArray>(const QByteArray&)> answer
        = [](const QByteArray& d) { return QList { d }; };
    QList<QByteArray> received;
    QList<quint16> senderPorts;

    UdpPeer()
    {
        direct(m_socket).bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                received.append(d.data());
                senderPorts.append(quint16(d.senderPort()));
                for (const QByteArray& reply : answer(d.data()))
                    m_socket.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    QString portText() const { return QString::number(port()); }
    void sendTo(const QByteArray& data, quint16 port)
    {
        m_socket.writeDatagram(data, QHostAddress::LocalHost, port);
    }

private:
    QUdpSocket m_socket;
};

// A TCP server on 127.0.0.1 keeping every accepted connection and what each sent.
class TcpPeer final : public QObject {
public:
    std::function<void(QTcpSocket*)> onConnection;
    std::function<void(QTcpSocket*, const QByteArray&)> onData;
    QList<QPointer<QTcpSocket>> connections;
    QByteArray received;

    TcpPeer()
    {
        direct(m_server).listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connections.append(s);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray data = s->readAll();
                    received += data;
                    if (onData)
                        onData(s, data);
                });
                if (onConnection)
                    onConnection(s);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }

private:
    QTcpServer m_server;
};

// A port on 127.0.0.1 with nothing listening (bound and released).
inline quint16 closedPort(bool udp)
{
    if (udp) {
        QUdpSocket s;
        direct(s).bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    direct(s).listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The events a socket raised, in order.
struct SocketLog {
    QList<quint16> connected;
    QList<quint16> closed;
    QList<std::pair<TSocketState, TSocketState>> states;
    QStringList errors;
    int dataSent = 0;
    qint64 bytesSent = 0;
    QByteArray data;

    void watch(TCustomWSocket& s, bool readData = true)
    {
        QObject::connect(&s, &TCustomWSocket::OnSessionConnected,
            [this](TCustomWSocket*, quint16 e) { connected.append(e); });
        QObject::connect(
            &s, &TCustomWSocket::OnSessionClosed, [this](TCustomWSocket*, quint16 e) { closed.append(e); });
        QObject::connect(
            &s, &TCustomWSocket::OnChangeState, [this](TCustomWSocket*, TSocketState o, TSocketState n) {
                states.append({ o, n });
            });
        QObject::connect(&s, &TCustomWSocket::OnDataSent, [this](TCustomWSocket*, quint16) { ++dataSent; });
        QObject::connect(&s, &TCustomWSocket::OnSendData, [this](TCustomWSocket*, int n) { bytesSent += n; });
        if (readData) {
            QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [this](TCustomWSocket* sock, quint16) {
                char buf[8192];
                const int n = sock->Receive(buf, sizeof buf);
                if (n > 0)
                    data.append(buf, n);
            });
        }
    }
};
