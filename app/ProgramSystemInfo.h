#pragma once

// Program's adapter for the info panel's system page. A private part of the program's wiring, made
// and owned by Program (app/Program.cpp).

#include <optional>

#include "app/Program.h"
#include "core/ProgramState.h"
#include "framework/Clock.h"
#include "names/NBLookupThreadUnit.h"
#include "names/NameService.h"
#include "platform/LocalIdentity.h"
#include "platform/SystemFacts.h"
#include "platform/Uptime.h"
#include "stats/SystemInfo.h"
#include "stats/forms/unStats.h"
#include "ui/InfoPanel.h"
#include "ui/MainStatusArea.h"
#include "ui/main/main.h"

// The system page's facts, gathered for each showing (the machine's once).
class Program::SystemInfo final : public SystemInfoSource {
public:
    explicit SystemInfo(Program& program)
        : m_program(program)
    {
    }

    SystemInfoFacts systemInfoFacts() override
    {
        SystemInfoFacts f;
        const StartupFacts& facts = m_program.m_facts;
        f.programUptimeSeconds = (Clock::tickCount() - facts.StartTick()) / 1000;
        f.systemUptimeSeconds = Uptime::systemUptimeMs() / 1000;
        f.userName = LocalIdentity::userName();
        const LocalNetBIOS& netBIOS = *m_program.m_netBIOS;
        if (!netBIOS.running() && !netBIOS.facts().NetBIOSText.isEmpty())
            f.netBIOS = SystemInfoFacts::NetBIOS { netBIOS.facts().Workgroup, netBIOS.facts().MACAddress };
        f.localIP = facts.LocalAddress();
        const QString name = DNSCache().CacheValueOf(facts.LocalAddress());
        f.localHostname = name.isEmpty() ? facts.LocalAddress() : name;
        f.computerName = facts.LocalHostName();
        if (TfrmStats* stats = m_program.m_statusArea->statsWindow()) {
            f.adapter = stats->adapterNameText();
            // Read for this text: the window's own reading holds only what its page shows.
            SetConnectionCounters(f, stats->readConnectionCounters());
        }
        if (!m_machine)
            m_machine = SystemFacts::read();
        f.machine = *m_machine;
        return f;
    }

private:
    Program& m_program;
    std::optional<SystemFacts::Facts> m_machine;
};
