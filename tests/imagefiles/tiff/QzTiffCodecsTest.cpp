// The strip codecs on hand-made streams: PackBits both ways, LZW with its
// early code widening, Clear and table limit, CCITT Modified Huffman rows,
// and the bit reversal of FillOrder 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

using namespace QzTiff;

namespace {

std::string PackBitsOf(const std::vector<uint8_t>& row) {
    QzXMemoryFile file;
    file.Open(0x1002);
    BufIo io(&file);
    long n = PackBitsEncode(io, row.data(), row.size(), 1);
    io.Flush();
    std::string out(static_cast<size_t>(file.GetSize()), '\0');
    file.Rewind();
    file.Read(out.data(), out.size());
    EXPECT_EQ(n, static_cast<long>(out.size()));
    return out;
}

// Codes written most significant bit first, widths growing as TIFF's LZW
// says: 9 bits, then 10, 11 and 12 once the next free code reaches 511, 1023
// and 2047. next is the free code the decoder will have before each code.
std::string LzwStream(const std::vector<int>& codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    int next = 258;
    bool afterClear = true;
    for (int code : codes) {
        int width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
        acc = (acc << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
        if (code == 256) {
            next = 258;
            afterClear = true;
        } else if (code != 257) {
            if (!afterClear) ++next;
            afterClear = false;
        }
    }
    if (bits) out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

// A reference LZW encoder (TIFF flavour) built on a map of strings, to give
// the decoder long streams with every width and a Clear.
std::vector<int> LzwEncode(const std::vector<uint8_t>& data) {
    std::vector<int> codes{256};
    std::map<std::string, int> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
    };
    reset();
    int next = 258;
    std::string w;
    for (uint8_t b : data) {
        std::string wc = w + static_cast<char>(b);
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        codes.push_back(table[w]);
        table[wc] = next++;
        w = std::string(1, static_cast<char>(b));
        if (next == 4094) {
            codes.push_back(table[w]);
            codes.push_back(256);
            reset();
            next = 258;
            w.clear();
        }
    }
    if (!w.empty()) codes.push_back(table[w]);
    codes.push_back(257);
    return codes;
}

long LzwDecodeAll(const std::string& stream, std::vector<uint8_t>* out, size_t chunk) {
    auto file = TiffTest::MemoryFileWith(stream);
    BufIo io(file.get());
    LzwDecoder lzw;
    EXPECT_EQ(lzw.Begin(), 0);
    long total = 0;
    for (;;) {
        size_t at = out->size();
        out->resize(at + chunk);
        long got = lzw.Decode(io, out->data() + at, chunk);
        if (got < 0) return got;
        out->resize(at + static_cast<size_t>(got));
        total += got;
        if (static_cast<size_t>(got) < chunk) return total;
    }
}

}  // namespace

TEST(TiffPackBits, EncodesRunsLiteralsAndPairsAsTheFormatSays) {
    const uint8_t A = 0x41, B = 0x42;
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        std::vector<uint8_t> expected;
    } cases[] = {
        // 127 and 73 equal bytes: count bytes 1 - 127 = -126 (0x82), 1 - 73 = -72 (0xB8).
        {"200 equal", std::vector<uint8_t>(200, A), {0x82, A, 0xB8, A}},
        {"pair alone", {A, A}, {0xFF, A}},
        {"pair then single", {A, A, B}, {0x02, A, A, B}},
        {"single", {B}, {0x00, B}},
        {"literal then run", {A, B, B, B, B}, {0x00, A, 0xFD, B}},
        {"two pairs", {A, A, B, B}, {0xFF, A, 0xFF, B}},
    };
    for (const Case& c : cases) {
        std::string got = PackBitsOf(c.row);
        EXPECT_EQ(got, std::string(c.expected.begin(), c.expected.end())) << c.name;
    }
    // A literal of 300 distinct-neighbour bytes: pieces of 128, 128 and 44.
    std::vector<uint8_t> literal(300);
    for (size_t i = 0; i < literal.size(); ++i) literal[i] = static_cast<uint8_t>(i % 2 ? 1 : 2);
    std::string got = PackBitsOf(literal);
    ASSERT_EQ(got.size(), 300u + 3u);
    EXPECT_EQ(static_cast<uint8_t>(got[0]), 127);
    EXPECT_EQ(static_cast<uint8_t>(got[129]), 127);
    EXPECT_EQ(static_cast<uint8_t>(got[258]), 43);
}

