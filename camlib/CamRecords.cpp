/*
 * Turns wire bytes into the caller's structs, and words back into wire bytes. Each DecodeRecord
 * walks one WireReader from the record's first byte, and every read moves the cursor on, so the
 * order of the statements is the wire layout and must not change. The reader carries no length:
 * the caller must supply the record's full wire size.
 */
#include "camlib/CamRecords.h"

#include <cstring>

uint32_t WireReader::U32() {
    // The bytes 78 56 34 12 give 0x12345678. Each byte is widened to unsigned before its shift, so
    // a top byte of 0x80 or more never lands in an int's sign bit.
    const uint32_t v = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8) |
                       (static_cast<uint32_t>(p_[2]) << 16) | (static_cast<uint32_t>(p_[3]) << 24);
    p_ += 4;
    return v;
}

uint16_t WireReader::U16() {
    const auto v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
}

void WireReader::Copy(void* out, size_t n) {
    std::memcpy(out, p_, n);
    p_ += n;
}

void DecodeWords(const uint8_t* wire, uint32_t* out, int count) {
    WireReader r(wire);
    for (int i = 0; i < count; ++i) out[i] = r.U32();
}

void EncodeWords(const uint32_t* in, int count, uint8_t* wire) {
    for (int i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) wire[4 * i + b] = static_cast<uint8_t>(in[i] >> (8 * b));
    }
}

void DecodeRecord(const uint8_t* wire, CamMemoryInfo* out) {
    WireReader r(wire);
    out->status = r.U32();
    r.Copy(out->text1, sizeof out->text1);
    r.Copy(out->text2, sizeof out->text2);
    for (uint32_t& v : out->value) v = r.U32();
}

void DecodeRecord(const uint8_t* wire, CamPictureInfoTag* out) {
    WireReader r(wire);
    for (uint32_t& v : out->head) v = r.U32();
    r.Copy(out->bytes, sizeof out->bytes);
    for (uint32_t& v : out->tail) v = r.U32();
}

void DecodeRecord(const uint8_t* wire, CamOpfInfo* out) {
    WireReader r(wire);
    r.Copy(out->name, sizeof out->name);
    r.Copy(out->bytes8, sizeof out->bytes8);
    for (uint16_t& w : out->word) w = r.U16();
    r.Copy(out->text, sizeof out->text);
    out->size = r.U32();
    out->last = r.U16();
}

void DecodeRecord(const uint8_t* wire, CamFolderInfo* out) {
    WireReader r(wire);
    // The wire carries exactly 8 name bytes and no terminator of its own, so the ninth is added
    // here.
    r.Copy(out->name, 8);
    out->name[8] = '\0';
    out->value1 = r.U32();
    out->value2 = r.U32();
}

void DecodeRecord(const uint8_t* wire, CamSoundRecord* out) {
    WireReader r(wire);
    out->deliveredSize = r.U32();
    out->transferSize = r.U32();
    out->alreadyPcm = r.U32();
}
