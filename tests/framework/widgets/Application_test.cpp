/*
 * Checks that TApplication's notify() catches whatever an event handler throws, passes its message
 * to the installed exception handler and keeps the event loop running. Thrower runs a given
 * function when it receives a QEvent::User. The test sends such events directly for three
 * exception kinds, then posts one through a running loop.
 */
#include "framework/widgets/Application.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <QTimer>

#include "framework/Exceptions.h"

using namespace Qt::StringLiterals;

namespace {

class Thrower final : public QObject {
public:
    explicit Thrower(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
    // Only User events run the stored function. Every other event, and a User event whose function
    // returns normally, goes on to QObject's own handling.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            m_fn();
        return QObject::event(e);
    }

private:
    std::function<void()> m_fn;
};

struct Case {
    const char* name;
    std::function<void()> thrower;
    QString expected;
};

TEST(TApplication, NotifyDropsWhatEscapesAnEventHandler)
{
    // The static_cast is checked on the next line by qobject_cast, which fails the test if the
    // application object is not a TApplication.
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    ASSERT_NE(qobject_cast<TApplication*>(QCoreApplication::instance()), nullptr);
    QStringList seen;
    app->setExceptionHandler([&](const QString& message) { seen.append(message); });
    const Case cases[] = {
        { "framework", [] { throw EConvertError(u"'x' is not a valid integer value"_s); },
            u"'x' is not a valid integer value"_s },
        { "std", [] { throw std::runtime_error("boom"); }, u"boom"_s },
        { "other", [] { throw 42; }, u"Unknown exception"_s },
    };
    for (const Case& c : cases) {
        seen.clear();
        Thrower target(c.thrower);
        QEvent event(QEvent::User);
        // The exception never reaches this caller: sendEvent returns false, and the message lands
        // in seen through the handler.
        EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event)) << c.name;
        EXPECT_EQ(seen, QStringList { c.expected }) << c.name;
    }

    // A posted event that throws does not end the event loop: the next timer still fires.
    seen.clear();
    Thrower target([] { throw std::runtime_error("posted"); });
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool later = false;
    QTimer::singleShot(0, [&] { later = true; });
    // The 50 ms timer ends exec() so the test cannot hang, and the 0 ms timer must have fired
    // before then.
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(later);
    EXPECT_EQ(seen, QStringList { u"posted"_s });
    // Clears the handler so the lambda that captures the local seen is not called after this test
    // returns.
    app->setExceptionHandler({});
}

} // namespace
