// Nearest-neighbour resizing against ImageMagick's -sample. With the sampling
// point at the start of each target cell it takes source pixel
// floor(source x i / target) on each axis, as the resized view does, so the
// two must agree exactly, for reductions and enlargements. The offset is a
// hair past 0 (-define sample:offset=0.00001, in percent) because the tool
// takes a tiny epsilon off it, which at 0 would drop every whole quotient to
// the pixel before; the hair is far smaller than the gap 1 / target between
// two positions, so it moves nothing else.
#include "../ViewTestSupport.h"

#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "tests/support/TestTempDir.h"

namespace {

using namespace viewtest;

void WritePpm(const std::string& path, int w, int h, const Bytes& px) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
}

bool ReadPpm(const std::string& path, int& w, int& h, Bytes& px) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic >> w >> h >> maxval;
    f.get();
    if (!f || magic != "P6" || maxval != 255) return false;
    px.assign(size_t(w) * h * 3, 0);
    f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    return bool(f);
}

TEST(ResizePeer, NearestEqualsImageMagickSample) {
    TestTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    QzXMemoryImage src;
    ASSERT_EQ(src.Create(kQzPixRGB, 211, 157, nullptr), kQzOk);
    Paint(src, [](int x, int y) { return Bytes{Hash(x, y, 0), Hash(x, y, 1), Hash(x, y, 2)}; });
    const std::string in = dir.path() + "/in.ppm", out = dir.path() + "/out.ppm";
    WritePpm(in, 211, 157, ReadAll(src, 0));

    const std::pair<int, int> sizes[] = {{100, 75}, {37, 160}, {422, 314},
                                         {500, 61}, {7, 5},    {211, 157}};
    for (auto [tw, th] : sizes) {
        SCOPED_TRACE(std::to_string(tw) + "x" + std::to_string(th));
        const std::string cmd = "convert '" + in + "' -define sample:offset=0.00001 -sample " +
                                std::to_string(tw) + "x" + std::to_string(th) + "! '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        int w = 0, h = 0;
        Bytes theirs;
        ASSERT_TRUE(ReadPpm(out, w, h, theirs));
        ASSERT_EQ(w, tw);
        ASSERT_EQ(h, th);

        QzXMemoryImage dst;
        ASSERT_EQ(dst.Create(kQzPixRGB, tw, th, nullptr), kQzOk);
        ASSERT_EQ(CopyImage(&dst, &src, kQzChanThree, 0, nullptr, 0), kQzOk);
        EXPECT_EQ(ReadAll(dst, 0), theirs);
    }
}

}  // namespace
