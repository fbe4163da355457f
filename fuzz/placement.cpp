// Fuzz target for the stored placement and property texts a form reads back (FormSettings2): the
// first line is a stored position ("NormPos"), the second a show command, the rest a stored
// property text. A position that reads is written back to the same text and read to the same
// numbers; a window of a sane size placed by it always ends on a screen, at its own size; a set or
// a float property read, written and read again gives the same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <QList>
#include <QRect>
#include <QStringList>

#include "toolkit/extended/AppUtils.h"
#include "toolkit/extended/ExPropsCodec.h"

using namespace AppUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    const QString position = lines.value(0);

    // The position: four numbers, each the default when it is not one.
    const std::array<int, 4> defaults { 10, 20, 790, 530 };
    const std::array<int, 4> v = ParsePosition(position, defaults);
    if (ParsePosition(FormatPosition(v[0], v[1], v[2], v[3]), { 0, 0, 0, 0 }) != v)
        std::abort();

    // Placed on two screens, a window of a sane size is never left where nobody can see it.
    const QList<QRect> screens { QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080) };
    const auto sane = [](int c) { return c > -1000000 && c < 1000000; };
    if (sane(v[0]) && sane(v[1]) && sane(v[2]) && sane(v[3]) && v[2] - v[0] > 0 && v[3] - v[1] > 0) {
        const QRect frame(v[0], v[1], v[2] - v[0], v[3] - v[1]);
        const QRect placed = BringOntoScreen(frame, screens);
        if (placed.size() != frame.size()
            || !(placed.intersects(screens[0]) || placed.intersects(screens[1])))
            std::abort();
        if ((frame.intersects(screens[0]) || frame.intersects(screens[1])) && placed != frame)
            std::abort();
    }

    // The show command: any number gives one of the states.
    bool ok = false;
    const int showCmd = lines.value(1).trimmed().toInt(&ok);
    const TRestoredState state = StateOfShowCmd(ok ? showCmd : 0);
    if (state != TRestoredState::Keep && state != TRestoredState::Normal && state != TRestoredState::Minimized
        && state != TRestoredState::Maximized)
        std::abort();

    // Stored property texts.
    const QString property = lines.mid(2).join(u'\n');
    const QStringList names { QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
        QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut") };
    const quint32 set = ExPropsCodec::TextToSet(property, names);
    if (ExPropsCodec::TextToSet(ExPropsCodec::SetToText(set, names), names) != set)
        std::abort();
    if (const auto number = ExPropsCodec::TextToFloat(property); number && std::isfinite(*number)) {
        const auto again
            = ExPropsCodec::TextToFloat(ExPropsCodec::FloatToText(*number, ExPropsCodec::kDoubleDigits));
        if (!again || std::fabs(*again - *number) > std::fabs(*number) * 1e-14)
            std::abort();
    }
    if (const auto e = ExPropsCodec::TextToEnum(property, names); e && (*e < 0 || *e >= names.size()))
        std::abort();
    (void)ExPropsCodec::TextToInteger(property);
    return 0;
}
