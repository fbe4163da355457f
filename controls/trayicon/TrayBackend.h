#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

// What the tray icon needs from the desktop's notification area. The real one speaks through
// QSystemTrayIcon (XEmbed or StatusNotifierItem); tests script one to drive clicks without a tray.
class TrayBackend : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayBackend)

public:
    using QObject::QObject;
    ~TrayBackend() override = default;

    virtual bool isTrayAvailable() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& tip) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Where the icon sits on the screen; empty when unknown.
    virtual QRect geometry() const = 0;
    // The toolkit's own balloon, used when no notification service answers.
    virtual void showMessage(
        const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs)
        = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void messageClicked();
};

// The backend on the desktop's real tray.
class QtTrayBackend final : public TrayBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtTrayBackend)

public:
    explicit QtTrayBackend(QObject* parent = nullptr);

    bool isTrayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    void setToolTip(const QString& tip) override { m_icon.setToolTip(tip); }
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    bool isVisible() const override { return m_icon.isVisible(); }
    QRect geometry() const override { return m_icon.geometry(); }
    void showMessage(
        const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs) override
    {
        m_icon.showMessage(title, text, icon, msecs);
    }

private:
    QSystemTrayIcon m_icon;
};
