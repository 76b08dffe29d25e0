// The link's transactions. Every resend, NAK and CAN is bounded by the try
// counts; the receive buffer never takes more than a block and its overhead,
// and a payload is copied into the caller's buffer only as far as the room the
// caller gave.

#include "camlib/CamLink.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "camlib/CamState.h"
#include "camlib/DravlinkConstants.h"

using namespace dravlink;

namespace {

int CurrentBaud() {
    const int index = Cam().speedIndex;
    return (index >= 0 && index < static_cast<int>(kSpeedTable.size())) ? kSpeedTable[index]
                                                                        : kOpenBaud;
}

// Buffers kept for the life of the process: a picture is read block by block
// and each block must not cost an allocation. Null when memory runs out.
uint8_t* Scratch(std::vector<uint8_t>& v, size_t bytes) {
    try {
        if (v.size() < bytes) v.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return v.data();
}
std::vector<uint8_t> gReceive;
std::vector<uint8_t> gSend;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool IsDataType(uint8_t type) { return type == kTypeDataMore || type == kTypeDataLast; }

// A USB failure of an ACK ends the transaction; on a serial line the camera
// will resend and the next exchange sorts it out.
bool AckFailedOnUsb(int rc) { return rc == kErrUsb; }

}  // namespace

void LinkCountError(int code) {
    Cam().lastError = code;
    ++Cam().failureCounter;
}

void LinkSetCameraGone() { Cam().state = kStateGone; }

uint16_t LinkPayloadSum(const uint8_t* payload, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += payload[i];
    return static_cast<uint16_t>(sum);
}

size_t LinkBuildPacket(uint8_t* out, int letter, uint8_t type, const uint8_t* payload, size_t n,
                       bool withSum) {
    if (letter >= 0) {
        out[0] = kTypeCommand;
        out[1] = static_cast<uint8_t>(letter);
    } else {
        out[0] = type;
        out[1] = Cam().sendSeq++;
    }
    PutLe16(out + 2, static_cast<uint16_t>(n));
    if (n > 0) std::memcpy(out + kHeaderBytes, payload, n);
    PutLe16(out + kHeaderBytes + n, withSum ? LinkPayloadSum(payload, n) : kNoSum);
    return n + kPacketOverhead;
}

int LinkParsePacket(const uint8_t* packet, int length, bool checkSum) {
    if (length < kPacketOverhead) return kErrMalformed;
    const uint8_t type = packet[0];
    if (type != kTypeCommand && !IsDataType(type)) return kErrMalformed;
    const int n = Le16(packet + 2);
    if (length != n + kPacketOverhead) return kErrMalformed;
    if (checkSum && Le16(packet + kHeaderBytes + n) != LinkPayloadSum(packet + kHeaderBytes, n))
        return kErrMalformed;
    if (IsDataType(type) && packet[1] != Cam().expectSeq) return kErrUnexpected;
    return kOk;
}

void LinkBusyWaitMs(int milliseconds) {
    // Waits until the tick count has moved on by more than the time; sleeping
    // rather than spinning, so a long transfer costs no processor time here.
    Clock& clock = ActiveClock();
    const uint64_t start = clock.NowMs();
    for (;;) {
        const uint64_t passed = clock.NowMs() - start;
        if (passed > static_cast<uint64_t>(milliseconds)) return;
        clock.SleepMs(static_cast<uint32_t>(milliseconds + 1 - passed));
    }
}

int LinkSendPacket(const uint8_t* packet, size_t length) {
    const int port = Port();
    if (OnUsb() || length <= static_cast<size_t>(kHeaderBytes)) {
        return P().Write(port, packet, static_cast<int>(length));
    }
    // On a serial line the type byte, the rest of the header and the payload go
    // in three writes with a pause between: the camera reads the header before
    // it is ready for the payload.
    int rc = P().Write(port, packet, 1);
    if (rc != kPortDone) return rc;
    LinkBusyWaitMs(1);
    rc = P().Write(port, packet + 1, kHeaderBytes - 1);
    if (rc != kPortDone) return rc;
    LinkBusyWaitMs(1);
    return P().Write(port, packet + kHeaderBytes, static_cast<int>(length) - kHeaderBytes);
}

void LinkWaitAfterAck() {
    if (!Cam().waitFlag) return;
    Cam().waitFlag = false;
    if (!OnUsb()) P().SleepMs(Port(), kAfterControlByteMs);
}

void LinkDrainPort() {
    if (OnUsb()) return;
    uint8_t last = 0;
    while (P().ReadBufToQuiet(Port(), &last, 1, kQuietReadT) > 0) {
    }
}

bool LinkCheckCameraGone() {
    if (OnUsb()) return false;
    uint8_t byte = 0;
    if (P().ReadTimed(Port(), &byte, 1, kGoneCheckT) != 1) return false;
    if (byte == kCtlGone) LinkSetCameraGone();
    LinkDrainPort();
    return byte == kCtlGone;
}

int LinkReadControlByte(int tries, bool* readFailed) {
    *readFailed = false;
    for (int i = 0; i < tries; ++i) {
        uint8_t byte = 0;
        const int r = P().ReadTimed(Port(), &byte, 1, kAnswerReadT);
        Cam().waitFlag = false;
        if (r == 1) return byte;
        if (r < 0) {
            *readFailed = true;
            return kCtlSetRefused;
        }
    }
    return kNoAnswerByte;
}

int LinkReadControlByte(int tries) {
    bool readFailed = false;
    return LinkReadControlByte(tries, &readFailed);
}

int LinkSendAck() {
    const int rc = P().Putc(Port(), kCtlAck);
    Cam().waitFlag = true;
    if (rc == kPortDone) return kOk;
    return OnUsb() ? kErrUsb : kErrCameraGone;
}

int LinkSendControlByte(uint8_t byte) {
    if (LinkCheckCameraGone()) return kErrCameraGone;
    const int rc = P().Putc(Port(), byte);
    Cam().waitFlag = true;
    if (rc == kPortDone) return kOk;
    return OnUsb() ? kErrUsb : kErrCameraGone;
}

int LinkReceivePacket(uint8_t* buffer, int maxPayload, int block) {
    const int port = Port();
    buffer[0] = 0;  // so a reception that brought nothing never shows an old first byte
    if (OnUsb()) {
        // One transfer lands whole in the buffer: ask for no more than a block,
        // whatever room the caller has, so a longer transfer fails the read
        // instead of running past the buffer.
        const int want = std::clamp(maxPayload, 0, block) + kPacketOverhead;
        const int r = P().ReadTimed(port, buffer, want, 0);
        if (r < 0 || r > want) return kUsbFailed;
        return r;
    }
    int r = P().ReadTimed(port, buffer, kHeaderBytes, kAnswerReadT);
    if (r < 0) return -1;
    if (r < kHeaderBytes) return -r;
    const int n = Le16(buffer + 2);
    if (n > block) return -kHeaderBytes;  // a short packet: its payload would not fit
    const int t = ((n + 2) / 10) * 9600 / CurrentBaud() + kPayloadBaseT;
    r = P().ReadTimed(port, buffer + kHeaderBytes, n + 2, t);
    if (r == n + 2) return n + kPacketOverhead;
    if (r < 0) return -1;
    return -r;
}

int LinkSendSetRegister(uint32_t value, int reg, uint8_t letter) {
    Cam().sendSeq = 0;
    uint8_t payload[6] = {kSubSetRegister, static_cast<uint8_t>(reg)};
    PutLe32(payload + 2, value);
    uint8_t packet[6 + kPacketOverhead];
    const size_t length = LinkBuildPacket(packet, letter, 0, payload, sizeof payload, true);
    LinkWaitAfterAck();
    if (LinkCheckCameraGone()) return kErrCameraGone;
    int result = kErrSendFailed;
    for (int send = 0; send < kSendTries; ++send) {
        const int w = LinkSendPacket(packet, length);
        if (w != kPortDone) {
            if (OnUsb()) return kErrUsb;
            result = kErrSendFailed;
            continue;
        }
        const int answer = LinkReadControlByte(kSetAnswerTries);
        switch (answer) {
        case kCtlAck:
            return kOk;
        case kCtlNak:
            result = kErrRefused;
            break;
        case kCtlSetRefused:
            result = kErrRefusedBusy;
            break;
        case kNoAnswerByte:
            result = kErrNoAnswer;
            break;
        case kCtlGone:
            LinkSetCameraGone();
            return kErrCameraGone;
        default:
            result = kErrUnexpected;
            break;
        }
    }
    return result;
}

int LinkSendGetRegister(uint32_t* value, int reg) {
    *value = 0xFFFFFFFFu;
    Cam().sendSeq = 0;
    const uint8_t payload[2] = {kSubGetRegister, static_cast<uint8_t>(reg)};
    uint8_t packet[2 + kPacketOverhead];
    const size_t length = LinkBuildPacket(packet, kLetterCommand, 0, payload, sizeof payload, true);
    const bool checkSum = !(OnUsb() && Cam().usb.vendor == kVendorUncheckedSums);
    int attempts = kSendTries;
    LinkWaitAfterAck();
    uint8_t answer[kValueAnswerBytes];
    while (attempts > 0) {
        --attempts;
        if (LinkCheckCameraGone()) return kErrCameraGone;
        if (LinkSendPacket(packet, length) != kPortDone) {
            if (OnUsb()) return kErrUsb;
            LinkCountError(kErrSendFailed);
            continue;
        }
        for (;;) {
            answer[0] = 0;
            const int r = P().ReadTimed(Port(), answer, kValueAnswerBytes, kAnswerReadT);
            if (r < kValueAnswerBytes) {
                if (r > 0 && answer[0] == kCtlGone) {
                    LinkSetCameraGone();
                    return kErrCameraGone;
                }
                if (OnUsb()) return kErrUsb;
                LinkCountError(kErrNoValidAnswer);
                break;  // send the request again
            }
            Cam().expectSeq = 0;
            if (LinkParsePacket(answer, r, checkSum) == kOk && answer[0] == kTypeDataLast) {
                if (AckFailedOnUsb(LinkSendAck())) return kErrUsb;
                *value = Le32(answer + kHeaderBytes);
                return kOk;
            }
            if (OnUsb()) return kErrUsb;
            // 0x11 or 0x15 in front: the camera did not take the request; ask again
            // rather than NAK an answer that never was one.
            if (answer[0] == kCtlSetRefused || answer[0] == kCtlNak) break;
            LinkCountError(kErrNoValidAnswer);
            if (attempts > 0) {
                --attempts;
                const int rc = LinkSendControlByte(kCtlNak);
                if (rc != kOk) return rc;
                continue;  // the same answer, once more
            }
            const int rc = LinkSendControlByte(kCtlCan);
            return rc == kErrCameraGone ? rc : kErrNoValidAnswer;
        }
    }
    return kErrNoValidAnswer;
}

int LinkSendAction(int action, int parameter) {
    Cam().sendSeq = 0;
    const uint8_t payload[3] = {kSubAction, static_cast<uint8_t>(action),
                                static_cast<uint8_t>(parameter)};
    uint8_t packet[3 + kPacketOverhead];
    const size_t length = LinkBuildPacket(packet, kLetterCommand, 0, payload, sizeof payload, true);
    LinkWaitAfterAck();
    if (LinkCheckCameraGone()) return kErrCameraGone;
    for (int send = 0; send < kSendTries; ++send) {
        if (LinkSendPacket(packet, length) != kPortDone) {
            if (OnUsb()) return kErrUsb;
            LinkCountError(kErrSendFailed);
            continue;
        }
        const int answer = LinkReadControlByte(1);
        if (answer == kCtlAck) return kOk;
        if (answer == kCtlGone) {
            LinkSetCameraGone();
            return kErrCameraGone;
        }
    }
    return kErrSendFailed;
}

int LinkReadDataPacket(bool first, int* bytesOut, bool* moreOut, uint8_t* buffer, int reg,
                       int maxPayload, uint8_t subcommand) {
    *bytesOut = 0;
    *moreOut = false;
    const bool large = subcommand == kSubReadLarge;
    const int block = large ? kLargeBlock : kSmallBlock;
    // A packet never carries more than a block, whatever room the caller has.
    maxPayload = std::clamp(maxPayload, 0, block);
    uint8_t* rx = Scratch(gReceive, static_cast<size_t>(kLargeBlock) + kPacketOverhead);
    if (rx == nullptr) return kErrLibrary;
    const bool checkSum = !large && !(OnUsb() && Cam().usb.vendor == kVendorUncheckedSums);
    int attempts = kSendTries;

    uint8_t request[2 + kPacketOverhead];
    size_t requestLength = 0;
    bool needSend = first;
    if (first) {
        Cam().sendSeq = 0;
        Cam().expectSeq = 0;
        const uint8_t payload[2] = {subcommand, static_cast<uint8_t>(reg)};
        requestLength = LinkBuildPacket(request, kLetterCommand, 0, payload, sizeof payload, true);
    } else if (AckFailedOnUsb(LinkSendAck())) {  // the previous block's ACK
        return kErrUsb;
    }
    // Before any packet of this transfer came, silence means the request was
    // lost: send it again instead of NAKing nothing.
    const bool acceptedBefore = !first;

    for (;;) {
        if (needSend) {
            bool sent = false;
            while (attempts > 0 && !sent) {
                --attempts;
                LinkWaitAfterAck();
                if (LinkCheckCameraGone()) return kErrCameraGone;
                if (LinkSendPacket(request, requestLength) == kPortDone) {
                    sent = true;
                } else {
                    if (OnUsb()) return kErrUsb;
                    LinkCountError(kErrNoValidAnswer);
                }
            }
            if (!sent) return kErrNoValidAnswer;
            needSend = false;
        }

        const int r = LinkReceivePacket(rx, maxPayload, block);
        bool damaged = false;
        if (r > 0) {
            if (LinkParsePacket(rx, r, checkSum) != kOk) {
                damaged = true;
            } else if (rx[0] == kTypeCommand) {
                // Our own request echoed back: send it again. A later block has no
                // request of its own, so there it counts as a damaged packet.
                if (first) {
                    needSend = true;
                    continue;
                }
                damaged = true;
            } else {
                const int n = r - kPacketOverhead;
                if (n > maxPayload) {
                    // More than the caller has room for: copy what fits and stop the
                    // transfer rather than write past the buffer.
                    if (maxPayload > 0)
                        std::memcpy(buffer, rx + kHeaderBytes, static_cast<size_t>(maxPayload));
                    *bytesOut = maxPayload;
                    const int rc = LinkSendControlByte(kCtlCan);
                    return rc == kErrCameraGone ? rc : kErrMalformed;
                }
                if (n > 0) std::memcpy(buffer, rx + kHeaderBytes, static_cast<size_t>(n));
                *bytesOut = n;
                ++Cam().expectSeq;
                if (rx[0] == kTypeDataMore) {
                    *moreOut = true;  // the next block's call acknowledges this one
                    return kOk;
                }
                if (AckFailedOnUsb(LinkSendAck())) return kErrUsb;
                return kOk;
            }
        } else {
            if (r < 0 && rx[0] == kCtlGone) {
                LinkSetCameraGone();
                return kErrCameraGone;
            }
            if (OnUsb() && r == kUsbFailed) return kErrUsb;
            LinkCountError(kErrNoValidAnswer);
            if (r == 0 && !acceptedBefore) {
                LinkDrainPort();
                needSend = true;
                continue;
            }
            damaged = true;
        }

        if (damaged) {
            if (OnUsb()) return kErrUsb;
            LinkDrainPort();
            if (attempts > 0) {
                --attempts;
                const int rc = LinkSendControlByte(kCtlNak);
                if (rc != kOk) return rc;
                continue;
            }
            const int rc = LinkSendControlByte(kCtlCan);
            return rc == kErrCameraGone ? rc : kErrNoValidAnswer;
        }
    }
}

int LinkSendDataRegister(const uint8_t* data, size_t size, int reg, uint8_t letter) {
    const bool large = Cam().usb.largeBlocks == 1 && reg == kRegUpload;
    const size_t block = large ? kLargeBlock : kSmallBlock;
    const uint8_t subcommand = large ? kSubWriteLarge : kSubWriteSmall;
    const bool withSum = !large;
    uint8_t* packet = Scratch(gSend, 2 * (block + kPacketOverhead));
    if (packet == nullptr) return kErrLibrary;
    uint8_t* payload = packet + block + kPacketOverhead;
    Cam().sendSeq = 0;

    size_t sent = 0;
    bool firstPacket = true;
    while (sent < size) {
        size_t chunk = 0;
        size_t length = 0;
        if (firstPacket) {
            chunk = std::min(size, block - 2);
            payload[0] = subcommand;
            payload[1] = static_cast<uint8_t>(reg);
            std::memcpy(payload + 2, data, chunk);
            length = LinkBuildPacket(packet, letter, 0, payload, chunk + 2, withSum);
        } else {
            chunk = std::min(size - sent, block);
            const uint8_t type = sent + chunk == size ? kTypeDataLast : kTypeDataMore;
            length = LinkBuildPacket(packet, -1, type, data + sent, chunk, withSum);
        }
        LinkWaitAfterAck();
        bool acknowledged = false;
        for (int send = 0; send < kSendTries && !acknowledged; ++send) {
            if (LinkCheckCameraGone()) return kErrCameraGone;
            if (LinkSendPacket(packet, length) != kPortDone) {
                if (OnUsb()) return kErrUsb;
                LinkCountError(kErrSendFailed);
                continue;
            }
            const int answer = LinkReadControlByte(kWriteAnswerTries);
            if (answer == kCtlAck) {
                acknowledged = true;
            } else if (answer == kCtlGone) {
                LinkSetCameraGone();
                return kErrCameraGone;
            }
        }
        if (!acknowledged) return kErrSendFailed;
        sent += chunk;
        firstPacket = false;
        if (Cam().callback != nullptr) {
            // 64-bit: remaining x 1600 overflows 32 bits past 2.6 MB.
            const uint64_t remaining = size - sent;
            const int percent = static_cast<int>((1600 - remaining * 1600 / size) / 16);
            if (Cam().callback(Cam().callbackUser, 0, percent) == 0) return kErrCancelled;
        }
    }
    return kOk;
}