TEST(TiffPackBits, RoundTripsRandomRowsAndRefusesOverruns) {
    std::mt19937 random(7);
    std::vector<uint8_t> rows(37 * 9);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = random() % 3 ? static_cast<uint8_t>(random() % 4) : 9;
    QzXMemoryFile file;
    file.Open(0x1002);
    {
        BufIo io(&file);
        ASSERT_GT(PackBitsEncode(io, rows.data(), 37, 9), 0);
        io.Flush();
    }
    file.Rewind();
    BufIo in(&file);
    std::vector<uint8_t> back(rows.size());
    EXPECT_EQ(PackBitsDecode(in, back.data(), 37, 9), static_cast<long>(rows.size()));
    EXPECT_EQ(back, rows);

    // -128 is skipped; a run longer than what is left is refused; a short
    // stream is refused.
    struct Bad {
        std::string stream;
        long expected;
    } cases[] = {
        {std::string("\x80\x01\x07\x08", 4), 2},
        {std::string("\xFD\x07", 2), -1},  // 4 bytes into 2
        {std::string("\x05\x01", 2), -1},  // literal of 6, 2 wanted
        {std::string("\x00", 1), -1},      // the file ends
    };
    for (const Bad& c : cases) {
        auto f = TiffTest::MemoryFileWith(c.stream);
        BufIo io(f.get());
        uint8_t out[2] = {0, 0};
        EXPECT_EQ(PackBitsDecode(io, out, 2, 1), c.expected);
    }
}

// Runs and literals of every length, encoded to several buffer windows, so
// that runs start, end and straddle at every place of a window.
TEST(TiffPackBits, RoundTripsAcrossManyBufferWindows) {
    std::mt19937 random(11);
    std::vector<uint8_t> rows;
    while (rows.size() < 97 * 300) {
        const size_t length = 1 + random() % 200;
        if (random() % 2) {
            rows.insert(rows.end(), length, static_cast<uint8_t>(random()));
        } else {
            for (size_t i = 0; i < length; ++i) rows.push_back(static_cast<uint8_t>(random()));
        }
    }
    rows.resize(97 * 300);
    QzXMemoryFile file;
    file.Open(0x1002);
    {
        BufIo io(&file);
        ASSERT_GT(PackBitsEncode(io, rows.data(), 97, 300), long(3 * BufIo::kBufferSize));
        io.Flush();
    }
    file.Rewind();
    BufIo in(&file);
    std::vector<uint8_t> back(rows.size());
    EXPECT_EQ(PackBitsDecode(in, back.data(), 97, 300), static_cast<long>(rows.size()));
    EXPECT_TRUE(back == rows);
}

TEST(TiffLzw, DecodesEarlyChangeClearAndKwKwK) {
    // "ABABABA": A, B, 258 (AB), 260 (ABA, the code being defined).
    std::vector<uint8_t> out;
    EXPECT_EQ(LzwDecodeAll(LzwStream({256, 'A', 'B', 258, 260, 257}), &out, 64), 7);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ABABABA");

    // Long data through every width and a Clear, handed out in odd chunks so
    // that strings are split between calls.
    std::mt19937 random(3);
    std::vector<uint8_t> data(200000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(random() % 5 == 0 ? random() % 256 : (i / 7) % 4);
    std::vector<int> codes = LzwEncode(data);
    ASSERT_GT(std::count(codes.begin(), codes.end(), 256), 1);
    for (size_t chunk : {size_t(1), size_t(5), size_t(4096), data.size()}) {
        out.clear();
        EXPECT_EQ(LzwDecodeAll(LzwStream(codes), &out, chunk), static_cast<long>(data.size()));
        EXPECT_TRUE(out == data) << chunk;
    }
}

TEST(TiffLzw, RefusesCodesBeyondTheTable) {
    std::vector<uint8_t> out;
    // A code above the next free one.
    EXPECT_EQ(LzwDecodeAll(LzwStream({256, 'A', 300, 257}), &out, 64), -1);
    // The first code after Clear must be a byte.
    out.clear();
    EXPECT_EQ(LzwDecodeAll(LzwStream({256, 258, 257}), &out, 64), -1);
    // Without Clear the table fills: entry 4096 would be needed.
    std::vector<int> codes{256};
    for (int i = 0; i < 4096 - 258 + 2; ++i) codes.push_back('a');
    codes.push_back(257);
    out.clear();
    EXPECT_EQ(LzwDecodeAll(LzwStream(codes), &out, 1 << 20), -1);
}

TEST(TiffLzw, UndoesThePredictorPerSampleDistance) {
    std::vector<uint8_t> rgb = {10, 20, 30, 1, 2, 3, 255, 1, 0};
    UndoHorizontalPredictor(rgb.data(), 9, 1, 3);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{10, 20, 30, 11, 22, 33, 10, 23, 33}));
    std::vector<uint8_t> grey = {5, 1, 1, 250, 5, 1, 1, 1};
    UndoHorizontalPredictor(grey.data(), 4, 2, 1);
    EXPECT_EQ(grey, (std::vector<uint8_t>{5, 6, 7, 1, 5, 6, 7, 8}));
}

