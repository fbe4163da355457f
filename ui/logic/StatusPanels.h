#pragma once

#include <array>
#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class SettingsStore;

// The main window's status bar as numbers and texts: which of its eight panels show (registry
// section Panels), how wide each is, where the lights and the server picture sit over them, the
// rates text of the lights tick and the radar's frame steps. Qt Core only: the window applies
// what these compute.
namespace StatusPanels {

enum Panel : int {
    kMain = 0, // the status text, or the hint under the pointer
    kIp = 1, // the local address
    kHostname = 2, // the local host name
    kPing = 3, // "In: n / Out: n"
    kLights = 4, // the send and receive lights lie over it
    kRates = 5, // "Rcv: x KB/s  Xmt: y KB/s"
    kProgress = 6, // pending lookups, connection counts
    kServer = 7, // the status server's picture lies over it
    kCount = 8,
};

// The eight flags, indexed by Panel.
struct Flags {
    std::array<bool, kCount> on { true, true, true, false, true, true, true, true };
    bool operator[](int panel) const { return on[size_t(panel)]; }
    bool& operator[](int panel) { return on[size_t(panel)]; }
    bool operator==(const Flags&) const = default;
};

// The stored names of the flags, in save order (the same as the panel order).
const std::array<QString, kCount>& valueNames();

// Reads section Panels of the settings key through the store; a missing or unreadable value gives
// its default.
Flags LoadPanelSettings(const SettingsStore& store);
// Writes the eight flags in save order through the store, in one write. False when the settings
// file could not be written.
bool SavePanelSettings(SettingsStore& store, const Flags& flags);

// Fixed widths of panels 4 to 7 when shown, and what panel 0 leaves free at the right.
inline constexpr std::array<int, 4> kFixedWidths { 35, 180, 126, 17 };
inline constexpr int kRightReserve = 18;
inline constexpr QPoint kRadarPos { 2, 4 };

struct Layout {
    std::array<int, kCount> widths {};
    bool lightsVisible = false;
    bool serverVisible = false;
    bool lightsTimerOn = false;
    int lightsLeft = 0; // x of the lights panel over panel 4
    int serverLeft = 0; // x of the server picture over panel 7
};

// Lays the panels out for a bar `barWidth` wide. textWidth(panel) gives the pixel width of panel
// 1, 2 or 3's current text. Panel 0 keeps `mainWidth` when its own flag is off. The fixed widths,
// the text margin and the reserve (design pixels, made for an 8-point font at 96 dpi) are
// multiplied by `scale`, the bar font's size over the design font's, so the texts fit.
Layout layout(const Flags& flags, int barWidth, const std::function<int(int panel)>& textWidth, int mainWidth,
    double scale = 1.0);

// The change of a kernel counter since the last reading. A counter that went back (the interface
// was re-created) counts as no change.
quint64 counterDelta(quint64 before, quint64 now);
// One rate in KB/s: (1000 / intervalMs) x delta / 1024, as "###,###,###,##0.00" padded on the
// left with blanks to at least 6 characters.
QString rateText(quint64 delta, int intervalMs);
// Status panel 5: "Rcv: " x " KB/s  " "Xmt: " y " KB/s".
QString ratesPanelText(quint64 receivedDelta, quint64 sentDelta, int intervalMs);

// One radar tick. `random(n)` gives 0..n-1. Returns the frame to show (1..10), or 0 when the
// radar stopped (tag 0, interval 100).
struct Radar {
    int tag = 0;
    int interval = 85;
};
int radarStep(Radar& radar, bool refreshEnded, const std::function<int(int)>& random);

// Where the status-bar customisation window goes for a double-click at `cursor`: its top-left
// 63 pixels left of and 325 above the cursor, kept inside `screen`.
inline constexpr QPoint kCustomiseOffset { 63, 325 };
QPoint customiseWindowPos(QPoint cursor, QSize window, const QRect& screen);

} // namespace StatusPanels
