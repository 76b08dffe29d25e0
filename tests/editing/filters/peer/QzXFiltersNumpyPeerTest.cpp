// The tone and neighbourhood filters held byte for byte against a numpy
// reference written from their formulas (filter_oracle.py beside this file),
// and the filters libvips also has against libvips' own command-line tool:
// on a noisy picture of an odd size and on a photograph-like JPEG made here,
// over the whole picture and through a feathered lasso.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/tone/QzXToneFilters.h"
#include "tests/editing/filters/FilterTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Runs a command through the shell and returns its standard output as raw bytes, zeros included.
// The exit status is dropped and a pipe that cannot be opened gives an empty string, so callers
// judge success by the content: an "ok" marker or an exact byte count.
std::string PeerOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Prefers the interpreter at the fixed path and falls back to whichever python3 the PATH finds.
std::string PeerPython() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a peer program is started on it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A binary PPM's pixels, empty when it is not one of width x height.
std::vector<uint8_t> ReadPpm(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic;
    // Skip comments between the header's fields.
    auto field = [&in](int& v) {
        in >> std::ws;
        // A comment runs to the end of its line and several may follow each other, hence a loop
        // that skips white space again after each.
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
        in >> v;
    };
    field(w), field(h), field(maxval);
    // Exactly one white-space byte separates the header from the pixels. Skipping more would
    // swallow leading pixels whose value happens to be 10 or 32.
    in.get();
    if (magic != "P6" || w != width || h != height || maxval != 255) return {};
    std::vector<uint8_t> px(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    // A file with too few pixel bytes leaves the stream failed and counts as unreadable, rather
    // than giving a picture padded with zeros.
    return in ? px : std::vector<uint8_t>{};
}

// Writes the header form ReadPpm accepts: P6, maximum 255 and a single newline before the pixels.
// The stream closes on return, so a command may read the file straight away.
void WritePpm(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// Ties one run of our filter to the same run of the reference. The oracle text and the words state
// the same parameters twice, so a change to one needs the same change to the other.
struct PeerFilterCase {
    std::string oracle;  // the reference's name for the case, with its words
    // Returns a new filter that the caller owns; CompareAll puts it in a unique_ptr.
    std::function<QzXPipeFilter*()> make;
    // The parameter block as 16-bit values; when empty, LoadParameters is not called at all.
    std::vector<int16_t> words;
    // Also run through the feathered lasso: one case of each filter is
    // enough there, the edge values need the whole picture only.
    bool throughLasso = false;
};

// Turns a filter type into a factory, so the case table can list different classes and each case
// starts from a fresh object with no parameters left over.
template <class Filter>
std::function<QzXPipeFilter*()> Maker() {
    return [] { return new Filter; };
}

// The outline's five values fill eight words: the first two take one each, the last three are each
// followed by a zero word, so 8,1,2,1,0 becomes 8, 1, 2, 0, 1, 0, 0, 0. Each of the ten filters
// has one case marked for the lasso; a filter added without one would go untested there.
std::vector<PeerFilterCase> PeerCases() {
    return {
        {"brightness:1", Maker<QzXFilterBrightness>(), {1}},
        {"brightness:2", Maker<QzXFilterBrightness>(), {2}},
        {"brightness:100", Maker<QzXFilterBrightness>(), {100}},
        {"brightness:-100", Maker<QzXFilterBrightness>(), {-100}},
        {"brightness:-37", Maker<QzXFilterBrightness>(), {-37}, true},
        {"contrast:100", Maker<QzXFilterContrast>(), {100}},
        {"contrast:-100", Maker<QzXFilterContrast>(), {-100}},
        {"contrast:33", Maker<QzXFilterContrast>(), {33}, true},
        {"balance:100,0,0", Maker<QzXFilterColorBalance>(), {100, 0, 0}},
        {"balance:0,0,100", Maker<QzXFilterColorBalance>(), {0, 0, 100}},
        {"balance:-55,31,-7", Maker<QzXFilterColorBalance>(), {-55, 31, -7}, true},
        {"gamma:10", Maker<QzXFilterGamma>(), {10}},
        {"gamma:8", Maker<QzXFilterGamma>(), {8}},
        {"gamma:13", Maker<QzXFilterGamma>(), {13}, true},
        {"gamma:22", Maker<QzXFilterGamma>(), {22}},
        {"autolevels", Maker<QzXFilterAutoHighShadow>(), {}, true},
        {"sepia", Maker<QzXFilterNewSepia>(), {}, true},
        {"blur:100,0", Maker<QzXFilterBlur>(), {100, 0}},
        {"blur:40,0", Maker<QzXFilterBlur>(), {40, 0}},
        {"blur:70,6", Maker<QzXFilterBlur>(), {70, 6}, true},
        {"sharpen:90,0", Maker<QzXFilterSharpen>(), {90, 0}, true},
        {"sharpen:30,-5", Maker<QzXFilterSharpen>(), {30, -5}},
        {"emboss:135,0", Maker<QzXFilterEmboss>(), {135, 0}},
        {"emboss:100,60", Maker<QzXFilterEmboss>(), {100, 60}, true},
        {"outline:8,1,1,1,1", Maker<QzXFilterOutline>(), {8, 1, 1, 0, 1, 0, 1, 0}, true},
        {"outline:8,1,2,1,0", Maker<QzXFilterOutline>(), {8, 1, 2, 0, 1, 0, 0, 0}},
    };
}

// Supplies the pictures and the comparison for the peer tests. Pictures and masks go to the peers
// as files in a temporary directory, and results come back through a pipe or another file there.
class QzXFiltersNumpyPeerTest : public FilterPictureTest
{
protected:
    // Both sides are odd and a row is 3093 bytes, not a multiple of four, so a mistake about row
    // padding shifts pixels and shows.
    static constexpr int kWidth = 1031;
    static constexpr int kHeight = 767;

    // A photograph-like JPEG made by ImageMagick and decoded by it: soft
    // colour clouds with the blocks and ringing of JPEG compression.
    std::unique_ptr<QzXTmmImage> JpegPicture() {
        const std::string jpeg = temp_.Path("photo.jpg");
        // The fixed seed asks for the same clouds on each run. The "ok" is echoed only when
        // convert succeeds, which stands in for the exit status PeerOutput drops.
        const std::string made =
            PeerOutput("convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                       " -seed 7 plasma:orange-navy -quality 85 '" + jpeg + "' 2>&1 && echo ok");
        if (made.find("ok") == std::string::npos) return nullptr;
        const std::string rgb = PeerOutput("convert '" + jpeg + "' -depth 8 rgb:- 2>/dev/null");
        // Must be exactly 1031 x 767 x 3 = 2372331 bytes; a failed decode yields fewer, and
        // PutPixels below would read past the end.
        if (rgb.size() != size_t(kWidth) * kHeight * 3) return nullptr;
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) return nullptr;
        if (picture->PutPixels(reinterpret_cast<const uint8_t*>(rgb.data()), size_t(kWidth) * 3,
                               picture->GetBounds(), kQzChanThree, 1, 0) != kQzOk)
            return nullptr;
        return picture;
    }

    // Runs every case on picture with our filters and with the reference and
    // compares them.
    void CompareAll(QzXImage& picture, const char* what) {
        SCOPED_TRACE(what);
        // Both sides start from these bytes: the reference reads them from a file, our filters
        // from the picture itself.
        const std::vector<uint8_t> before = Bytes(picture, kQzChanThree, 3);
        QzRect rect;
        picture.GetSelectionRect(rect);
        // A dash tells the reference that there is no mask; otherwise it gets the path of a file
        // with one byte per pixel.
        std::string maskArg = "-";
        if (picture.HasMask()) {
            maskArg = temp_.Path("mask.raw");
            WriteFileBytes(maskArg, Bytes(picture, kQzChanMask, 1));
        }
        WriteFileBytes(temp_.Path("picture.rgb"), before);
        std::vector<PeerFilterCase> cases = PeerCases();
        if (picture.HasMask())
            std::erase_if(cases, [](const PeerFilterCase& c) { return !c.throughLasso; });
        std::string command = PeerPython() +
                              " '" VP_SOURCE_DIR "/tests/editing/filters/peer/filter_oracle.py' '" +
                              temp_.Path("picture.rgb") + "' " + std::to_string(kWidth) + " " +
                              std::to_string(kHeight) + " '" + maskArg + "' " +
                              std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                              std::to_string(rect.right) + " " + std::to_string(rect.bottom);
        // The reference answers with one whole picture per name, joined in the order given, so
        // case i starts at byte i x size.
        for (const PeerFilterCase& c : cases) command += " " + c.oracle;
        const std::string expected = PeerOutput(command + " 2>/dev/null");
        const size_t size = before.size();
        // Has to come before the loop, which points into this output without further checks. The
        // 26 cases of a whole picture need 61680606 bytes.
        ASSERT_EQ(expected.size(), size * cases.size()) << "the numpy reference did not run";

        for (size_t i = 0; i < cases.size(); ++i) {
            const PeerFilterCase& c = cases[i];
            SCOPED_TRACE(c.oracle);
            std::unique_ptr<QzXPipeFilter> filter(c.make());
            // The filter writes into a clone, so the source stays untouched for the cases that
            // follow.
            std::unique_ptr<QzXImage> target(picture.Clone());
            if (!c.words.empty()) {
                std::vector<uint8_t> block;
                // Low byte first. The cast to unsigned before the shift keeps negative values
                // right: -37 is 0xFFDB and is stored as DB, FF.
                for (int16_t v : c.words)
                    block.push_back(uint8_t(v & 0xFF)), block.push_back(uint8_t(uint16_t(v) >> 8));
                ASSERT_EQ(filter->LoadParameters(block.data(), block.size()), 1);
            }
            filter->EnableDialog(0);
            filter->SetSource(&picture, nullptr);
            filter->SetTarget(target.get(), nullptr);
            ASSERT_EQ(filter->Execute(), kQzOk);
            const std::vector<uint8_t> ours = Bytes(*target, kQzChanThree, 3);
            const auto* want = reinterpret_cast<const uint8_t*>(expected.data()) + i * size;
            size_t wrong = 0, first = size;
            for (size_t k = 0; k < size; ++k)
                if (ours[k] != want[k]) {
                    // Remembers only the first difference; the loop goes on to count the rest.
                    if (!wrong) first = k;
                    ++wrong;
                }
            // The message is evaluated only on failure, so ours[first] is not read while first
            // still equals size. An index of 3097 reads as pixel 1032, x 1, y 1, channel 1.
            EXPECT_EQ(wrong, 0u) << "first at pixel " << first / 3 << " (x " << first / 3 % kWidth
                                 << ", y " << first / 3 / kWidth << ") channel " << first % 3
                                 << ": ours " << int(ours[first]) << ", numpy " << int(want[first]);
            if (picture.HasMask()) {
                // The filter may change pixels but must leave the selection as it was.
                EXPECT_EQ(Bytes(*target, kQzChanMask, 1), Bytes(picture, kQzChanMask, 1));
            }
        }
    }

    // Its files have fixed names and are overwritten by the next comparison in the same test.
    TestTempDir temp_;
};

TEST_F(QzXFiltersNumpyPeerTest, NoisyPictureWholeAndThroughAFeatheredLasso) {
    auto picture = NoisyPicture(kQzPixRGB, kWidth, kHeight);
    ASSERT_NE(picture, nullptr);
    CompareAll(*picture, "whole picture");
    // Comes after the whole-picture run because it changes the picture: from here HasMask decides
    // that only the lasso cases are run.
    SelectFeatheredLasso(*picture, 3);
    CompareAll(*picture, "feathered lasso");
}

TEST_F(QzXFiltersNumpyPeerTest, JpegPictureWholeAndThroughAFeatheredLasso) {
    auto picture = JpegPicture();
    // Asserted before use, since JpegPicture returns null when convert is missing or fails.
    ASSERT_NE(picture, nullptr) << "ImageMagick could not make the test JPEG";
    CompareAll(*picture, "whole picture");
    SelectFeatheredLasso(*picture, 2);
    CompareAll(*picture, "feathered lasso");
}

// Brightness and colour balance add a constant per channel, which is
// `vips linear` with gain 1; emboss is a 3 x 3 correlation plus the bias,
// which is `vips conv` on the picture set in a frame of its own edge pixels
// (the emboss repeats them beyond the picture), followed by the grey that
// keeps the largest channel.
TEST_F(QzXFiltersNumpyPeerTest, LinearAndConvolutionEqualLibvips) {
    auto picture = JpegPicture();
    ASSERT_NE(picture, nullptr) << "ImageMagick could not make the test JPEG";
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    const std::string in = temp_.Path("in.ppm");
    const std::string out = temp_.Path("out.ppm");
    WritePpm(in, before, kWidth, kHeight);
    // Applies one of our filters to a clone and returns the pixels, so the same picture serves all
    // the linear and convolution cases.
    auto run = [&](QzXPipeFilter& filter, std::vector<int16_t> words) {
        std::unique_ptr<QzXImage> target(picture->Clone());
        std::vector<uint8_t> block;
        for (int16_t v : words)
            block.push_back(uint8_t(v & 0xFF)), block.push_back(uint8_t(uint16_t(v) >> 8));
        EXPECT_EQ(filter.LoadParameters(block.data(), block.size()), 1);
        filter.EnableDialog(0);
        filter.SetSource(picture.get(), nullptr);
        filter.SetTarget(target.get(), nullptr);
        EXPECT_EQ(filter.Execute(), kQzOk);
        return Bytes(*target, kQzChanThree, 3);
    };

    struct LinearCase {
        // Picks the filter: colour balance takes three words, brightness one.
        bool balance;
        std::vector<int16_t> words;
        // Worked out by hand from the offset formulas; the leading space keeps
        // a negative first value from reading as an option.
        const char* offsets;
    };
    const LinearCase linear[] = {
        {false, {100}, "60 60 60"},       // 100 x 60 / 100
        {false, {-45}, "-27 -27 -27"},    // -45 x 60 / 100
        {false, {2}, "1 1 1"},            // 120 / 100 truncates to 1
        {true, {100, 0, 0}, "25 -15 0"},  // red + 25, green - 15
        {true, {0, 0, 100}, "-5 -5 20"},  // blue + 20, red and green - 5
        {true, {-40, 70, 10}, "-24 19 -12"},
    };
    for (const LinearCase& c : linear) {
        SCOPED_TRACE(c.offsets);
        // Gain 1 on each channel leaves only the offset to act, and --uchar brings the result back
        // to 8 bits. The status is asserted so that a failed command cannot leave the previous
        // case's output to be compared.
        ASSERT_EQ(std::system(("vips linear '" + in + "' '" + out + "' '1 1 1' ' " + c.offsets +
                               "' --uchar 2>/dev/null")
                                  .c_str()),
                  0);
        const std::vector<uint8_t> peer = ReadPpm(out, kWidth, kHeight);
        ASSERT_FALSE(peer.empty());
        std::unique_ptr<QzXPipeFilter> filter;
        if (c.balance)
            filter = std::make_unique<QzXFilterColorBalance>();
        else
            filter = std::make_unique<QzXFilterBrightness>();
        // Compared as a plain bool, so a failure names the case through the trace without listing
        // pixels.
        EXPECT_TRUE(run(*filter, c.words) == peer);
    }

    struct ConvCase {
        int angle;
        int depth;
        const char* matrix;  // row by row from the top, then the bias
    };
    // The bias is 128 + depth x 64 / 100: depth 100 gives 192, -100 gives 64 and 50 gives 160. The
    // +1 and -1 sit on opposite sides of the centre along the angle.
    const ConvCase conv[] = {
        {0, 0, "0 0 0\n-1 0 1\n0 0 0\n128"},
        {45, 100, "0 0 1\n0 0 0\n-1 0 0\n192"},
        {225, -100, "0 0 -1\n0 0 0\n1 0 0\n64"},
        {100, 50, "-1 0 0\n0 0 0\n0 0 1\n160"},  // not a multiple of 45: 315
    };
    // One pixel of frame is enough for a 3 x 3 kernel. Whatever vips does at the border of the
    // 1033 x 769 picture stays in the frame, which the crop at 1, 1 removes.
    const std::string framed = temp_.Path("framed.v");
    ASSERT_EQ(
        std::system(("vips embed '" + in + "' '" + framed + "' 1 1 " + std::to_string(kWidth + 2) +
                     " " + std::to_string(kHeight + 2) + " --extend copy 2>/dev/null")
                        .c_str()),
        0);
    for (const ConvCase& c : conv) {
        SCOPED_TRACE(c.angle);
        std::string rows = c.matrix;
        // The text after the last newline is the bias; the three rows before it are the kernel.
        const std::string bias = rows.substr(rows.rfind('\n') + 1);
        rows = rows.substr(0, rows.rfind('\n'));
        // The header of a vips matrix file is width, height, scale and offset, so scale 1 keeps
        // the sum as it is and the bias is added as the offset.
        std::ofstream(temp_.Path("k.mat")) << "3 3 1 " << bias << "\n" << rows << "\n";
        // Joined with && so that a failed convolution also fails the assertion, instead of
        // cropping an older conv.v.
        ASSERT_EQ(
            std::system(("vips conv '" + framed + "' '" + temp_.Path("conv.v") + "' '" +
                         temp_.Path("k.mat") + "' --precision integer 2>/dev/null && " +
                         "vips crop '" + temp_.Path("conv.v") + "' '" + out + "' 1 1 " +
                         std::to_string(kWidth) + " " + std::to_string(kHeight) + " 2>/dev/null")
                            .c_str()),
            0);
        std::vector<uint8_t> peer = ReadPpm(out, kWidth, kHeight);
        ASSERT_FALSE(peer.empty());
        for (size_t p = 0; p < peer.size(); p += 3) {
            // The channels are already limited to 0 to 255 here. Taking the largest afterwards
            // gives the same grey as limiting the largest sum would.
            const uint8_t grey = std::max({peer[p], peer[p + 1], peer[p + 2]});
            peer[p] = peer[p + 1] = peer[p + 2] = grey;
        }
        QzXFilterEmboss emboss;
        EXPECT_TRUE(run(emboss, {int16_t(c.angle), int16_t(c.depth)}) == peer);
    }
}

}  // namespace
