// Faults written as text, for the pseudo-terminal program's command line:
//
//   ACTION[,FRAMES][,key=value...]
//
// ACTION: drop, drop-bytes, break-sum, wrong-sequence, duplicate, delay,
//         answer, silence, hang-up, reset-link
// FRAMES: frame kinds joined by '+': probe command data ack nak can awake busy
//         done value block gone answer any (default any)
// keys:   byte=0x15 count=N offset=N delay=MS skip=N times=N|forever reg=N
//         block=N sub=N to=camera|host
//
//   answer,answer,byte=0xff,times=forever    every answer becomes 0xFF
//   break-sum,block,block=1                  block 1 of a read arrives damaged
#pragma once

#include "tools/camsim/FaultPlan.h"

#include <optional>
#include <string>

namespace camsim {

std::optional<Fault> ParseFault(const std::string& text, std::string* error);

}  // namespace camsim
