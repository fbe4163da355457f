#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Balloons as desktop notifications (org.freedesktop.Notifications over the session bus), so that a
// balloon can really be taken down and its click really reported. Every call is asynchronous: a hung
// notification daemon must never block the GUI thread.
//
// The server's capabilities are asked once; the body is escaped when the server reads markup
// ("body-markup"), and sent as it stands otherwise. When the service does not answer (no bus, no
// daemon, an error reply) unavailable() is emitted for that balloon and the caller falls back.
class TTrayBalloon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrayBalloon)

public:
    // iconKind: 0 none, 1 information, 2 warning, 3 error.
    struct Request {
        QString appName;
        QString title;
        QString text;
        int iconKind = 0;
        int timeoutMs = 0;
    };

    explicit TTrayBalloon(QDBusConnection bus, QObject* parent = nullptr);

    // Shows (or replaces) the balloon. shown() follows when the server has taken it.
    void show(const Request& request);
    // Takes the balloon down, also one whose Notify call is still on its way.
    void hide();
    // The server's id of the balloon on screen, 0 when none.
    uint id() const { return m_id; }
    // Whether the server reads markup in the body (known after the first show).
    bool bodyMarkup() const { return m_caps == Caps::Markup; }

    // Texts as they go to the server: line breaks made "\n", markup escaped when the server reads it.
    static QString bodyText(const QString& text, bool markup);
    static QString iconName(int iconKind);

    // The readers of the server's replies: whether a GetCapabilities reply lets the body hold
    // markup, and the id a Notify reply gives; nullopt for an error or a reply of another form.
    static std::optional<bool> markupOf(const QDBusMessage& reply);
    static std::optional<uint> notificationIdOf(const QDBusMessage& reply);

signals:
    void shown();
    void hidden();
    void timedOut();
    void clicked();
    // The service did not take the balloon: the caller shows it another way.
    void unavailable(const TTrayBalloon::Request& request);

private slots:
    void onClosed(uint id, uint reason);
    void onAction(uint id, const QString& key);

private:
    enum class Caps { Unknown, Asking, Markup, Plain };
    void askCapabilities();
    void sendNotify();
    void sendClose(uint id);

    QDBusConnection m_bus;
    Caps m_caps = Caps::Unknown;
    Request m_pending;
    bool m_hasPending = false;
    bool m_hidePending = false; // hide() came while a Notify call was on its way
    bool m_notifyInFlight = false;
    uint m_id = 0;
};
