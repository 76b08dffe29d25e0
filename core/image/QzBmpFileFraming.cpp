/*
 * Converts between the bytes of a BMP file and a packed bitmap in memory. Both directions rest on
 * RowsOffset, which works out from the bitmap's own header where its rows must start. Taking the
 * file header off copies the header with its table and the rows separately, closing any gap
 * between them; putting it on copies the bitmap whole behind 14 new bytes. Sizes and offsets are
 * checked before anything is allocated.
 */
#include "core/image/QzBmpFileFraming.h"

#include <cstring>

#include "core/image/QzDibLayout.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr size_t kFileSizeAt = 2;
constexpr size_t kBitsOffsetAt = 10;

// Bytes from the start of a packed bitmap to its rows: the header, the
// bit-field masks that follow a 40-byte header, and the colour table. 0 when
// the header is too short to say.
uint64_t RowsOffset(const uint8_t* dib, size_t size) {
    if (size < kDibHeaderBytes) return 0;
    const uint32_t headerBytes = Le32(dib + kDibSizeAt);
    if (headerBytes < kDibHeaderBytes) return 0;
    const uint16_t bits = Le16(dib + kDibBitCountAt);
    const uint32_t colorsUsed = Le32(dib + kDibColorsUsedAt);
    uint64_t offset = headerBytes;
    // A longer header counts the masks within its own size, so they are added only after a 40-byte
    // one.
    if (Le32(dib + kDibCompressionAt) == kDibCompressionBitFields && headerBytes == kDibHeaderBytes)
        offset += kDibBitFieldsBytes;
    // The count comes straight from the input, so the sum is kept in 64 bits, where it cannot wrap
    // before callers compare it with the size. An 8-bit bitmap with a count of 0 gets 256 entries,
    // so its rows start at 40 + 1024 = 1064.
    const uint64_t entries = colorsUsed != 0 ? colorsUsed : (bits <= 8 ? (1u << bits) : 0);
    return offset + entries * kDibColorEntryBytes;
}

}  // namespace

QzMemHandle QzPackedDibFromBmpFile(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kBmpFileHeaderBytes + kDibHeaderBytes) return nullptr;
    if (data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint8_t* dib = data + kBmpFileHeaderBytes;
    const size_t dibSize = size - kBmpFileHeaderBytes;
    const uint64_t tableEnd = RowsOffset(dib, dibSize);
    const uint64_t bitsOffset = Le32(data + kBitsOffsetAt);
    if (tableEnd == 0 || tableEnd > dibSize) return nullptr;
    // The file counts this offset from its own start, hence the added 14 bytes. An offset equal to
    // size passes and yields a block without rows; a larger one would make the subtraction below
    // wrap.
    if (bitsOffset < kBmpFileHeaderBytes + tableEnd || bitsOffset > size) return nullptr;
    const size_t rowsBytes = size - size_t(bitsOffset);
    QzMemHandle block = GlobalMemAlloc(size_t(tableEnd) + rowsBytes);
    if (block == nullptr) return nullptr;
    auto* out = static_cast<uint8_t*>(GlobalMemLock(block));
    std::memcpy(out, dib, size_t(tableEnd));
    std::memcpy(out + tableEnd, data + bitsOffset, rowsBytes);
    GlobalMemUnlock(block);
    return block;
}

std::vector<uint8_t> QzBmpFileFromPackedDib(const uint8_t* dib, size_t size) {
    const uint64_t rows = dib ? RowsOffset(dib, size) : 0;
    // The file size field has 32 bits, so a bitmap that would exceed it with its file header is
    // refused.
    if (rows == 0 || rows > size || size > UINT32_MAX - kBmpFileHeaderBytes) return {};
    std::vector<uint8_t> file(kBmpFileHeaderBytes + size);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file.data() + kFileSizeAt, uint32_t(file.size()));
    PutLe32(file.data() + kBitsOffsetAt, uint32_t(kBmpFileHeaderBytes + rows));
    std::memcpy(file.data() + kBmpFileHeaderBytes, dib, size);
    return file;
}
