// Threads that run only when nothing else wants the processor (background
// thumbnails): the Linux idle scheduling class.
#pragma once

// Puts the calling thread into SCHED_IDLE; false when the system refuses,
// and the thread then runs at its normal priority.
bool QzMakeCurrentThreadIdle();
