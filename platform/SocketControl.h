#pragma once

// What a client that runs a connection through a library needs of the socket itself.
namespace SocketControl {

// Ends both directions of a connected socket at once (shutdown(2)): every read and write on it
// fails from then on, so nothing can stay waiting on a peer that no longer answers. The descriptor
// stays open. Harmless on a socket that is not connected.
void shutdownBoth(int fd);
// Closes a descriptor; 0, or the errno of close(2).
int closeSocket(int fd);

} // namespace SocketControl
