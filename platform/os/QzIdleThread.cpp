/*
 * Puts the calling thread under Linux's SCHED_IDLE policy, which requires priority 0.
 */
#include "platform/os/QzIdleThread.h"

#include <pthread.h>
#include <sched.h>

bool QzMakeCurrentThreadIdle() {
    sched_param param{};
    param.sched_priority = 0;
    return ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) == 0;
}
