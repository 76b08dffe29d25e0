/*
 * Matches a device's vendor and product ids against the rule table and the caller's extra pairs,
 * and derives the driving settings from the same table. Both ids must match.
 */
#include "camlib/UsbDeviceRules.h"

#include "camlib/DravlinkConstants.h"

using namespace dravlink;

bool IsAllowedUsbCamera(UsbDeviceIds ids, const std::vector<UsbDeviceIds>& extra) {
    for (const UsbDeviceRule& rule : kUsbDeviceRules) {
        if (rule.vendor == ids.vendor && rule.product == ids.product) return true;
    }
    for (const UsbDeviceIds& e : extra) {
        if (e.vendor == ids.vendor && e.product == ids.product) return true;
    }
    return false;
}

void ApplyUsbDeviceRules(UsbDeviceIds ids, ComUsbDeviceRecord* record) {
    record->vendor = ids.vendor;
    record->product = ids.product;
    // Defaults go in first, since an extra pair may have no row in the table.
    record->resetBeforeRead = kDefaultResetBeforeRead;
    record->largeBlocks = kDefaultLargeBlocks;
    // The loop runs to the end, so with duplicate rows the last one decides.
    for (const UsbDeviceRule& rule : kUsbDeviceRules) {
        if (rule.vendor == ids.vendor && rule.product == ids.product) {
            record->resetBeforeRead = rule.resetBeforeRead;
            record->largeBlocks = rule.largeBlocks;
        }
    }
}
