#pragma once
// What the camera commands and the transfers share: argument widening, the
// select-then-read loop with its restart after a reconnect, and a record read.
// The Cam_* exports themselves are declared in camlib/Dravlink.h.

#include <cstdint>
#include <functional>

#include "camlib/CamCommandTable.h"

namespace dravlink {
// A command starts again from its select after a reconnect; a camera that drops
// the line after every select stops it after this many starts.
inline constexpr int kRestartsPerCommand = 8;
}  // namespace dravlink

// The value an export sends for its int argument.
uint32_t WidenArgument(int value, dravlink::ArgWidth width);
// A get export's -1 that is a failure rather than a value.
bool GetFailed(int32_t value);
// Sets the selector, then runs read; read's -2 (a reconnect came between)
// starts again from the select. -1 when a select fails, else read's result.
int SelectThen(int selectReg, uint32_t selector, const std::function<int()>& read);
// A record of `bytes` bytes in one packet into wire (zeroed first): 0, a
// recorded error, or -2 when restartable and a reconnect came between.
int ReadRecordBytes(int reg, uint8_t* wire, int bytes, bool restartable);
