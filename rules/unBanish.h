#pragma once

#include <QString>

// The banish list: a host name added to the system hosts file as "0.0.0.0 <host>", so that the
// machine resolves it to an address nothing answers on. The name comes from the user or from a
// reverse lookup (AutoKill with banish), so it is checked strictly before it reaches the file.

// A host name checked for the hosts file: name is what goes into the file (an international name
// in its ASCII form), error what is wrong with it (empty when it may be banished).
struct BanishName {
    QString name;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Checks a host name: labels of letters, digits, "-" and "_" (for names seen in the wild), each
// 1 to 63 characters without a leading or trailing "-", at most 253 characters in all, an optional
// final "."; no blanks, no "#", no control characters. A name with other Unicode letters is
// converted to its ASCII (punycode) form first. Addresses (IPv4 or IPv6) are refused: a hosts
// entry can only block a name.
BanishName CheckBanishHost(const QString& host);

// The line the hosts file gets for a checked name: "0.0.0.0 " + name.
QString BanishLine(const QString& name);

// Appends the banish line for host to the hosts file fileName (see HostsFile::appendLine: one
// write, synced; owner and mode kept; never rewritten whole). A second banish of one host adds a
// second identical line. Returns an empty text on success, else what went wrong for the user:
// the name's fault, or the file's with the reason and, where rights are missing, which are needed.
QString BanishHost(const QString& fileName, const QString& host);
