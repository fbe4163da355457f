// Fuzz target for the sysctl texts the tuner reads and the names it builds paths from: a value text
// reads only when it is exactly the expected count of decimal integers between blanks or tabs, with
// at most one line end after them, and then it reads back the same from its plain form; a dotted
// name gives no path, or one under the sysctl root made only of safe parts (no "..", no empty part,
// no control character), whatever the text.
#include <array>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QStringList>

#include "platform/Sysctl.h"
#include "tuner/TcpipValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int count = 1; count <= 3; ++count) {
        std::array<qint64, 3> values {};
        if (!TcpipValues::parseIntegers(text, count, values))
            continue;
        QByteArray body = text;
        if (body.endsWith('\n'))
            body.chop(1);
        for (const char c : body) {
            if (!(c == '-' || c == ' ' || c == '\t' || (c >= '0' && c <= '9')))
                std::abort();
        }
        QByteArray plain;
        for (int i = 0; i < count; ++i)
            plain += (i ? " " : "") + QByteArray::number(values[size_t(i)]);
        std::array<qint64, 3> again {};
        if (!TcpipValues::parseIntegers(plain + '\n', count, again) || again != values)
            std::abort();
    }

    const SysctlTree tree(QStringLiteral("/proc/sys"));
    const QString path = tree.pathOf(QString::fromUtf8(text));
    if (!path.isEmpty()) {
        if (!path.startsWith(QStringLiteral("/proc/sys/")))
            std::abort();
        for (const QString& part : path.mid(10).split(u'/')) {
            if (!SysctlTree::isSafePart(part))
                std::abort();
        }
    }
    return 0;
}
