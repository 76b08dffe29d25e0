#pragma once
// The camera link: packets, control bytes and the five transactions (set a
// register, get a register, start an action, read one block of a data
// register, write a data register), each one exchange with its own bounded
// resends, answered by a result code. Runs on the session's open port; records
// nothing itself except counted errors and the camera-gone state.

#include <cstddef>
#include <cstdint>

// LinkReadControlByte when no byte came in all tries.
inline constexpr int kNoAnswerByte = -1;

uint16_t LinkPayloadSum(const uint8_t* payload, size_t n);
// A command packet when letter >= 0 (type 0x1B and the letter), else a data
// packet of the given type carrying the next send sequence number. out must
// hold n + 6 bytes; the result is n + 6.
size_t LinkBuildPacket(uint8_t* out, int letter, uint8_t type, const uint8_t* payload, size_t n,
                       bool withSum);
// 0, 16 (type, length or sum wrong) or 13 (a data packet out of sequence).
int LinkParsePacket(const uint8_t* packet, int length, bool checkSum);
// The port's write result: 1, -1 or -2.
int LinkSendPacket(const uint8_t* packet, size_t length);
void LinkWaitAfterAck();
bool LinkCheckCameraGone();
// The first byte that came within tries reads of 500 ms; 0x11 when a read
// failed; kNoAnswerByte when nothing came.
int LinkReadControlByte(int tries);
// The same, telling a failed read (readFailed set, 0x11 returned) apart from a
// 0x11 the camera sent.
int LinkReadControlByte(int tries, bool* readFailed);
int LinkSendAck();
int LinkSendControlByte(uint8_t byte);
void LinkDrainPort();
void LinkBusyWaitMs(int milliseconds);
// One packet of at most maxPayload bytes of payload, and never more than a
// block, into buffer (room for block + 6): n + 6, 0 when nothing came, or
// minus the bytes of the step that fell short (-1 also for a failed read, -2 a
// failed USB read, -4 a header announcing more than a block).
int LinkReceivePacket(uint8_t* buffer, int maxPayload, int block);

int LinkSendSetRegister(uint32_t value, int reg, uint8_t letter);
// value is 0xFFFFFFFF unless the exchange succeeded.
int LinkSendGetRegister(uint32_t* value, int reg);
int LinkSendAction(int action, int parameter);
// One block of a data register into buffer, at most maxPayload bytes (and at
// most a block).
int LinkReadDataPacket(bool first, int* bytesOut, bool* moreOut, uint8_t* buffer, int reg,
                       int maxPayload, uint8_t subcommand);
int LinkSendDataRegister(const uint8_t* data, size_t size, int reg, uint8_t letter);

// Counting an error: it becomes the last error, the state stays, the failure
// counter grows by one.
void LinkCountError(int code);
void LinkSetCameraGone();
