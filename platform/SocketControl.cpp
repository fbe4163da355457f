#include "platform/SocketControl.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace SocketControl {

void shutdownBoth(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

int closeSocket(int fd)
{
    // No retry on EINTR: the descriptor is gone whatever close(2) answered.
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace SocketControl
