#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>

class ConnectionTable;
struct EndpointValues;
class HttpGet;
class TfrmMain;

// The release number of this program, which the version file is compared with.
inline constexpr int kThisRelease = 38408;
// The user agent of the update check's request.
inline constexpr char kVersionCheckerAgent[] = "Mozilla/3.0 (compatible; QRV5PRO-VersionChecker)";

// The number a version file starts with: its first five characters (all of it when shorter) as a
// whole number, or nothing when they are not all digits.
std::optional<int> VersionFileNumber(const QByteArray& versionFile);
// Whether a version file announces a newer release than this one.
bool UpdateAnnounced(const QByteArray& versionFile);

// The update check: asks the version file at the endpoints' updateCheckUrl and, when it announces a
// newer release, asks the user whether to open the product homepage. Runs on the GUI thread
// without blocking it; at its end it gives the status bar back the text of the last refresh and
// frees itself (a check still running when the window goes ends with it, silently). Every failure (no answer,
// an HTTP error, a file that does not start with a number) ends it without a word.
class TCheckUp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCheckUp)

public:
    // Starts a check, or does nothing at all (no request, no status text) while no version file is
    // configured. Returns the running check, else nullptr.
    static TCheckUp* start(TfrmMain& window, const ConnectionTable& table, const EndpointValues& endpoints);
    ~TCheckUp() override;

private:
    TCheckUp(TfrmMain& window, const ConnectionTable& table, const EndpointValues& endpoints);
    void answered(bool ok, const QByteArray& body);

    TfrmMain& m_window;
    const ConnectionTable& m_table;
    const EndpointValues& m_endpoints;
    HttpGet* m_get;
};
