#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QObject;
struct EndpointValues;

// The machine's address as the outside sees it, from the address-echo service configured in the
// endpoints' externalIpUrl.

// The echo's answer as the program shows it: every CR and LF removed.
QString ExternalIPText(const QByteArray& answer);

// Asks the echo service without blocking; the busy cursor shows until the answer is in. done gets
// the answer (ExternalIPText; empty on any failure) on the GUI thread, unless context is gone by
// then. Returns false, and asks nothing, while no service is configured.
bool GetExternalIP(
    QObject* context, const EndpointValues& endpoints, std::function<void(const QString& address)> done);

// Tools > "Get External IP Address": the answer in an input box, so that it can be copied. Says so
// in a box while no service is configured.
void GetExternalIPAddressClick(QObject* context, const EndpointValues& endpoints);
