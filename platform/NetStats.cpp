#include "platform/NetStats.h"

// Implementation notes: the parsers of the kernel's counter files. Each walks the text once with a
// pointer, splits at blanks and line ends only, and never trusts a position: a value belongs to the
// name at the same place in its heading line.

namespace NetStats {

namespace {

    bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r';
    }

    // Cuts the next line (without its '\n') off the front of `rest`.
    std::string_view nextLine(std::string_view& rest)
    {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return line;
    }

    // Cuts the next blank-separated token off the front of `rest`; empty at the end.
    std::string_view nextToken(std::string_view& rest)
    {
        size_t i = 0;
        while (i < rest.size() && isBlank(rest[i]))
            ++i;
        size_t j = i;
        while (j < rest.size() && !isBlank(rest[j]))
            ++j;
        const std::string_view token = rest.substr(i, j - i);
        rest = rest.substr(j);
        return token;
    }

    std::string_view trim(std::string_view text)
    {
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // "Section: rest": the section name and what follows the colon. False when there is no colon.
    bool splitSection(std::string_view line, std::string_view& section, std::string_view& rest)
    {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        section = trim(line.substr(0, colon));
        rest = line.substr(colon + 1);
        return !section.empty();
    }

    std::optional<quint64> parseUnsigned(std::string_view token)
    {
        const auto counter = parseCounter(token);
        if (!counter || counter->negative)
            return std::nullopt;
        return counter->magnitude;
    }

} // namespace

std::optional<Counter> parseCounter(std::string_view token)
{
    Counter counter;
    if (!token.empty() && token.front() == '-') {
        counter.negative = true;
        token.remove_prefix(1);
    }
    if (token.empty())
        return std::nullopt;
    quint64 value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = quint64(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    counter.magnitude = value;
    if (value == 0)
        counter.negative = false;
    return counter;
}

void ProtoTable::clear()
{
    m_texts.clear();
    m_sections.clear();
    m_fields.clear();
}

void ProtoTable::parse(std::string text)
{
    m_texts.push_back(std::move(text));
    parseText(m_texts.back());
}

void ProtoTable::parseText(std::string_view text)
{
    // /proc/net/snmp and /proc/net/netstat (net/ipv4/proc.c): for each protocol a heading line
    // "Ip: Forwarding DefaultTTL ..." and then a value line "Ip: 1 64 ...".
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view section;
        std::string_view names;
        if (!splitSection(nextLine(rest), section, names))
            continue;
        std::string_view valueSection;
        std::string_view values;
        std::string_view peek = rest;
        // A heading without its values: the next line is read as a heading again. A value line is
        // told from a heading of the same section by its first value being a number.
        if (!splitSection(nextLine(peek), valueSection, values) || valueSection != section)
            continue;
        if (std::string_view first = values; !parseCounter(nextToken(first)))
            continue;
        rest = peek;
        Section entry { section, m_fields.size(), 0 };
        for (;;) {
            const std::string_view name = nextToken(names);
            const std::string_view token = nextToken(values);
            if (name.empty() || token.empty())
                break;
            if (const auto counter = parseCounter(token))
                m_fields.push_back({ name, *counter });
        }
        entry.count = m_fields.size() - entry.first;
        m_sections.push_back(entry);
    }
}

std::optional<Counter> ProtoTable::value(std::string_view section, std::string_view field) const
{
    for (const Section& s : m_sections) {
        if (s.name != section)
            continue;
        for (size_t i = s.first; i < s.first + s.count; ++i)
            if (m_fields[i].name == field)
                return m_fields[i].value;
    }
    return std::nullopt;
}

bool parseDev(std::string_view text, std::vector<InterfaceCounters>& out)
{
    // /proc/net/dev (net/core/net-procfs.c):
    //   Inter-|   Receive                            |  Transmit
    //    face |bytes    packets errs drop ... multicast|bytes    packets errs drop ...
    //      lo: 107807    1933    0    0 ...
    out.clear();
    std::string_view rest = text;
    nextLine(rest);
    const std::string_view heading = nextLine(rest);
    const size_t bar1 = heading.find('|');
    const size_t bar2 = bar1 == std::string_view::npos ? bar1 : heading.find('|', bar1 + 1);
    if (bar2 == std::string_view::npos)
        return false;

    // Which member each column fills, receive columns first.
    using Slot = std::optional<quint64> InterfaceCounters::*;
    std::vector<Slot> columns;
    auto addColumns = [&columns](std::string_view names, bool receive) {
        for (std::string_view name = nextToken(names); !name.empty(); name = nextToken(names)) {
            Slot slot = nullptr;
            if (name == "bytes")
                slot = receive ? &InterfaceCounters::rxBytes : &InterfaceCounters::txBytes;
            else if (name == "packets")
                slot = receive ? &InterfaceCounters::rxPackets : &InterfaceCounters::txPackets;
            else if (name == "errs")
                slot = receive ? &InterfaceCounters::rxErrors : &InterfaceCounters::txErrors;
            else if (name == "drop")
                slot = receive ? &InterfaceCounters::rxDrops : &InterfaceCounters::txDrops;
            else if (name == "multicast" && receive)
                slot = &InterfaceCounters::rxMulticast;
            columns.push_back(slot);
        }
    };
    addColumns(heading.substr(bar1 + 1, bar2 - bar1 - 1), true);
    addColumns(heading.substr(bar2 + 1), false);

    while (!rest.empty()) {
        const std::string_view line = nextLine(rest);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, colon));
        if (name.empty())
            continue;
        InterfaceCounters row;
        row.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
        std::string_view values = line.substr(colon + 1);
        for (const Slot slot : columns) {
            const std::string_view token = nextToken(values);
            if (token.empty())
                break;
            if (slot)
                row.*slot = parseUnsigned(token);
        }
        out.push_back(std::move(row));
    }
    return true;
}

SocketCounts parseSockstat(std::string_view text)
{
    // /proc/net/sockstat (net/ipv4/proc.c): "TCP: inuse 5 orphan 0 tw 2 alloc 7 mem 1", name-value pairs.
    SocketCounts counts;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view section;
        std::string_view pairs;
        if (!splitSection(nextLine(rest), section, pairs))
            continue;
        const bool tcp = section == "TCP";
        const bool udp = section == "UDP";
        if (!tcp && !udp)
            continue;
        for (std::string_view key = nextToken(pairs); !key.empty(); key = nextToken(pairs)) {
            const auto value = parseUnsigned(nextToken(pairs));
            if (tcp && key == "inuse")
                counts.tcpInUse = value;
            else if (tcp && key == "tw")
                counts.tcpTimeWait = value;
            else if (udp && key == "inuse")
                counts.udpInUse = value;
        }
    }
    return counts;
}

int countRoutes(std::string_view text)
{
    // /proc/net/route (net/ipv4/fib_trie.c): a heading, then one route a line starting with its interface.
    std::string_view rest = text;
    nextLine(rest);
    int count = 0;
    while (!rest.empty()) {
        std::string_view line = nextLine(rest);
        if (!nextToken(line).empty() && !nextToken(line).empty())
            ++count;
    }
    return count;
}

} // namespace NetStats
