#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

// Whether the desktop services the program uses are there: the session bus, a notification
// server, a system tray, a window manager and logind. The program works without each of them, but
// the user hears of each one missing, once per run.
class DesktopCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopCheck)

public:
    // What is asked of the desktop; the program's own asks the real one, tests script theirs.
    class Probe {
    public:
        virtual ~Probe() = default;
        virtual bool sessionBus() = 0;
        // done(answers) on context's thread, maybe later; not at all when context is gone.
        virtual void notificationServer(QObject* context, std::function<void(bool)> done) = 0;
        virtual bool systemTray() = 0;
        // nullopt where there are no windows to manage (not on X11).
        virtual std::optional<bool> windowManager() = 0;
        virtual void logind(QObject* context, std::function<void(bool)> done) = 0;
    };
    // The real desktop: the session and system buses, the toolkit's tray, the X display.
    static std::unique_ptr<Probe> desktopProbe();

    // The texts said for what is missing.
    static const QString kNoSessionBus;
    static const QString kNoNotifications;
    static const QString kNoTray;
    static const QString kNoWindowManager;
    static const QString kNoLogind;

    // report gets one text for each service found missing.
    DesktopCheck(
        std::unique_ptr<Probe> probe, std::function<void(const QString&)> report, QObject* parent = nullptr);
    ~DesktopCheck() override;

    // Asks the desktop once; a later call does nothing. What answers at once is reported before it
    // returns, the bus services when they answer.
    void run();

private:
    std::unique_ptr<Probe> m_probe;
    std::function<void(const QString&)> m_report;
    bool m_ran = false;
};
