#pragma once

#include <QString>

// The address given when the system names no DNS server: the C library's resolver uses the local
// host then too, so nothing unexpected is asked.
inline constexpr char16_t kFallbackDNSServer[] = u"127.0.0.1";

// The n-th (from 0) IPv4 DNS server of the system's resolver configuration, in its order; the
// fallback when there are fewer (or the configuration cannot be read).
QString GetDNSServer(int n);
// The same from the resolver configuration file resolvConf (resolv.conf(5)).
QString GetDNSServer(int n, const QString& resolvConf);
