#pragma once
// The camera's records between their little-endian wire bytes and the caller's
// structs. Field by field, so neither the host's byte order nor the structs'
// padding ever reaches the wire.

#include <cstddef>
#include <cstdint>

#include "camlib/Dravlink.h"

// Reads fields in wire order from a record of known size.
class WireReader
{
public:
    explicit WireReader(const uint8_t* bytes) : p_(bytes) {}
    uint32_t U32();
    uint16_t U16();
    void Copy(void* out, size_t n);

private:
    const uint8_t* p_;
};

// Wire sizes: CamWords2 8, CamWords8 32, CamWords10 40, CamWords12 48,
// CamMemoryInfo 88, CamPictureInfo 32, CamPictureInfoTag 76, CamOpfInfo 72,
// CamFolderInfo 16.
void DecodeWords(const uint8_t* wire, uint32_t* out, int count);
void EncodeWords(const uint32_t* in, int count, uint8_t* wire);
void DecodeRecord(const uint8_t* wire, CamMemoryInfo* out);
void DecodeRecord(const uint8_t* wire, CamPictureInfoTag* out);
void DecodeRecord(const uint8_t* wire, CamOpfInfo* out);
void DecodeRecord(const uint8_t* wire, CamFolderInfo* out);

// The sound record: the clip's size after expansion (header included), the
// bytes the data read moves, and whether they are 8-bit samples already.
struct CamSoundRecord {
    uint32_t deliveredSize = 0;
    uint32_t transferSize = 0;
    uint32_t alreadyPcm = 0;
};
void DecodeRecord(const uint8_t* wire, CamSoundRecord* out);
