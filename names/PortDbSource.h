#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "names/PortDbFormat.h"

// The text source of the shipped port database (data/ports.src), UTF-8:
//   # comment
//   [80]
//   short=http
//   desc=World Wide Web (HTTP)|second line
//   trojans=**Name%%https://example.org/name**Other%%https://...
//   note="a note"
// Unknown keys, keys outside a block, bad port numbers and ports given twice are errors.
// Plain C++ only: the build-time generator uses it.
namespace PortDb {

struct SourceResult {
    std::vector<Entry> entries;
    std::vector<std::string> errors; // "line N: what"
};

SourceResult parseSource(std::string_view text);

// Adds an entry for every port of a services(5) text ("name port/proto [aliases] [# comment]")
// that entries do not have yet: short name = the service name, description = the comment or the
// name. The first line of a port wins. The IANA-derived list also writes "port/tcp/udp" and port
// ranges ("6000-6063/tcp"); a range gives each of its ports (at most kMaxServiceRange of them).
// Called once per list, the most trusted first: entries already there are never replaced.
inline constexpr uint32_t kMaxServiceRange = 1024;
void addServices(std::vector<Entry>& entries, std::string_view servicesText);

} // namespace PortDb
