#include "platform/ThreadName.h"

#include <pthread.h>

void nameCurrentThread(const QString& name)
{
    constexpr qsizetype kMaxBytes = 15; // TASK_COMM_LEN less the terminating NUL
    ::pthread_setname_np(::pthread_self(), name.toUtf8().left(kMaxBytes).constData());
}
