#include "framework/widgets/Application.h"

#include <exception>

#include "framework/Exceptions.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        // The silent abort: the operation ends, nothing is reported.
    } catch (const Exception& e) {
        handleException(e.message());
    } catch (const std::exception& e) {
        handleException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleException(QStringLiteral("Unknown exception"));
    }
    return false;
}

void TApplication::handleException(const QString& message)
{
    if (m_onException) {
        // The handler itself must not throw back into the event loop.
        try {
            m_onException(message);
        } catch (...) {
        }
        return;
    }
    qWarning("Exception dropped in an event handler: %s", qUtf8Printable(message));
}
