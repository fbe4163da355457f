// Fuzz target for the readers of the D-Bus replies the program reads: the bus daemon's answers to
// NameHasOwner and ListActivatableNames, and the notification server's to GetCapabilities and
// Notify. The bytes build a message of any kind with any arguments (as a broken or hostile peer may
// send them); each reader takes only a reply of exactly the form it asks for, gives what was sent,
// and refuses every other message.
#include <cstdint>
#include <cstdlib>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include "controls/trayicon/TrayBalloon.h"
#include "platform/dbus/BusNames.h"

namespace {

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool more() const { return p < end; }
    uint8_t byte() { return p < end ? *p++ : 0; }
    quint32 word()
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    QString text()
    {
        const int n = byte() % 48;
        QByteArray bytes;
        for (int i = 0; i < n && more(); ++i)
            bytes.append(char(byte()));
        return QString::fromUtf8(bytes);
    }
};

QVariant argument(Reader& r)
{
    switch (r.byte() % 9) {
    case 0:
        return QVariant(bool(r.byte() & 1));
    case 1:
        return QVariant(uint(r.word()));
    case 2:
        return QVariant(int(r.word()));
    case 3:
        return QVariant(r.text());
    case 4: {
        QStringList list;
        const int n = r.byte() % 8;
        for (int i = 0; i < n; ++i)
            list << (r.byte() % 4 == 0 ? QStringLiteral("body-markup") : r.text());
        return QVariant(list);
    }
    case 5:
        return QVariant(r.text().toUtf8());
    case 6:
        return QVariant(double(r.word()) / 7.0);
    case 7:
        return QVariant::fromValue(QDBusVariant(r.text()));
    default:
        return QVariant(qulonglong(r.word()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r { data, data + size };
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.example.Peer"),
        QStringLiteral("/org/example/Peer"), QStringLiteral("org.example.Peer"), QStringLiteral("Ask"));
    const int kind = r.byte() % 4;
    QList<QVariant> args;
    while (r.more() && args.size() < 6)
        args << argument(r);
    QDBusMessage message;
    switch (kind) {
    case 0:
        message = call.createReply(args);
        break;
    case 1:
        message = call.createErrorReply(QStringLiteral("org.example.Error"), QStringLiteral("refused"));
        message.setArguments(args);
        break;
    case 2:
        message = QDBusMessage::createSignal(QStringLiteral("/org/example/Peer"),
            QStringLiteral("org.example.Peer"), QStringLiteral("Changed"));
        message.setArguments(args);
        break;
    default:
        message = call;
        message.setArguments(args);
        break;
    }
    const bool oneArgumentReply = kind == 0 && args.size() == 1;
    const auto sole = [&](QMetaType type) { return oneArgumentReply && args.first().metaType() == type; };

    // The bus daemon: NameHasOwner gives one Boolean, ListActivatableNames one list of names.
    const std::optional<bool> owner = BusNames::hasOwnerReply(message);
    if (owner.has_value() != sole(QMetaType::fromType<bool>()) || (owner && *owner != args.first().toBool()))
        std::abort();
    const std::optional<QStringList> names = BusNames::namesReply(message);
    if (names.has_value() != sole(QMetaType::fromType<QStringList>())
        || (names && *names != args.first().toStringList()))
        std::abort();

    // The notification server: the capabilities (markup in the body or not) and a balloon's id.
    const std::optional<bool> markup = TTrayBalloon::markupOf(message);
    if (markup.has_value() != sole(QMetaType::fromType<QStringList>())
        || (markup && *markup != args.first().toStringList().contains(QStringLiteral("body-markup"))))
        std::abort();
    const std::optional<uint> id = TTrayBalloon::notificationIdOf(message);
    if (id.has_value() != sole(QMetaType::fromType<uint>()) || (id && *id != args.first().toUInt()))
        std::abort();
    return 0;
}
