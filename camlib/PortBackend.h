#pragma once
// The port as the link and the session see it: the port layer's operations on
// one open serial port or USB camera. The library's own backend is the system's
// (termios and libusb); tests put the camera simulator behind it.

#include <cstdint>

#include "camlib/Dravlink.h"

class PortBackend
{
public:
    virtual ~PortBackend() = default;

    // Results as the Com* exports give them: the port number, 1, a byte count,
    // -1 (serial or general failure) or -2 (USB transfer failure).
    virtual int Open(int port, int baud, int byteSize, int inQueue, int outQueue) = 0;
    virtual int UsbOpen(int port, ComUsbDeviceRecord* device) = 0;
    virtual int Close(int port) = 0;
    // t in units of 10 ms; 0 means 2 ms. Not applied on USB.
    virtual int ReadTimed(int port, uint8_t* buffer, int count, int t) = 0;
    virtual int ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) = 0;
    virtual int Write(int port, const uint8_t* buffer, int count) = 0;
    virtual int SetBaud(int port, int baud) = 0;
    virtual int SetFlow(int port, int type) = 0;
    // Sleeps unless the port is USB; 1.
    virtual int SleepMs(int port, int milliseconds) = 0;
    virtual int Handle(int port) = 0;

    int Putc(int port, uint8_t byte) { return Write(port, &byte, 1); }
};
