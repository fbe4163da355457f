#pragma once

#include <QString>
#include <QStringList>

#include "core/Connection.h"

class NameSource;
struct SettingsValues;
class TConnectionList;

// The texts the connection list shows and copies for one entry.

// Age form: "%d sec" below a minute, "%d min %d sec" below an hour, "%d hrs %d min %d sec" below a
// day, "%d days %d hrs %d min %d sec" from one day on.
QString AgeText(qint64 seconds);
// Long clock form: "hh:mm:ss" below a day, "%d day %d hrs %d min" below two, then "%d days ...".
QString ClockText(qint64 seconds);
// The age of an entry in the age form.
QString ConnectionAgeText(const TConnection& entry);
// FirstSeen as "h:mm:ss am" / "h:mm:ss pm".
QString FirstSeenText(const TConnection& entry);
// FirstSeen as date and time (the locale's short date, then "h:mm:ss AM").
QString FirstSeenDateTimeText(const TConnection& entry);

// The text of a port cell: the number, the port database's short name (cut to its capacity), or
// "name (number)", by the settings useShortNames and NumbersWithShorts.
QString PortText(int port, NameSource& names, const SettingsValues& settings);
QString LocalPortText(const TConnection& entry, NameSource& names, const SettingsValues& settings);
QString RemotePortText(const TConnection& entry, NameSource& names, const SettingsValues& settings);

// One row of the list view: image, caption ("#": row + 1) and the ten sub-item texts in column order.
struct ConnectionRowTexts {
    int image = -1;
    QString caption;
    QStringList subItems;
};
// The texts of list row `row` of list; false when row is outside the list.
bool GetConnectionRowTexts(const TConnectionList& list, int row, NameSource& names,
    const SettingsValues& settings, ConnectionRowTexts& out);

// The fields the Copy commands put on the clipboard.
enum class CopyField {
    LocalPort,
    RemotePort,
    Status,
    Timestamp,
    Recognized,
    Protocol,
    LocalAddr,
    Age,
    Process,
};
// The text that the Copy command for field copies from entry.
QString CopyFieldText(const TConnection& entry, CopyField field);
