/*
 * Turns the text source of the port database, and services(5) lists, into Entry records for
 * build(). parseSource walks the lines once, keeping a pointer to the entry of the open [port]
 * block and collecting every error instead of stopping at the first. addServices then appends
 * entries for ports not yet present. Neither sorts: entries stay in input order.
 */
#include "names/PortDbSource.h"

#include <charconv>
#include <set>

namespace PortDb {

namespace {

    // Strips spaces, tabs and CRs at both ends; dropping the CR is what makes CR LF lines work,
    // since forEachLine splits on LF only.
    std::string_view trim(std::string_view s)
    {
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1);
        return s;
    }

    // Accepts only a whole decimal number below 65536: from_chars must consume every character
    // without overflow. "80" gives 80; "80x", "", "-1" and "70000" are refused.
    bool parsePort(std::string_view s, uint32_t& port)
    {
        const auto res = std::from_chars(s.data(), s.data() + s.size(), port);
        return res.ec == std::errc() && res.ptr == s.data() + s.size() && port < kPortCount;
    }

    // Splits text into lines (LF or CR LF).
    template <class F> void forEachLine(std::string_view text, F f)
    {
        // Lines are numbered from 1 and empty lines are still passed on, so numbers match the
        // file; a final LF adds no empty last line because the loop stops once the text is used
        // up.
        size_t lineNo = 0;
        while (!text.empty()) {
            const size_t nl = text.find('\n');
            const std::string_view line = nl == std::string_view::npos ? text : text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            f(++lineNo, line);
        }
    }

} // namespace

SourceResult parseSource(std::string_view text)
{
    SourceResult r;
    std::set<uint32_t> seen;
    Entry* current = nullptr;
    forEachLine(text, [&](size_t lineNo, std::string_view raw) {
        const std::string_view line = trim(raw);
        const auto error = [&](const std::string& what) {
            r.errors.push_back("line " + std::to_string(lineNo) + ": " + what);
        };
        if (line.empty() || line.front() == '#')
            return;
        if (line.front() == '[') {
            // Cleared before any check so that, after a bad or repeated header, the keys that
            // follow are reported as outside a block instead of landing in the previous entry.
            current = nullptr;
            uint32_t port = 0;
            // The || stops before substr when the line is just "[" (back() is then '['), so size()
            // - 2 never wraps; "[]" reaches parsePort with an empty text and is refused.
            if (line.back() != ']' || !parsePort(line.substr(1, line.size() - 2), port))
                return error("bad port header");
            if (!seen.insert(port).second)
                return error("port " + std::to_string(port) + " given twice");
            // Taken after push_back, so even when the vector reallocates, current points at the
            // block just opened.
            r.entries.push_back(Entry { port, {} });
            current = &r.entries.back();
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return error("expected key=value");
        if (!current)
            return error("value outside a port block");
        const std::string_view key = trim(line.substr(0, eq));
        const std::string value(trim(line.substr(eq + 1)));
        // build() throws on a NUL inside a string, so it is reported here with its line number
        // instead.
        if (value.find('\0') != std::string::npos)
            return error("NUL in value");
        int index = -1;
        if (key == "short")
            index = kShortName;
        else if (key == "desc")
            index = kDescription;
        else if (key == "trojans")
            index = kTrojans;
        else if (key == "note")
            index = kNote;
        // Keys for the unused strings are refused; a key given twice in one block keeps its last
        // value.
        if (index < 0)
            return error("unknown key " + std::string(key));
        current->strings[static_cast<size_t>(index)] = value;
    });
    return r;
}

void addServices(std::vector<Entry>& entries, std::string_view servicesText)
{
    // Seeded with the ports already present and filled as ports are added, so neither an earlier
    // list nor an earlier line of this one is replaced.
    std::set<uint32_t> have;
    for (const Entry& e : entries)
        have.insert(e.port);
    forEachLine(servicesText, [&](size_t, std::string_view raw) {
        std::string_view line = trim(raw);
        std::string_view comment;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            // Everything after the first '#' becomes the description; a line that is only a
            // comment ends up empty and is skipped below.
            comment = trim(line.substr(hash + 1));
            line = trim(line.substr(0, hash));
        }
        const size_t sp = line.find_first_of(" \t");
        if (line.empty() || sp == std::string_view::npos)
            return;
        const std::string_view name = line.substr(0, sp);
        std::string_view rest = trim(line.substr(sp));
        // Only the second field counts, and only up to its first slash, so "80/tcp" gives "80" and
        // "53/tcp/udp" gives "53"; aliases are ignored.
        rest = rest.substr(0, rest.find_first_of(" \t"));
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return;
        // One port, or a range "first-last" (the IANA list has a few, such as x11 6000-6063).
        const std::string_view ports = rest.substr(0, slash);
        // "6000-6063" gives first 6000 and last 6063, 64 ports; last < first is refused before the
        // subtraction could wrap, and a span of 1024 or more is refused.
        const size_t dash = ports.find('-');
        uint32_t first = 0;
        uint32_t last = 0;
        if (dash == std::string_view::npos) {
            if (!parsePort(ports, first))
                return;
            last = first;
        } else if (!parsePort(ports.substr(0, dash), first) || !parsePort(ports.substr(dash + 1), last)
            || last < first || last - first >= kMaxServiceRange) {
            return;
        }
        // last is below 65536, so port <= last cannot run on through a uint32 wrap.
        for (uint32_t port = first; port <= last; ++port) {
            if (!have.insert(port).second)
                continue;
            Entry e { port, {} };
            e.strings[kShortName] = std::string(name);
            e.strings[kDescription] = std::string(comment.empty() ? name : comment);
            entries.push_back(std::move(e));
        }
    });
}

} // namespace PortDb
