#pragma once

#include <stdexcept>

#include <QString>

// The toolkit's error types. They are raised by conversions and file helpers and caught by the
// caller or, at the latest, by the application's event handler (which drops them); none may
// cross a thread or a queued call.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A text that is not a valid number, colour or the like.
class EConvertError final : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened or created.
class EFOpenError final : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError final : public Exception {
public:
    using Exception::Exception;
};

// An operation that the object's state does not allow.
class EInvalidOperation final : public Exception {
public:
    using Exception::Exception;
};

// The system refused a resource the operation needs (a timer, a handle).
class EOutOfResources final : public Exception {
public:
    using Exception::Exception;
};

// The silent abort: ends the current operation; the application's event handler drops it without
// a message.
class EAbort final : public Exception {
public:
    EAbort()
        : Exception(QStringLiteral("Operation aborted"))
    {
    }
};
