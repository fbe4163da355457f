/*
 * Computes the status bar's settings, widths and texts without touching any widget. The flags are
 * loaded and saved under section Panels, using the names from valueNames(), whose order matches
 * the Panel enum. layout() turns the flags and the measured texts into panel widths and the x
 * offsets of the lights and the server picture. The rate helpers format counter deltas, radarStep
 * advances the radar's state, and customiseWindowPos places a window on the screen.
 */
#include "ui/logic/StatusPanels.h"

#include <algorithm>
#include <cmath>

#include "core/Settings.h"
#include "stats/StatsPages.h"

using namespace Qt::StringLiterals;

namespace StatusPanels {

namespace {

    const QString kSection = u"Panels"_s;

} // namespace

const std::array<QString, kCount>& valueNames()
{
    static const std::array<QString, kCount> names { u"main"_s, u"ip"_s, u"hostname"_s, u"ping"_s,
        u"lights"_s, u"rates"_s, u"progress"_s, u"server"_s };
    return names;
}

Flags LoadPanelSettings(const SettingsStore& store)
{
    // A default-constructed Flags supplies each flag's fallback when the stored value is missing.
    const Flags defaults;
    Flags flags;
    for (int i = 0; i < kCount; ++i)
        flags[i] = store.flag(kSection, valueNames()[size_t(i)], defaults[i]);
    return flags;
}

bool SavePanelSettings(SettingsStore& store, const Flags& flags)
{
    QList<std::pair<QString, bool>> values; // eight values, one write of the file
    for (int i = 0; i < kCount; ++i)
        values.append({ valueNames()[size_t(i)], flags[i] });
    return store.setFlags(kSection, values);
}

Layout layout(const Flags& flags, int barWidth, const std::function<int(int panel)>& textWidth, int mainWidth,
    double scale)
{
    // A scale below 1 counts as 1, so panels never shrink below their design sizes. With scale
    // 1.25 the margin of 10 becomes 13, since 12.5 is rounded away from zero.
    const auto scaled = [scale](int design) { return int(std::lround(design * std::max(scale, 1.0))); };
    Layout out;
    for (int panel = kIp; panel <= kPing; ++panel)
        out.widths[size_t(panel)] = flags[panel] ? textWidth(panel) + scaled(10) : 0;
    for (int panel = kLights; panel <= kServer; ++panel)
        out.widths[size_t(panel)] = flags[panel] ? scaled(kFixedWidths[size_t(panel - kLights)]) : 0;
    if (flags[kMain]) {
        int others = 0;
        for (int panel = kIp; panel < kCount; ++panel)
            others += out.widths[size_t(panel)];
        // A bar narrower than the other panels leaves the text panel empty, never negative.
        out.widths[kMain] = std::max(0, barWidth - others - scaled(kRightReserve));
    } else {
        out.widths[kMain] = mainWidth;
    }
    out.lightsVisible = flags[kLights];
    out.serverVisible = flags[kServer];
    out.lightsTimerOn = flags[kLights];
    // lightsLeft sums panels 0 to 3 and serverLeft sums panels 0 to 6, each plus 4 pixels that are
    // not scaled.
    for (int panel = kMain; panel <= kPing; ++panel)
        out.lightsLeft += out.widths[size_t(panel)];
    out.lightsLeft += 4;
    for (int panel = kMain; panel <= kProgress; ++panel)
        out.serverLeft += out.widths[size_t(panel)];
    out.serverLeft += 4;
    return out;
}

quint64 counterDelta(quint64 before, quint64 now)
{
    return now >= before ? now - before : 0;
}

QString rateText(quint64 delta, int intervalMs)
{
    if (intervalMs <= 0)
        intervalMs = 1;
    // For example, 2048 bytes over 500 ms is 2 x 2048 / 1024 = 4.00 KB/s, shown as "  4.00".
    const double rate = (1000.0 / intervalMs) * double(delta) / 1024.0;
    // Hundredths, rounded; kept inside 64 bits for any counter step.
    const auto hundredths = quint64(std::min(std::round(rate * 100.0), 1.8e19));
    QString text = StatsPages::FormatCount(hundredths / 100) + u'.'
        + QString::number(hundredths % 100).rightJustified(2, u'0');
    return text.rightJustified(6, u' ');
}

QString ratesPanelText(quint64 receivedDelta, quint64 sentDelta, int intervalMs)
{
    return u"Rcv: "_s + rateText(receivedDelta, intervalMs) + u" KB/s  "_s + u"Xmt: "_s
        + rateText(sentDelta, intervalMs) + u" KB/s"_s;
}

int radarStep(Radar& radar, bool refreshEnded, const std::function<int(int)>& random)
{
    // Odd ticks lengthen the interval by random(80) and even ticks shorten it, so the pace
    // wanders.
    ++radar.tag;
    if (radar.tag % 2 == 1)
        radar.interval += random(80);
    else
        radar.interval -= random(80);
    if (radar.interval == 0)
        radar.interval = 150;
    // After frame 10 the radar stops if the refresh ended; otherwise it wraps back to frame 1.
    if (radar.tag >= 11) {
        if (refreshEnded) {
            radar.tag = 0;
            radar.interval = 100;
            return 0;
        }
        radar.tag = 1;
    }
    // Too slow, or below zero (a timer takes no negative interval): back to a brisk turn.
    if (radar.interval > 1000 || radar.interval < 0)
        radar.interval = 100;
    return radar.tag;
}

QPoint customiseWindowPos(QPoint cursor, QSize window, const QRect& screen)
{
    QPoint pos = cursor - kCustomiseOffset;
    // An empty screen rectangle leaves the offset position unclamped.
    if (screen.isEmpty())
        return pos;
    pos.setX(
        std::clamp(pos.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - window.width())));
    pos.setY(
        std::clamp(pos.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - window.height())));
    return pos;
}

} // namespace StatusPanels
