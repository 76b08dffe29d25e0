// The editing filter commands on a 24-megapixel tiled picture, each run as
// the image document runs it (an undo snapshot of the picture, then the
// filter from the snapshot into the picture), beside the same operation of
// libvips in the same process, and beside ImageMagick's convert for the two
// that libvips lacks (levels stretch and palette mapping) on the same pixels
// written as a PPM file. The pixel filters run once more through a feathered
// lasso. Last, the mask of a 2000-point lasso with feather 1 on 12 MP.
//
// Prints the median of alternated runs of each side and ours / peer, one
// thread on each side (convert runs as its own process, reading and writing
// the PPM file, so its figure includes that).
//   filter_commands_vs_peers [runs]     (3 runs when not given)
#include <vips/vips.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPeers.h"
#include "bench/BenchPicture.h"
#include "core/base/QzList.h"
#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/filters/base/QzXPipeFilter.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "editing/filters/mode/QzXModeChangeFilters.h"
#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/tone/QzXToneFilters.h"
#include "editing/masks/QzXMaskSelect.h"

namespace {

// The peer: the lazy result written into a memory image, which makes vips
// compute every pixel.
bool Compute(VipsImage* result) {
    if (!result) return false;
    VipsImage* memory = vips_image_new_memory();
    const bool ok = vips_image_write(result, memory) == 0;
    g_object_unref(memory);
    g_object_unref(result);
    return ok;
}

// One filter command as the document runs it: the snapshot first, then the
// filter from the snapshot into the picture, which then replaces it.
bool RunCommand(QzXImageFilterBase& filter, QzXTmmImage& picture,
                const std::vector<int16_t>& words) {
    std::unique_ptr<QzXImage> target(picture.Clone());
    if (!target) return false;
    if (!words.empty()) {
        std::vector<uint8_t> block;
        for (int16_t v : words)
            block.push_back(uint8_t(v & 0xFF)), block.push_back(uint8_t(uint16_t(v) >> 8));
        if (filter.LoadParameters(block.data(), block.size()) != 1) return false;
    }
    filter.EnableDialog(0);
    filter.ResetState();
    filter.SetSource(&picture, nullptr);
    filter.SetTarget(target.get(), nullptr);
    return filter.Execute() == 0;
}

// The lasso the feathered runs select: a wavy ring of n points around the
// middle of a w x h picture.
std::vector<QzPoint> Lasso(int n, int w, int h) {
    std::vector<QzPoint> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 0.4 + 0.05 * std::sin(a * 17);
        points.push_back(
            {int16_t(w / 2 + r * w * std::cos(a)), int16_t(h / 2 + r * h * std::sin(a))});
    }
    return points;
}

bool SelectLasso(QzXImage& picture, int n, int feather) {
    std::vector<QzPoint> points = Lasso(n, picture.GetWidth(), picture.GetHeight());
    QzList list;
    for (QzPoint& p : points) list.Add(&p);
    return QzXMaskSelect().MakeFromPolygon(&picture, &list, QzXMaskSelect::kNew, 1,
                                           int16_t(feather)) == 0;
}

