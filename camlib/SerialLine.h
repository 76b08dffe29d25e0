#pragma once
// One serial port on POSIX termios: opened raw and exclusive, read against a
// monotonic deadline with poll, written with a bounded drain. The termios block
// read at open is kept, so baud and flow changes alter only their own fields.

#include <cstdint>
#include <string>

#include <termios.h>

class SerialLine
{
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // 0, or -1 when the device cannot be opened or set up (nothing stays open).
    int Open(const std::string& path, int baud, int byteSize);
    // 0, or -1 when close fails (the line then counts as still open).
    int Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // Up to count bytes within timeoutMs: how many came, or -1 when the read
    // fails or the line hung up with nothing read.
    int Read(uint8_t* buffer, int count, int timeoutMs);
    // Reads until quietMs pass without a byte; the last byte read lands in
    // buffer[0]. How many came, or -1 on a failure or hang-up.
    int ReadToQuiet(uint8_t* buffer, int quietMs);
    // Writes all bytes and waits until they left the port, both within
    // timeoutMs; 0 or -1.
    int Write(const uint8_t* buffer, int count, int timeoutMs);
    // 0 or -1; an unsupported rate changes nothing.
    int SetBaud(int baud);
    // Flow control type 0 hardware, 1 XON/XOFF, 2 none; others change nothing.
    int SetFlow(int type);

private:
    int Apply();
    // Waits for the line to become readable (or writable) until the deadline:
    // 1 ready, 0 time ran out, -1 failure or hang-up.
    int WaitFor(short events, uint64_t deadlineNs);
    int DrainUntil(uint64_t deadlineNs);

    int fd_ = -1;
    termios kept_{};
    int baud_ = 0;
};

// The termios speed constant of a baud rate; B0 when there is none.
speed_t BaudToSpeed(int baud);