TEST(TiffCcitt, DecodesModifiedHuffmanRows) {
    struct Case {
        const char* name;
        std::string bits;  // codes as T.4 writes them
        int width;
        bool eol;
        int result;
        std::vector<uint8_t> rows;
    } cases[] = {
        // white 3 (1000), black 2 (11), white 3 (1000).
        {"runs",
         "1000"
         "11"
         "1000",
         8,
         false,
         0,
         {0x18}},
        // white 0, black 4, then an end-of-line code ends the row early.
        {"eol inside a row",
         "00110101"
         "011"
         "000000000001",
         16,
         false,
         0,
         {0xF0, 0x00}},
        // make-up 64 plus terminating 6 white, then black 10.
        {"make-up code",
         "11011"
         "1110"
         "0000100",
         80,
         false,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xFF}},
        // Two byte-aligned rows: white 8 / black 8.
        {"aligned rows",
         "10011"
         "000"
         "00110101"
         "000101",
         8,
         false,
         0,
         {0x00, 0xFF}},
        // With end-of-line codes: opening code, row, code, row.
        {"eol rows",
         "000000000001"
         "10011"
         "000000000001"
         "00110101"
         "000101",
         8,
         true,
         0,
         {0x00, 0xFF}},
        // After a row only 10 zero bits and a one: not an end-of-line code.
        {"short eol",
         "10011"
         "00000000001"
         "10011",
         8,
         true,
         -1,
         {0x00, 0x00}},
        // A run past the row's end.
        {"run too long", "10100", 8, false, -1, {0x00}},
    };
    for (const Case& c : cases) {
        std::string bytes;
        std::string bits = c.bits;
        while (bits.size() % 8) bits.push_back('0');
        for (size_t i = 0; i < bits.size(); i += 8)
            bytes.push_back(static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
        auto file = TiffTest::MemoryFileWith(bytes);
        BufIo io(file.get());
        const size_t rowBytes = (c.width + 7) / 8;
        std::vector<uint8_t> out(c.rows.size(), 0xAA);
        EXPECT_EQ(CcittMhDecode(io, out.data(), rowBytes, out.size(), c.width, c.eol), c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_EQ(out, c.rows) << c.name;
        }
    }
}

TEST(TiffBufIo, ReversesEveryByteOnceForFillOrder2) {
    auto file = TiffTest::MemoryFileWith(std::string("\x01\x80\xF0\x35", 4));
    BufIo io(file.get());
    io.SetReverseBits(true);
    EXPECT_EQ(io.GetByte(), 0x80);
    uint8_t rest[3];
    ASSERT_EQ(io.Read(rest, 3), 0);
    EXPECT_EQ(rest[0], 0x01);
    EXPECT_EQ(rest[1], 0x0F);
    EXPECT_EQ(rest[2], 0xAC);
    EXPECT_EQ(io.GetByte(), -1);
    EXPECT_EQ(io.Error(), -1);
}
