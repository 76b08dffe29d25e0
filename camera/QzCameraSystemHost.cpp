/*
 * Supplies the real clock, zone offset and sleep behind the camera's host interface.
 */
#include <chrono>
#include <ctime>
#include <thread>

#include "camera/QzCameraHost.h"

int64_t QzCameraSystemHost::NowUtc() { return static_cast<int64_t>(std::time(nullptr)); }

int32_t QzCameraSystemHost::UtcOffset(int64_t utc) {
    const time_t t = static_cast<time_t>(utc);
    struct tm local {
    };
    // A time that cannot be converted counts as universal time, offset 0.
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

void QzCameraSystemHost::SleepMs(int milliseconds) {
    // Zero or negative waits return at once.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
