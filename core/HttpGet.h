#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One HTTP GET, asynchronous on the thread that makes it (which needs an event loop). Only http
// and https addresses are asked, TLS certificates are verified, at most five redirects are
// followed (never from https to http, never to another scheme), the whole request ends after the
// time-out, and at most maxBytes of the body are read: the rest is not waited for.
class HttpGet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpGet)

public:
    struct Request {
        QString url;
        QByteArray userAgent; // empty: Qt's default
        QByteArray accept; // empty: no Accept header
        qint64 maxBytes = 1024;
        int timeoutMs = 10000;
    };

    explicit HttpGet(QObject* parent = nullptr);
    ~HttpGet() override;

    // Starts the request; finished() comes once, later (also for an address that is refused).
    // A second call while one runs is ignored.
    void start(const Request& request);
    bool running() const { return m_reply != nullptr; }

    // Whether a request may go to the address: an http or https URL with a host.
    static bool allowedUrl(const QUrl& url);

signals:
    // ok: a 2xx answer whose body (the first maxBytes of it) is `body`. Otherwise ok is false,
    // `body` empty and `error` says why.
    void finished(bool ok, const QByteArray& body, const QString& error);

private:
    void get(const QUrl& url);
    void redirect(const QUrl& from, const QUrl& to);
    void readBody();
    void end(bool ok, const QString& error);

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline;
    Request m_request;
    QByteArray m_body;
    qint64 m_maxBytes = 0;
    int m_redirects = 0;
};