bool RunTool(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    vips_cache_set_max(0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    vips_concurrency_set(1);
    QzThreadPool::Shared().SetThreadCount(1);
    if (TmmInitialize(0, uint64_t(2048) * 1024 * 1024, 0, nullptr, nullptr) != 0) return 1;

    std::vector<uint8_t> rgb = MakePixels();
    QzXTmmImage plain, lassoed;
    for (QzXTmmImage* p : {&plain, &lassoed})
        if (p->Create(kQzPixRGB, kWidth, kHeight, nullptr) != 0 ||
            p->PutPixels(rgb.data(), size_t(kWidth) * 3, p->GetBounds(), kQzChanThree, 1, 0) != 0)
            return 1;
    if (!SelectLasso(lassoed, 60, 1)) return 1;
    VipsImage* in =
        vips_image_new_from_memory(rgb.data(), rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    if (!in) return 1;

    char folder[] = "/tmp/vp-filter-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string ppm = std::string(folder) + "/in.ppm";
    const std::string out = std::string(folder) + "/out.ppm";
    if (!WritePpm(ppm.c_str(), rgb)) return 1;

    VipsImage* gauss =
        vips_image_new_matrixv(7, 1, 0.0147, 0.0832, 0.2355, 0.3332, 0.2355, 0.0832, 0.0147);
    VipsImage* emboss = vips_image_new_matrixv(3, 3, 0.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0);
    vips_image_set_double(emboss, "offset", 128);
    double gammaLut[256];
    for (int i = 0; i < 256; ++i)
        gammaLut[i] = std::trunc(255 * std::pow((i + 1) / 256.0, 1 / 1.3));
    VipsImage* lut = vips_image_new_matrix_from_array(256, 1, gammaLut, 256);
    VipsImage* lutUchar = nullptr;
    vips_cast_uchar(lut, &lutUchar, nullptr);

    struct Row {
        const char* name;
        std::function<QzXImageFilterBase*()> make;
        std::vector<int16_t> words;
        bool pixelFilter;  // also through the feathered lasso
        std::function<bool()> peer;
    };
    const double ones[3] = {1, 1, 1}, balance[3] = {25, -15, 0};
    const std::vector<Row> rows = {
        {"brightness 50 / vips linear",
         [] { return new QzXFilterBrightness; },
         {50},
         true,
         [&] {
             VipsImage* o = nullptr;
             vips_linear1(in, &o, 1.0, 30.0, "uchar", TRUE, nullptr);
             return Compute(o);
         }},
        {"colour balance / vips linear",
         [] { return new QzXFilterColorBalance; },
         {100, 0, 0},
         true,
         [&] {
             VipsImage* o = nullptr;
             vips_linear(in, &o, const_cast<double*>(ones), const_cast<double*>(balance), 3,
                         "uchar", TRUE, nullptr);
             return Compute(o);
         }},
        {"gamma 1.3 / vips maplut",
         [] { return new QzXFilterGamma; },
         {13},
         true,
         [&] {
             VipsImage* o = nullptr;
             vips_maplut(in, &o, lutUchar, nullptr);
             return Compute(o);
         }},
        {"blur 100 / vips convsep",
         [] { return new QzXFilterBlur; },
         {100, 0},
         true,
         [&] {
             VipsImage* o = nullptr;
             vips_convsep(in, &o, gauss, "precision", VIPS_PRECISION_INTEGER, nullptr);
             return Compute(o);
         }},
        {"emboss / vips conv",
         [] { return new QzXFilterEmboss; },
         {0, 0},
         true,
         [&] {
             VipsImage* o = nullptr;
             vips_conv(in, &o, emboss, "precision", VIPS_PRECISION_INTEGER, nullptr);
             return Compute(o);
         }},
        {"auto levels / convert -contrast-stretch",
         [] { return new QzXFilterAutoHighShadow; },
         {},
         true,
         [&] { return RunTool("convert '" + ppm + "' -contrast-stretch 2.5% '" + out + "'"); }},
        {"optimal palette / convert -remap",
         [] { return new QzXFilterModeChangePaletteCustom; },
         {},
         false,
         [&] {
             return RunTool("convert '" + ppm + "' -colors 256 '" + std::string(folder) +
                            "/map.ppm' && convert '" + ppm + "' -remap '" + std::string(folder) +
                            "/map.ppm' '" + out + "'");
         }},
        {"rotate left / vips rot",
         [] { return new QzXFilterRotate90Left; },
         {},
         false,
         [&] {
             VipsImage* o = nullptr;
             vips_rot(in, &o, VIPS_ANGLE_D270, nullptr);
             return Compute(o);
         }},
        {"rotate 180 / vips rot",
         [] { return new QzXFilterRotate180; },
         {},
         false,
         [&] {
             VipsImage* o = nullptr;
             vips_rot(in, &o, VIPS_ANGLE_D180, nullptr);
             return Compute(o);
         }},
        {"mirror / vips flip",
         [] { return new QzXFilterFlipHorizontal; },
         {},
         false,
         [&] {
             VipsImage* o = nullptr;
             vips_flip(in, &o, VIPS_DIRECTION_HORIZONTAL, nullptr);
             return Compute(o);
         }},
        {"resize to half / vips resize",
         [] { return new QzXFilterResize; },
         {kWidth / 2, kHeight / 2, 1, 0},
         false,
         [&] {
             VipsImage* o = nullptr;
             vips_resize(in, &o, 0.5, "kernel", VIPS_KERNEL_LINEAR, nullptr);
             return Compute(o);
         }},
    };

    std::printf(
        "6000 x 4000 RGB, tiled; undo snapshot included; medians of %d alternated runs, "
        "one thread on each side\n",
        runs);
    const BenchThreads used{QzThreadPool::Shared().GetThreadCount(), vips_concurrency_get()};
    for (const Row& row : rows) {
        std::unique_ptr<QzXImageFilterBase> filter(row.make());
        PrintTiming(
            row.name, "whole",
            TimeAlternated([&] { return RunCommand(*filter, plain, row.words); }, row.peer, runs),
            used);
        if (row.pixelFilter)
            PrintTiming(row.name, "lasso",
                        TimeAlternated([&] { return RunCommand(*filter, lassoed, row.words); },
                                       row.peer, runs),
                        used);
    }
    {
        // Crop: ours needs a selection; vips crops the same rectangle.
        QzXTmmImage cropped;
        cropped.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        cropped.PutPixels(rgb.data(), size_t(kWidth) * 3, cropped.GetBounds(), kQzChanThree, 1, 0);
        cropped.FillValue(0, cropped.GetBounds(), kQzChanMask, 0);
        cropped.FillValue(255, QzRect(1000, 800, 5000, 3200), kQzChanMask, 0);
        cropped.SetHasMask(1);
        QzXFilterCrop crop;
        PrintTiming("crop 4000 x 2400 / vips crop", "whole",
                    TimeAlternated([&] { return RunCommand(crop, cropped, {}); },
                                   [&] {
                                       VipsImage* o = nullptr;
                                       vips_crop(in, &o, 1000, 800, 4000, 2400, nullptr);
                                       return Compute(o);
                                   },
                                   runs),
                    used);
    }

    // The lasso's mask alone: 2000 points, feather 1, on 12 MP.
    QzXTmmImage twelve;
    if (twelve.Create(kQzPixRGB, 4240, 2832, nullptr) == 0) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            SelectLasso(twelve, 2000, 1);
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%-34s %-8s ours %8.1f ms  (aim: under 100 ms)\n",
                    "2000-point lasso, feather 1, 12 MP", "", Median(times) * 1e3);
    }

    g_object_unref(lutUchar);
    g_object_unref(lut);
    g_object_unref(emboss);
    g_object_unref(gauss);
    g_object_unref(in);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    TmmTerminate();
    vips_shutdown();
    return 0;
}
