// Turning JPEG streams by moving their blocks: which sizes allow which turn
// for each colour sampling, that a turned stream shows the turned picture,
// that four quarter turns and two half turns give the very same picture
// back, the tables read for coding a picture anew, and streams that are no
// JPEG.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <string>
#include <vector>

#include "imagefiles/jpeg/QzJpegLosslessTurn.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

// Named: the helpers' plain names must not meet those of other test files
// compiled in one unity batch.
namespace lossless_turn_test {

struct Sampling {
    const char* name;
    int components, h, v;  // of the first component; the others are 1 x 1
};
constexpr Sampling k420{"4:2:0", 3, 2, 2};  // MCU 16 x 16
constexpr Sampling k422{"4:2:2", 3, 2, 1};  // MCU 16 x 8
constexpr Sampling k444{"4:4:4", 3, 1, 1};  // MCU 8 x 8
constexpr Sampling kGrey{"grey", 1, 1, 1};  // MCU 8 x 8

std::string Encode(const Sampling& sampling, int width, int height) {
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = sampling.components;
    spec.hSample = sampling.h;
    spec.vSample = sampling.v;
    return ImageFileTest::EncodeJpeg(spec);
}

struct Picture {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

Picture Decode(const std::string& jpeg) {
    Picture p;
    p.pixels = ImageFileTest::DecodeJpeg(jpeg, &p.width, &p.height, &p.components);
    return p;
}

// The picture turned in memory, the way the turn of the stream must show it.
Picture Turned(const Picture& in, QzJpegTurn turn) {
    Picture out = in;
    const bool quarter = turn != QzJpegTurn::kHalf;
    if (quarter) std::swap(out.width, out.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int tx = in.width - 1 - x, ty = in.height - 1 - y;  // half
            if (turn == QzJpegTurn::kRight) tx = in.height - 1 - y, ty = x;
            if (turn == QzJpegTurn::kLeft) tx = y, ty = in.width - 1 - x;
            for (int c = 0; c < in.components; ++c)
                out.pixels[(size_t(ty) * out.width + tx) * in.components + c] =
                    in.pixels[(size_t(y) * in.width + x) * in.components + c];
        }
    return out;
}

int MaxDifference(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

// The whole stream of a turn: the start marker before the turned blocks.
std::string TurnStream(const std::string& jpeg, QzJpegTurn turn,
                       QzJpegLosslessTurn::Result* result = nullptr) {
    QzJpegLosslessTurn turning;
    turning.Load(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    const QzJpegLosslessTurn::Result r = turning.Turn(turn);
    if (result) *result = r;
    if (r != QzJpegLosslessTurn::kTurned) return std::string();
    return std::string("\xFF\xD8", 2) + std::string(turning.Coded().begin(), turning.Coded().end());
}

const char* TurnName(QzJpegTurn turn) {
    return turn == QzJpegTurn::kRight ? "right" : turn == QzJpegTurn::kLeft ? "left" : "half";
}

TEST(JpegLosslessTurn, ASizeAllowsTheTurnsThatKeepTheCutBlocksRightAndBottom) {
    using R = QzJpegLosslessTurn::Result;
    const struct {
        Sampling sampling;
        int width, height;
        bool right, left, half;
    } cases[] = {
        {k420, 64, 48, true, true, true},
        {k420, 72, 48, true, false, false},  // the cut column would come first after a left turn
        {k420, 64, 40, false, true, false},  // the cut row would come first after a right turn
        {k420, 72, 40, false, false, false},
        {k422, 64, 40, true, true, true},  // 8 rows make a whole MCU here
        {k422, 64, 36, false, true, false},
        {k444, 60, 48, true, false, false},
        {kGrey, 64, 44, false, true, false},
    };
    for (const auto& c : cases) {
        const std::string original = Encode(c.sampling, c.width, c.height);
        const Picture before = Decode(original);
        for (QzJpegTurn turn : {QzJpegTurn::kRight, QzJpegTurn::kLeft, QzJpegTurn::kHalf}) {
            SCOPED_TRACE(std::string(c.sampling.name) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + " " + TurnName(turn));
            const bool whole = turn == QzJpegTurn::kRight  ? c.right
                               : turn == QzJpegTurn::kLeft ? c.left
                                                           : c.half;
            R result = R::kNotJpeg;
            const std::string turned = TurnStream(original, turn, &result);
            ASSERT_EQ(result, whole ? R::kTurned : R::kEdgeCannotTurn);
            if (!whole) continue;
            // The blocks moved: what a decoder shows is the turned picture,
            // within the rounding of sampling the colour the other way.
            const Picture after = Decode(turned);
            const Picture expected = Turned(before, turn);
            ASSERT_EQ(after.width, expected.width);
            ASSERT_EQ(after.height, expected.height);
            EXPECT_LE(MaxDifference(after, expected), 4);
        }
    }
}

TEST(JpegLosslessTurn, FourQuarterTurnsAndTwoHalfTurnsGiveTheSamePictureBack) {
    const struct {
        Sampling sampling;
        int width, height;
        std::vector<QzJpegTurn> turns;
    } cases[] = {
        {k420,
         64,
         48,
         {QzJpegTurn::kRight, QzJpegTurn::kRight, QzJpegTurn::kRight, QzJpegTurn::kRight}},
        {k422,
         64,
         48,
         {QzJpegTurn::kLeft, QzJpegTurn::kLeft, QzJpegTurn::kLeft, QzJpegTurn::kLeft}},
        {k444, 48, 32, {QzJpegTurn::kHalf, QzJpegTurn::kHalf}},
        {kGrey,
         40,
         24,
         {QzJpegTurn::kRight, QzJpegTurn::kRight, QzJpegTurn::kRight, QzJpegTurn::kRight}},
        // Cut blocks on the right: a right turn takes them to the bottom,
        // and a left turn brings them back.
        {k420, 72, 48, {QzJpegTurn::kRight, QzJpegTurn::kLeft}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sampling.name) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const std::string original = Encode(c.sampling, c.width, c.height);
        std::string stream = original;
        for (QzJpegTurn turn : c.turns) {
            stream = TurnStream(stream, turn);
            ASSERT_FALSE(stream.empty()) << TurnName(turn);
        }
        const Picture before = Decode(original), after = Decode(stream);
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        EXPECT_EQ(after.pixels, before.pixels);
    }
}

TEST(JpegLosslessTurn, TheTablesAreThoseTheStreamWasCodedWith) {
    for (const Sampling& sampling : {k420, kGrey}) {
        SCOPED_TRACE(sampling.name);
        ImageFileTest::JpegSpec spec;
        spec.components = sampling.components;
        spec.quality = 37;
        const std::string jpeg = ImageFileTest::EncodeJpeg(spec);
        QzJpegLosslessTurn turning;
        turning.Load(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
        QzJpegQuantTables tables;
        ASSERT_TRUE(turning.QuantTables(&tables));

        // The library's own reading of the same stream.
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
        jpeg_read_header(&d, TRUE);
        ASSERT_EQ(tables.components, d.num_components);
        for (int c = 0; c < d.num_components; ++c) {
            const int number = d.comp_info[c].quant_tbl_no;
            EXPECT_EQ(tables.componentTable[c], number);
            ASSERT_TRUE(tables.defined[number]);
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ(tables.values[number][i], d.quant_tbl_ptrs[number]->quantval[i]) << i;
        }
        jpeg_destroy_decompress(&d);
    }
}

TEST(JpegLosslessTurn, StreamsThatAreNoJpegAreNotTurned) {
    const std::string good = Encode(k420, 32, 32);
    const std::string cases[] = {
        "", "not a picture at all", good.substr(0, 40),  // cut inside the header
        std::string("\xFF\xD8\xFF\xDB\x00\x03\x00", 7),  // a table segment cut short
    };
    for (const std::string& bytes : cases) {
        QzJpegLosslessTurn turning;
        turning.Load(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(turning.Turn(QzJpegTurn::kRight), QzJpegLosslessTurn::kNotJpeg) << bytes.size();
        EXPECT_TRUE(turning.Coded().empty());
        QzJpegQuantTables tables;
        EXPECT_FALSE(turning.QuantTables(&tables)) << bytes.size();
    }
}

}  // namespace lossless_turn_test
