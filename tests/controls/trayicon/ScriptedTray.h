/*
 * Stands in for the tray backend. Setters store their arguments in public fields, each balloon is
 * appended to messages, and availability comes from a flag the test sets. press emits activated
 * synchronously, so a test drives clicks without a real tray.
 */
#pragma once

#include <vector>

#include <QIcon>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include "controls/trayicon/TrayBackend.h"

// A tray that records what it is told and reports the clicks a test scripts.
class ScriptedTray final : public TrayBackend {
public:
    bool isTrayAvailable() const override { return available; }
    void setIcon(const QIcon& i) override { icon = i; }
    void setToolTip(const QString& t) override { tip = t; }
    void setVisible(bool v) override { visible = v; }
    bool isVisible() const override { return visible; }
    // Fixed, whatever the visible state.
    QRect geometry() const override { return QRect(10, 10, 22, 22); }
    void showMessage(
        const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs) override
    {
        messages.push_back({ title, text, icon, msecs });
    }
    // Emits the backend's own activated signal, as a real tray does on a click.
    void press(QSystemTrayIcon::ActivationReason r) { emit activated(r); }

    struct Message {
        QString title, text;
        QSystemTrayIcon::MessageIcon icon;
        int msecs;
    };
    bool available = true;
    bool visible = false;
    QIcon icon;
    QString tip;
    std::vector<Message> messages;
};
