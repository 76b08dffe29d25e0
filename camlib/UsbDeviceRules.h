#pragma once
// Which USB devices are the maker's cameras, and how each must be driven: the
// allow-list (the device rules' ids, the maker's own pair and any configured
// pairs) and the rules that fill a device record from the descriptor ids.

#include <vector>

#include "camlib/Dravlink.h"
#include "platform/usb/UsbCameraBus.h"

// True when the ids are a camera we drive: a row of the device rules, the
// maker's own pair, or one of the extra pairs.
bool IsAllowedUsbCamera(UsbDeviceIds ids, const std::vector<UsbDeviceIds>& extra);

// Fills the record's ids and decides resetBeforeRead and largeBlocks.
void ApplyUsbDeviceRules(UsbDeviceIds ids, ComUsbDeviceRecord* record);
