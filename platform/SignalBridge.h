#pragma once

#include <QObject>

class QSocketNotifier;

// Brings SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal that started the program) to the GUI
// thread: the handler only writes the signal number into a pipe; a notifier on the pipe's other
// end emits received() in the event loop, where it is safe to save and shut down.
class SignalBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalBridge)

public:
    // Installs the handlers. One bridge per process.
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();
    QSocketNotifier* m_notifier = nullptr;
};
