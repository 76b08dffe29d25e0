// The 3 x 3 convolution pipe against two independent tools, ImageMagick's
// -morphology Convolve and vips conv, with the same integer kernels on the
// same gray and RGB pictures. Only the interior is compared (the tools make
// up their own pixels beyond the edge). Whole-number kernels must agree
// exactly; where a division rounds differently, a level or two may differ.
#include "../PipeTestSupport.h"

#include "core/filters/QzMTF3x3.h"

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include "tests/support/TestTempDir.h"

namespace {

using namespace pipetest;

void WritePnm(const std::string& path, const Block& b) {
    std::ofstream f(path, std::ios::binary);
    f << (b.bpp == 3 ? "P6" : "P5") << "\n" << b.width << " " << b.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(b.px.data()), std::streamsize(b.px.size()));
}

// Reads the binary PNM the tools write (header fields may carry comments).
bool ReadPnm(const std::string& path, Block& b) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    f >> magic;
    auto field = [&f]() {
        int value = -1;
        while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
        f >> value;
        return value;
    };
    b.width = field();
    b.height = field();
    const int maxval = field();
    f.get();
    if (!f || maxval != 255 || (magic != "P5" && magic != "P6")) return false;
    b.bpp = magic == "P6" ? 3 : 1;
    b.px.assign(size_t(b.width) * b.height * b.bpp, 0);
    f.read(reinterpret_cast<char*>(b.px.data()), std::streamsize(b.px.size()));
    return bool(f);
}

// Gradients, hard steps and noise, so kernels see every kind of neighbourhood.
Block Picture(int bpp) {
    Block b = Random(96, 64, bpp, 42);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            for (int c = 0; c < bpp; ++c) {
                uint8_t& v = b.At(x, y, c);
                if (x < 32)
                    v = uint8_t(x * 8 + y + c * 20);
                else if (x < 64)
                    v = ((x / 5 + y / 7 + c) % 2) ? 230 : 20;
                else
                    v = uint8_t(120 + v / 8);
            }
    return b;
}

struct PeerKernel {
    const char* name;
    std::array<int, 9> weights;  // row by row from the top left
    int divisor;
    int bias;
};

const PeerKernel kKernels[] = {
    {"emboss", {-1, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 128},
    {"sobel x", {1, 0, -1, 2, 0, -2, 1, 0, -1}, 1, 128},
    {"sobel y", {1, 2, 1, 0, 0, 0, -1, -2, -1}, 1, 128},
    {"sharpen", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
    {"smooth", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
};

Block Ours(const PeerKernel& k, const Block& picture) {
    QzMTF3x3 pipe;
    double w[9];
    for (int i = 0; i < 9; ++i) w[i] = double(k.weights[i]) / k.divisor;
    pipe.SetKernel(w);
    pipe.SetBias(k.bias);
    const PipeRun run = RunPipe(pipe, picture, picture.width - 2, picture.height - 2);
    EXPECT_EQ(run.result, kQzOk);
    return run.out;
}

void ExpectInteriorClose(const Block& ours, const Block& peer, int tolerance) {
    ASSERT_EQ(peer.width, ours.width + 2);
    ASSERT_EQ(peer.height, ours.height + 2);
    ASSERT_EQ(peer.bpp, ours.bpp);
    int worst = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x)
            for (int c = 0; c < ours.bpp; ++c)
                worst = std::max(worst,
                                 std::abs(int(ours.At(x, y, c)) - int(peer.At(x + 1, y + 1, c))));
    EXPECT_LE(worst, tolerance);
}

// Whole-number kernels give exact sums everywhere; a divided kernel is rounded
// by the tools where ours rounds toward minus infinity.
int Tolerance(const PeerKernel& k) { return k.divisor == 1 ? 0 : 2; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(ConvolutionPeer, ImageMagickMorphologyConvolve) {
    TestTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (int bpp : {1, 3}) {
        const Block picture = Picture(bpp);
        const std::string in = dir.path() + (bpp == 3 ? "/in.ppm" : "/in.pgm");
        WritePnm(in, picture);
        for (const PeerKernel& k : kKernels) {
            SCOPED_TRACE(testing::Message() << k.name << " bpp " << bpp);
            // Convolve turns the kernel by 180 degrees; ours is applied as
            // written, so hand it over turned.
            std::ostringstream kernel;
            kernel << "3x3:";
            for (int i = 8; i >= 0; --i)
                kernel << (i < 8 ? "," : "") << double(k.weights[i]) / k.divisor;
            const std::string out = dir.path() + (bpp == 3 ? "/im.ppm" : "/im.pgm");
            const std::string cmd =
                "convert " + Quote(in) +
                " -define convolve:bias=" + std::to_string(k.bias * 100.0 / 255.0) +
                "% -morphology Convolve " + Quote(kernel.str()) + " " + Quote(out) + " 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            Block peer;
            ASSERT_TRUE(ReadPnm(out, peer)) << out;
            ExpectInteriorClose(Ours(k, picture), peer, Tolerance(k));
        }
    }
}

TEST(ConvolutionPeer, VipsConv) {
    TestTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (int bpp : {1, 3}) {
        const Block picture = Picture(bpp);
        const std::string in = dir.path() + (bpp == 3 ? "/in.ppm" : "/in.pgm");
        WritePnm(in, picture);
        for (const PeerKernel& k : kKernels) {
            SCOPED_TRACE(testing::Message() << k.name << " bpp " << bpp);
            // A vips matrix: width height scale offset, then the rows.
            const std::string mask = dir.path() + "/kernel.mat";
            {
                std::ofstream f(mask);
                f << "3 3 " << k.divisor << " " << k.bias << "\n";
                for (int i = 0; i < 9; ++i) f << k.weights[i] << (i % 3 == 2 ? "\n" : " ");
            }
            const std::string out = dir.path() + (bpp == 3 ? "/vips.ppm" : "/vips.pgm");
            const std::string cmd = "vips conv " + Quote(in) + " " + Quote(out) + " " +
                                    Quote(mask) + " --precision integer 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            Block peer;
            ASSERT_TRUE(ReadPnm(out, peer)) << out;
            ExpectInteriorClose(Ours(k, picture), peer, Tolerance(k));
        }
    }
}

}  // namespace
