/*
 * Turns one connection entry into the texts the connection list shows and the texts the Copy
 * commands put on the clipboard. Row cells come from GetConnectionRowTexts, which formats ports by
 * the settings through PortText and ages in the short age form. The copy path, CopyFieldText, uses
 * plain port numbers, a dated timestamp and the clock form of the age.
 */
#include "core/RowTexts.h"

#include <QLocale>

#include "core/ConnectionList.h"
#include "core/NameSource.h"
#include "core/ProcessNames.h"
#include "core/Settings.h"

using namespace Qt::StringLiterals;

QString AgeText(qint64 seconds)
{
    // A negative age prints as zero, so it reads "0 sec".
    if (seconds < 0)
        seconds = 0;
    const qint64 days = seconds / 86400;
    const qint64 hrs = seconds / 3600 % 24;
    const qint64 min = seconds / 60 % 60;
    const qint64 sec = seconds % 60;
    // Each form keeps the smaller units. For 3725 seconds, hrs is 1, min is 2 and sec is 5, so the
    // result is "1 hrs 2 min 5 sec".
    if (seconds < 60)
        return u"%1 sec"_s.arg(sec);
    if (seconds < 3600)
        return u"%1 min %2 sec"_s.arg(min).arg(sec);
    if (seconds < 86400)
        return u"%1 hrs %2 min %3 sec"_s.arg(hrs).arg(min).arg(sec);
    return u"%1 days %2 hrs %3 min %4 sec"_s.arg(days).arg(hrs).arg(min).arg(sec);
}

QString ClockText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 days = seconds / 86400;
    const qint64 hrs = seconds / 3600 % 24;
    const qint64 min = seconds / 60 % 60;
    const qint64 sec = seconds % 60;
    // Below a day every unit is zero-padded, so 3725 gives "01:02:05". From a day on the seconds
    // are dropped, so 90061 gives "1 day 1 hrs 1 min".
    if (days == 0)
        return u"%1:%2:%3"_s.arg(hrs, 2, 10, QChar(u'0'))
            .arg(min, 2, 10, QChar(u'0'))
            .arg(sec, 2, 10, QChar(u'0'));
    return u"%1 %2 %3 hrs %4 min"_s.arg(days).arg(days == 1 ? u"day"_s : u"days"_s).arg(hrs).arg(min);
}

QString ConnectionAgeText(const TConnection& entry)
{
    return AgeText(GetConnectionAge(entry));
}

QString FirstSeenText(const TConnection& entry)
{
    return entry.FirstSeen.time().toString(u"h:mm:ss ap"_s);
}

QString FirstSeenDateTimeText(const TConnection& entry)
{
    return QLocale().toString(entry.FirstSeen.date(), QLocale::ShortFormat) + u' '
        + entry.FirstSeen.time().toString(u"h:mm:ss AP"_s);
}

QString PortText(int port, NameSource& names, const SettingsValues& settings)
{
    if (!settings.useShortNames)
        return QString::number(port);
    // The port database's cache answers from memory: no copy of the name is kept in the row.
    const QString name = names.portShortName(port).left(ConnCap::kPortName);
    if (!settings.NumbersWithShorts)
        return name;
    const QString named = name + u" ("_s;
    // The name and " (" are cut to 27 characters together before the number is added. So "http"
    // with port 80 gives "http (80)", and a longer name loses its tail while the number and ')'
    // always stay.
    return named.left(27) + QString::number(port) + u')';
}

QString LocalPortText(const TConnection& entry, NameSource& names, const SettingsValues& settings)
{
    return PortText(entry.LocalPort, names, settings);
}

QString RemotePortText(const TConnection& entry, NameSource& names, const SettingsValues& settings)
{
    return PortText(entry.RemotePort, names, settings);
}

bool GetConnectionRowTexts(const TConnectionList& list, int row, NameSource& names,
    const SettingsValues& settings, ConnectionRowTexts& out)
{
    // Rows are 0-based here; the caption shows the 1-based number.
    if (row < 0 || row >= list.Count())
        return false;
    const TConnection& c = *list.Items(row);
    out.image = c.RuleIcon;
    out.caption = QString::number(row + 1);
    // The order must match the list's columns that follow the "#" caption column.
    out.subItems = QStringList {
        c.RemoteHost,
        LocalPortText(c, names, settings),
        RemotePortText(c, names, settings),
        c.StateText(),
        FirstSeenText(c),
        c.Recognized,
        c.Protocol(),
        c.LocalHost,
        ConnectionAgeText(c),
        c.ProcessName,
    };
    return true;
}

QString CopyFieldText(const TConnection& entry, CopyField field)
{
    // Ports copy as bare numbers whatever the short-name settings say, unlike the row cells.
    switch (field) {
    case CopyField::LocalPort:
        return QString::number(entry.LocalPort);
    case CopyField::RemotePort:
        return QString::number(entry.RemotePort);
    case CopyField::Status:
        return entry.StateText();
    case CopyField::Timestamp:
        return FirstSeenDateTimeText(entry);
    case CopyField::Recognized:
        return entry.Recognized;
    case CopyField::Protocol:
        return entry.Protocol();
    case CopyField::LocalAddr:
        return entry.LocalHost;
    case CopyField::Age:
        return ClockText(GetConnectionAge(entry));
    case CopyField::Process:
        // The name the row shows: it stays when the process has ended since.
        return entry.ProcessName;
    }
    // Reached only by a value outside the named enumerators, which copies an empty text.
    return {};
}
