/*
 * Returns the n-th name server from the system's resolver configuration or from a given
 * resolv.conf file. It gives the local-host fallback when n is negative or past the list's end.
 */
#include "names/DNSServer.h"

#include <QStringList>

#include "platform/Resolver.h"

namespace {

QString nthOrFallback(const QStringList& servers, int n)
{
    return n >= 0 && n < servers.size() ? servers[n] : QString::fromUtf16(kFallbackDNSServer);
}

} // namespace

QString GetDNSServer(int n)
{
    return nthOrFallback(Resolver::systemNameServers(), n);
}

QString GetDNSServer(int n, const QString& resolvConf)
{
    return nthOrFallback(Resolver::systemNameServers(resolvConf), n);
}
