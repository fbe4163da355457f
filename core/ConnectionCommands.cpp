#include "core/ConnectionCommands.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"

using namespace Qt::StringLiterals;

bool KillSelectedConnection(
    ConnectionTable& table, const TConnection* selected, const std::function<void()>& refresh)
{
    if (!selected)
        return false;
    const QString address = selected->RemoteIP;
    const TConnKey key = selected->Key; // the entry may be gone after the refresh
    int error = 0;
    const bool ok = table.KillConnection(key, &error);
    if (refresh)
        refresh();
    const QString text = ok ? QString(u"Successfully killed "_s + address)
                            : QString(u"Couldn't kill "_s + address + u": "_s + KillFailureText(error));
    emit table.statusText(text);
    return ok;
}

QString NukeQuestion()
{
    return u"Quorvel will kill every established connection. Are you sure you want to do this?"_s;
}

int NukeConnections(ConnectionTable& table, NukeHost& host)
{
    host.begin();
    // The keys are taken first: a refresh run while events are processed may change the list.
    const TConnectionList& list = table.list();
    const int count = list.Count();
    std::vector<TConnKey> keys;
    keys.reserve(size_t(count));
    for (const auto& entry : list)
        keys.push_back(entry->Key);

    int killed = 0;
    std::vector<int> errors;
    const std::vector<bool> results = table.KillConnections(
        keys,
        [&](int i) {
            emit table.statusText(
                u"Nuking: ["_s + QString::number(i) + u'/' + QString::number(count - 1) + u']');
            host.afterClose();
        },
        &errors);
    for (bool ok : results)
        killed += ok ? 1 : 0;
    // Some rows always refuse (listening ports, time-wait rows); a missing capability is worth
    // saying, as the user can grant it.
    const bool refused
        = std::any_of(errors.begin(), errors.end(), [](int e) { return e == EPERM || e == EACCES; });

    host.end();
    host.refresh();
    QString done
        = u"Nuke complete: Killed "_s + QString::number(killed) + u" out of "_s + QString::number(count);
    if (refused)
        done += u": "_s + KillFailureText(EPERM);
    emit table.statusText(done);
    host.startTimers();
    return killed;
}
