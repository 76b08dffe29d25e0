// What the strip-decoder fuzz targets share: arbitrary bytes fed to one TIFF
// strip decoder as strip data, with the row geometry taken from the input's
// first bytes and the variant (predictor, end-of-line codes, FillOrder 2)
// from the first byte.
//
// What each answer must be: a decoder answers only its documented values and
// never writes past the rows it was given (ASan watches the buffer's end);
// LZW hands out the same bytes whether asked for all at once or a few at a
// time; PackBits decodes what it encodes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/QzAllocator.h"
#include "fuzz/FuzzSupport.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"

namespace tiffcodecfuzz {

enum Family { kPackBits, kLzw, kCcitt };

inline std::unique_ptr<QzXMemoryFile> FileWith(const uint8_t* data, size_t size) {
    void* block = QzAllocate(size ? size : 1);
    if (!block) return nullptr;
    if (size) std::memcpy(block, data, size);
    auto file = std::make_unique<QzXMemoryFile>(block, size);
    file->Open(0);
    return file;
}

inline long LzwAll(QzXMemoryFile* file, bool reverse, uint8_t* out, size_t n, size_t chunk) {
    file->Rewind();
    QzTiff::BufIo io(file);
    io.SetReverseBits(reverse);
    QzTiff::LzwDecoder lzw;
    if (lzw.Begin() < 0) return -3;
    size_t done = 0;
    while (done < n) {
        long got = lzw.Decode(io, out + done, std::min(chunk, n - done));
        FUZZ_CHECK(got >= -1 && got <= static_cast<long>(std::min(chunk, n - done)));
        if (got < 0) return -1;
        done += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < std::min(chunk, n - done + static_cast<size_t>(got))) break;
    }
    lzw.End();
    return static_cast<long>(done);
}

inline void Decode(Family family, const uint8_t* data, size_t size) {
    if (size < 4) return;
    const int which = family == kPackBits ? 0 : family == kLzw ? 1 + data[0] % 2 : 3 + data[0] % 3;
    const bool reverse = data[0] & 0x80;
    const int width = 1 + (data[1] | (data[2] & 0x0F) << 8);  // 1..4096
    const int rows = 1 + data[3] % 16;
    auto file = FileWith(data + 4, size - 4);
    if (!file) return;
    QzTiff::BufIo io(file.get());
    io.SetReverseBits(reverse);
    switch (which) {
    case 0: {  // PackBits
        const size_t rowBytes = static_cast<size_t>(width);
        std::vector<uint8_t> out(rowBytes * rows);
        long got = QzTiff::PackBitsDecode(io, out.data(), rowBytes, static_cast<size_t>(rows));
        FUZZ_CHECK(got == -1 || got == static_cast<long>(out.size()));
        if (got < 0) break;
        // What it decoded encodes and decodes again to the same bytes.
        QzXMemoryFile again;
        again.Open(0x1002);
        QzTiff::BufIo w(&again);
        FUZZ_CHECK(QzTiff::PackBitsEncode(w, out.data(), rowBytes, static_cast<size_t>(rows)) > 0);
        FUZZ_CHECK(w.Flush() == 1);
        again.Rewind();
        QzTiff::BufIo r(&again);
        std::vector<uint8_t> back(out.size());
        FUZZ_CHECK(QzTiff::PackBitsDecode(r, back.data(), rowBytes, static_cast<size_t>(rows)) ==
                   got);
        FUZZ_CHECK(back == out);
        break;
    }
    case 1:
    case 2: {  // LZW, then the predictor on 1, 3 or 4 samples
        const int samples = which == 1 ? 1 : 3 + (data[3] & 1);
        const size_t rowBytes = static_cast<size_t>(width) * samples;
        const size_t n = rowBytes * rows;
        std::vector<uint8_t> whole(n), pieces(n);
        long a = LzwAll(file.get(), reverse, whole.data(), n, n);
        long b = LzwAll(file.get(), reverse, pieces.data(), n, 1 + data[2] % 7);
        FUZZ_CHECK(a == b);
        if (a > 0) {
            FUZZ_CHECK(std::memcmp(whole.data(), pieces.data(), static_cast<size_t>(a)) == 0);
            QzTiff::UndoHorizontalPredictor(whole.data(), rowBytes,
                                            static_cast<size_t>(a) / rowBytes, samples);
        }
        break;
    }
    default: {  // Modified Huffman: 3 and 4 without, 5 with end-of-line codes
        const bool eol = which == 5;
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        std::vector<uint8_t> out(rowBytes * rows);
        if (eol) QzTiff::CcittSkipEol(io);
        int r = QzTiff::CcittMhDecode(io, out.data(), rowBytes, out.size(), width, eol);
        FUZZ_CHECK(r == 0 || r == -1 || r == -2);
        break;
    }
    }
}

}  // namespace tiffcodecfuzz
