#pragma once

#include <functional>

#include <QApplication>

// The program's application object. An exception that escapes an event handler is caught in
// notify() and handed to the exception handler, which by default logs it and drops it; the
// event counts as not handled and the program goes on.
class TApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplication)

public:
    using ExceptionHandler = std::function<void(const QString& message)>;

    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces the exception handler; an empty one restores logging.
    void setExceptionHandler(ExceptionHandler handler) { m_onException = std::move(handler); }

    // Hands a caught exception's message to the exception handler (for code that catches on its
    // own so that a walk can go on, such as the window hook).
    void handleException(const QString& message);

private:
    ExceptionHandler m_onException;
};
