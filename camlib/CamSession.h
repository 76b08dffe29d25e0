#pragma once
// The camera session: the library's one connection (port, speed, state, last
// error), how a port is chosen and a session opened and closed, the readiness
// check before every command, and the wrappers that run each link transaction
// inside the reconnect loop and record its result. The Cam_* exports of the
// session are declared in camlib/Dravlink.h.

#include <cstddef>
#include <cstdint>

// Records a result: it becomes the last error and, in states 1, 3, 4 and 5,
// moves the state by the code. Returns the code.
int LinkRecordError(int code);

int LinkSetRegister(int reg, uint32_t value);
// The value, -1 after a failure, or -2 (nothing recorded) when restartable and
// a reconnect happened.
int32_t LinkGetRegister(int reg, bool restartable);
int LinkReadDataBlock(bool first, int* bytesOut, bool* moreOut, uint8_t* buffer, int reg,
                      int maxPayload, uint8_t subcommand, bool restartable);
// A data register that fits one packet, at most size bytes.
int LinkReadSmallDataRegister(int reg, uint8_t* buffer, int size);
int LinkWriteDataRegister(int reg, const uint8_t* data, size_t size);
int LinkRunAction(int action, int parameter, uint32_t timeoutMs);
// A whole data register of total bytes into buffer, block by block, with the
// progress callback before each block (the accumulator starting at
// progressStart, in 1/256 percent) and 100 at the end. -2 asks the command to
// start again from its select.
int LinkReadDataRegister(int reg, uint8_t* buffer, uint32_t total, int progressStart);

// Where the blocks of a data read go: Room is where the next block lands (room
// for a block), Took hands over the bytes that came: 0, or a code that ends
// the read.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    virtual uint8_t* Room() = 0;
    virtual int Took(int bytes) = 0;
};

// Straight into a caller's buffer, block after block.
class BufferSink final : public BlockSink
{
public:
    explicit BufferSink(uint8_t* buffer) : at_(buffer) {}
    uint8_t* Room() override { return at_; }
    int Took(int bytes) override {
        at_ += bytes;
        return 0;
    }

private:
    uint8_t* at_;
};

// The block loop behind LinkReadDataRegister: at most `bytes` bytes, with the
// progress measured against `scale` bytes from progressStart.
int LinkReadDataRegisterInto(int reg, uint32_t bytes, uint32_t scale, int progressStart,
                             BlockSink& sink);

int LinkEnsureReady();
// True while an action keeps the camera busy.
bool LinkPollBusy();
int LinkReconnect();
// Probes the camera with 0x00 until it answers 0x15: 0, or 12 after the last
// round.
int LinkWakeUp();
