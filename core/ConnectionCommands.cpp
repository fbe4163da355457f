#include "core/ConnectionCommands.h"

#include <vector>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Hooks.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

void run(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

bool KillSelectedConnection(const TConnection* selected, const std::function<void()>& refresh)
{
    if (!selected)
        return false;
    const QString address = selected->RemoteIP;
    const TConnKey key = selected->Key; // the entry may be gone after the refresh
    const bool ok = KillConnection(key);
    run(refresh);
    Hooks::SetStatusText((ok ? u"Successfully killed "_s : u"Couldn't kill "_s) + address);
    return ok;
}

int NukeConnections(const NukeSteps& steps)
{
    const int answer = MsgBox::show(
        u"Quorvel will kill every established connection. Are you sure you want to do this?"_s, u"Confirm"_s,
        MsgBox::kOkCancel | MsgBox::kIconExclamation);
    if (answer != MsgBox::kIdOk)
        return -1;

    run(steps.begin);
    // The keys are taken first: a refresh run while messages are processed may change the list.
    const int count = ConnectionList.Count();
    std::vector<TConnKey> keys;
    keys.reserve(size_t(count));
    for (const auto& entry : ConnectionList)
        keys.push_back(entry->Key);

    int killed = 0;
    const std::vector<bool> results = KillConnections(keys, [&](int i) {
        Hooks::SetStatusText(u"Nuking: ["_s + QString::number(i) + u'/' + QString::number(count - 1) + u']');
        run(steps.processEvents);
    });
    for (bool ok : results)
        killed += ok ? 1 : 0;

    run(steps.end);
    run(steps.refresh);
    Hooks::SetStatusText(u"Nuke complete: Killed "_s + QString::number(killed) + u" out of "_s
                         + QString::number(count));
    run(steps.startTimers);
    return killed;
}
