// The image core against libvips in one process, on the same 6000 x 4000 RGB
// picture in memory: the same operation on both sides (same taps, same
// sampler, same output size), each side made to compute its whole result
// into a memory picture. Ours runs as the program runs it: a view over the
// picture copied into a new memory picture with CopyImage.
//
// Prints the median of alternated runs of each side, ours / peer and the
// threads each side used, with one thread on each side and with every
// processor the process may use on each side.
//   core_vs_vips [runs]     (5 runs when not given)
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchPeers.h"
#include "bench/BenchPicture.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/image/QzXMemoryImage.h"
#include "core/threads/QzThreadPool.h"
#include "core/views/QzXResizedImage.h"
#include "core/views/QzXRotatedImage.h"

namespace {

// Ours: the view copied into a new memory picture of its size and type, as
// the program's commands make their results (CopyFrom).
bool CopyOut(QzXImage& view) {
    QzXMemoryImage out;
    return out.CopyFrom(&view, nullptr) == kQzOk;
}

// The peer: the lazy result written into a memory image, which makes vips
// compute every pixel; then both let go.
bool Compute(VipsImage* result) {
    if (!result) return false;
    VipsImage* memory = vips_image_new_memory();
    const bool ok = vips_image_write(result, memory) == 0;
    g_object_unref(memory);
    g_object_unref(result);
    return ok;
}

VipsImage* IntMask(int width, int height, const std::vector<double>& values, double scale) {
    VipsImage* mask = vips_image_new_matrix(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *VIPS_MATRIX(mask, x, y) = values[size_t(y * width + x)];
    vips_image_set_double(mask, "scale", scale);
    vips_image_set_double(mask, "offset", 0);
    return mask;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    // Every run must compute: no operation cache.
    vips_cache_set_max(0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    std::vector<uint8_t> rgb = MakePixels();
    QzXMemoryImage source;
    if (source.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk ||
        source.PutPixels(rgb.data(), size_t(kWidth) * 3, QzRect(0, 0, kWidth, kHeight),
                         kQzChanThree, 1, 0) != kQzOk)
        return 1;
    VipsImage* in =
        vips_image_new_from_memory(rgb.data(), rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    if (!in) return 1;

    // The Gaussian's taps in ten-thousandths (they sum to 1), as vips takes
    // an integer mask with its scale.
    VipsImage* gauss = IntMask(7, 1, {147, 832, 2355, 3332, 2355, 832, 147}, 10000);
    // The sharpen: 2 x original less the 5 x 5 box blur, in 25ths.
    std::vector<double> sharp(25, -1);
    sharp[12] = 49;
    VipsImage* sharpen = IntMask(5, 5, sharp, 25);
    // Grey as ours: (77 R + 150 G + 29 B) / 256.
    VipsImage* grey = vips_image_new_matrixv(3, 1, 77 / 256.0, 150 / 256.0, 29 / 256.0);

    struct Row {
        const char* name;
        std::function<bool()> ours, peer;
    };
    const std::vector<Row> rows = {
        {"7x7 Gaussian (same taps)",
         [&] {
             QzGaussianBlur2Pass7x7 pipe;
             QzXFilteredImage view;
             return view.Attach(&source, &pipe) == kQzOk && CopyOut(view);
         },
         [&] {
             VipsImage* out = nullptr;
             vips_convsep(in, &out, gauss, "precision", VIPS_PRECISION_INTEGER, nullptr);
             return Compute(out);
         }},
        {"rotate 30 degrees, bilinear",
         [&] {
             QzXRotatedImage view;
             return view.Attach(&source, 300) == kQzOk && CopyOut(view);
         },
         [&] {
             VipsImage* out = nullptr;
             vips_similarity(in, &out, "angle", 30.0, "interpolate",
                             vips_interpolate_bilinear_static(), nullptr);
             return Compute(out);
         }},
        {"RGB to grey (same formula)",
         [&] {
             QzXModeChangedImage view;
             return view.Attach(&source, kQzPixGray, nullptr, kQzDitherMethodThreshold) == kQzOk &&
                    CopyOut(view);
         },
         [&] {
             VipsImage *mixed = nullptr, *out = nullptr;
             if (vips_recomb(in, &mixed, grey, nullptr)) return false;
             vips_cast_uchar(mixed, &out, nullptr);
             g_object_unref(mixed);
             return Compute(out);
         }},
        {"5x5 sharpen (same kernel)",
         [&] {
             QzSharp2Pass5x5 pipe;
             QzXFilteredImage view;
             return view.Attach(&source, &pipe) == kQzOk && CopyOut(view);
         },
         [&] {
             VipsImage* out = nullptr;
             vips_conv(in, &out, sharpen, "precision", VIPS_PRECISION_INTEGER, nullptr);
             return Compute(out);
         }},
        {"resize to 1920 wide, bilinear",
         [&] {
             QzXResizedImage view;
             return view.Attach(&source, 1920, 1280, 1) == kQzOk && CopyOut(view);
         },
         [&] {
             VipsImage* out = nullptr;
             vips_affine(in, &out, 0.32, 0.0, 0.0, 0.32, "interpolate",
                         vips_interpolate_bilinear_static(), nullptr);
             return Compute(out);
         }},
    };

    std::printf("6000 x 4000 RGB in memory, medians of %d alternated runs\n", runs);
    // Default threads on both sides: every processor this process may use
    // (under taskset, the processors it was given). libvips takes its count
    // as set: vips_concurrency_set(0) after 1 would leave it at one thread.
    const int usable = QzThreadPool::MachineThreads();
    for (int threads : {1, usable}) {
        QzThreadPool::Shared().SetThreadCount(threads);
        vips_concurrency_set(threads);
        const BenchThreads used{QzThreadPool::Shared().GetThreadCount(), vips_concurrency_get()};
        const char* label = threads == 1 ? "1 thread" : "default";
        for (const Row& row : rows)
            PrintTiming(row.name, label, TimeAlternated(row.ours, row.peer, runs), used);
    }

    g_object_unref(grey);
    g_object_unref(sharpen);
    g_object_unref(gauss);
    g_object_unref(in);
    vips_shutdown();
    return 0;
}
