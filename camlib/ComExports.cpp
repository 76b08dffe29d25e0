// The port layer's exports: the process's one SystemPort, and the settings the
// program hands over at start.

#include <vector>

#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/SystemPort.h"

extern "C" {

// The name and both reserved arguments are ignored; the port number alone selects the device.
int ComOpen(const char* /*name*/, int port, int baud, int byteSize, int /*reserved1*/,
            int /*reserved2*/, int inQueue, int outQueue) {
    return TheSystemPort().Open(port, baud, byteSize, inQueue, outQueue);
}

// The record has to outlive the open port, because the port layer keeps the pointer and reads
// through it later.
int ComUsbOpen(const char* /*name*/, int port, ComUsbDeviceRecord* device) {
    return TheSystemPort().UsbOpen(port, device);
}

int ComClose(int port) { return TheSystemPort().Close(port); }

int ComReadTimed(int port, unsigned char* buffer, int count, int t) {
    return TheSystemPort().ReadTimed(port, buffer, count, t);
}

int ComReadBufToQuiet(int port, unsigned char* buffer, int count, int t) {
    return TheSystemPort().ReadBufToQuiet(port, buffer, count, t);
}

int ComWrite(int port, const unsigned char* buffer, int count) {
    return TheSystemPort().Write(port, buffer, count);
}

// Just the low 8 bits are sent: 0x115 goes out as 0x15.
int ComPutc(int port, int byte) { return TheSystemPort().Putc(port, static_cast<uint8_t>(byte)); }

int ComSetBaud(int port, int baud) { return TheSystemPort().SetBaud(port, baud); }

int ComSetFlow(int port, int type) { return TheSystemPort().SetFlow(port, type); }

int ComSleepMS(int port, int milliseconds) { return TheSystemPort().SleepMs(port, milliseconds); }

int ComGetHandle(int port) { return TheSystemPort().Handle(port); }

int DravlinkSetSerialPortPath(int port, const char* path) {
    return TheSystemPort().SetSerialPath(port, path);
}

int DravlinkSetUsbCameraIds(const uint16_t* vendorProductPairs, int pairCount) {
    // Checked before the cast below, which would turn a negative count into a huge reservation. A
    // null list with count 0 passes and hands over an empty list.
    if (pairCount < 0 || (pairCount > 0 && vendorProductPairs == nullptr)) return -1;
    std::vector<UsbDeviceIds> ids;
    ids.reserve(static_cast<size_t>(pairCount));
    for (int i = 0; i < pairCount; ++i) {
        // The pairs lie flat, so pair 1 is elements 2 and 3, and the caller's array needs 2 *
        // pairCount entries.
        ids.push_back({vendorProductPairs[2 * i], vendorProductPairs[2 * i + 1]});
    }
    // Handed over once complete, so a rejected call leaves the earlier ids in place.
    TheSystemPort().SetExtraUsbIds(std::move(ids));
    return 0;
}

int DravlinkSetUsbTimeout(int milliseconds) {
    // Zero and negatives stop here; cast to unsigned, -1 would become a time-out of 4294967295 ms.
    if (milliseconds < 1) return -1;
    TheSystemPort().SetUsbTimeoutMs(static_cast<unsigned>(milliseconds));
    return 0;
}

}  // extern "C"
