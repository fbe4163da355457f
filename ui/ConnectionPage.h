#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "names/readport.h"

struct SettingsValues;
struct TConnection;

// The texts the connection pages show (the info panel's connection page and the connection
// information window), from one entry of the connection list.
struct ConnectionPageTexts {
    QString hostname; // resolved remote host, else the remote address
    QString ip; // remote address
    QString remotePort;
    QString localHostname; // resolved local host, else the local address
    QString localIP;
    QString localPort;
    QString protocol;
    QString state;
    QString process; // the process name (useAdvApi), else "Unknown"
    quint32 processId = 0; // the field's tag: the process id (0 without useAdvApi)
    QString stateDescription;
    QString awareSince; // first-seen time + "   [Age: " + age + "]"
    QString recognized; // the name, or "Click here to recognize this connection" for "???"
    bool recognizeLink = false; // the recognized label is the "click here" link
    QString ruleStatus; // "(No rules triggered)" or "Rule Tripped: " + index
    bool ruleTripped = false; // the View Alert link and icon show
};
inline constexpr char16_t kClickToRecognize[] = u"Click here to recognize this connection";
// settings: useAdvApi decides whether the owning process is shown.
ConnectionPageTexts ConnectionPage(const TConnection& entry, const SettingsValues& settings);

// The texts of one port of the info panel's port page, from the port database.
struct PortPageTexts {
    QStringList memo; // "Port n", "[short]", the description lines, "", the note; or "Port n not found."
    QString trojanLabel; // "Trojans using Port n:" (empty without trojans)
    QList<TrojanLink> trojans; // names and links, in order
};
PortPageTexts PortPage(qint64 port, const QString& databaseFile);

// The location page's label: remote host, a line break, "(" + address + ")".
QString LocationLabel(const TConnection& entry);
// Whether "Domain Lookup" may run for the host (it holds a letter).
bool HostHasLetter(const QString& host);

// Where a click on a memo line selects from: the location memo after the first ":" and the blanks
// after it; the system memo the first ":" and the character after it. -1 when the line has no ":".
int LocationSelectionStart(const QString& line);
int SystemSelectionStart(const QString& line);
