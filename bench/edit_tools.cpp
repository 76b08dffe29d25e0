// The tools' heavy clicks on large pictures, as a user meets them:
//   - a red-eye click on a noisy 12-megapixel picture (region, filter, the
//     selection put back; undone between clicks), aim under 100 ms;
//   - the rotation preview of a 3000 x 2000 floating picture by 17.3 degrees
//     (the turned copy made as the tool makes it) beside libvips' rotate and
//     ImageMagick's RotateImage in this process on the same pixels.
//   edit_tools [runs]     (5 runs when not given)
#include <vips/vips.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <magick/MagickCore.h>
#include "bench/BenchPeers.h"
#include "core/image/QzXMemoryImage.h"
#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXRotatedImage.h"
#include "editing/tools/fill/QzXToolRedEye.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXImageView.h"

namespace {

// Noise over gradients, with a red pupil about (cx, cy).
std::vector<uint8_t> NoisyPicture(int width, int height, int cx, int cy) {
    // The size_t cast makes the product 64-bit on a 64-bit build. The 4000 x 3000 picture takes
    // 36,000,000 bytes, three per pixel with no row padding, which is why the callers pass width *
    // 3 as the row stride.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    uint32_t seed = 2026;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step that wraps modulo 2^32. The fixed seed gives the same
            // pixels on every run, so timings can be compared.
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the noise runs from -16 to 15; inside the pupil,
            // noise / 4 narrows it to -4 to 3.
            const int noise = int(seed >> 27) - 16;
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= 30 * 30) {
                p[0] = clamp(200 + noise / 4), p[1] = clamp(40 + noise / 4), p[2] = clamp(40);
            } else {
                p[0] = clamp(180 + x * 40 / width + noise);
                p[1] = clamp(130 + y * 40 / height + noise);
                p[2] = clamp(110 + noise);
            }
        }
    return rgb;
}

// Returns the median click time in milliseconds, or -1 when the picture cannot be made or a click
// changes nothing; main tests for a negative value.
double RedEyeClickMs(int runs) {
    constexpr int kW = 4000, kH = 3000, kCx = 2000, kCy = 1500;
    const std::vector<uint8_t> rgb = NoisyPicture(kW, kH, kCx, kCy);
    auto* picture = new QzXTmmImage;
    if (picture->Create(kQzPixRGB, kW, kH, nullptr) != kQzOk) return -1;
    picture->PutPixels(rgb.data(), size_t(kW) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    QzXImageDocument::SetPendingImage(picture);
    QzXImageDocument document;
    // The document lives on the stack, so it must not delete itself.
    document.SetAutoDelete(false);
    document.InitNewDocument();
    QzXImageView view;
    document.AddView(&view);
    view.resize(1200, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) std::fprintf(stderr, "the view was not shown\n");
    view.OnInitialUpdate();
    view.SetZoom(1, 1);
    view.DocumentSizeChanged();
    // The view is 1200 x 900 at zoom 1:1. Scrolling to 2000 - 600 = 1400 and 1500 - 450 = 1050
    // brings the pupil's centre under the view point (600, 450), where the tool clicks.
    view.OnScroll(Qt::Horizontal, QzXView::kThumbPosition, kCx - 600);
    view.OnScroll(Qt::Vertical, QzXView::kThumbPosition, kCy - 450);
    QzXToolRedEye tool;
    tool.Activate(&view);
    const QPoint click(600, 450);
    std::vector<double> times;
    // Makes runs + 1 clicks; the first is a warm-up and is left out of the median.
    for (int i = 0; i <= runs; ++i) {
        const double start = BenchSeconds();
        const int changed = tool.OnButtonDown(&view, click, 0);
        const double took = BenchSeconds() - start;
        if (!changed) return -1;
        if (i > 0) times.push_back(took);
        // Undoing outside the timed span brings the red pupil back, so the next click has the same
        // work to do.
        document.Undo();
        document.DeleteRedoObjects();
    }
    document.RemoveView(&view);
    return Median(times) * 1e3;
}

void RotationPreview(int runs) {
    constexpr int kW = 3000, kH = 2000;
    constexpr double kDegrees = 17.3;
    const std::vector<uint8_t> rgb = NoisyPicture(kW, kH, kW / 2, kH / 2);
    QzXTmmImage floating;
    if (floating.Create(kQzPixRGB, kW, kH, nullptr) != kQzOk) return;
    floating.PutPixels(rgb.data(), size_t(kW) * 3, floating.GetBounds(), kQzChanThree, 1, 0);
    // Ours: the tool's preview step, a copy turned by a rotated view and
    // made into a picture again.
    auto ours = [&]() {
        // The copy is declared before the rotated view that reads it, so it is destroyed after the
        // view.
        std::unique_ptr<QzXImage> copy(floating.Clone());
        QzXRotatedImage rotated;
        // Attach takes tenths of a degree: 17.3 becomes 173.
        if (!copy || rotated.Attach(copy.get(), int(kDegrees * 10)) != kQzOk) return false;
        QzXTmmImage turned;
        return turned.CopyFrom(&rotated, nullptr) == kQzOk;
    };
    // libvips does not copy this buffer, so rgb must outlive the image.
    VipsImage* in =
        vips_image_new_from_memory(rgb.data(), rgb.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
    auto vips = [&]() {
        VipsImage* out = nullptr;
        if (vips_rotate(in, &out, kDegrees, nullptr)) return false;
        // vips_rotate only sets up a lazy result; writing it to memory makes libvips compute the
        // pixels within the timed run.
        VipsImage* memory = vips_image_new_memory();
        const bool ok = vips_image_write(out, memory) == 0;
        g_object_unref(memory);
        g_object_unref(out);
        return ok;
    };
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(kW, kH, "RGB", CharPixel, rgb.data(), exception);
    auto magick = [&]() {
        Image* out = RotateImage(image, kDegrees, exception);
        if (!out) return false;
        DestroyImage(out);
        return true;
    };
    // Our pool keeps its current thread count here, while main holds both peers to one thread, so
    // the counts are printed beside the times.
    const int oursThreads = QzThreadPool::Shared().GetThreadCount();
    PrintTiming("rotation preview 3000x2000 17.3", "vips", TimeAlternated(ours, vips, runs),
                {oursThreads, vips_concurrency_get()});
    PrintTiming("rotation preview 3000x2000 17.3", "magick", TimeAlternated(ours, magick, runs),
                {oursThreads, int(GetMagickResourceLimit(ThreadResource))});
    DestroyImage(image);
    DestroyExceptionInfo(exception);
    g_object_unref(in);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to one run, so the median has a sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication app(argc, argv);
    if (VIPS_INIT(argv[0])) return 1;
    // With the operation cache on, repeated rotations of the same input could be answered without
    // computing.
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    MagickCoreGenesis(argv[0], MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);
    TmmInitialize(0, uint64_t(1024) << 20, 0, nullptr, nullptr);
    const double click = RedEyeClickMs(runs);
    if (click < 0)
        std::printf("red-eye click 4000x3000             failed\n");
    else
        std::printf("red-eye click 4000x3000             %8.1f ms (aim < 100 ms)\n", click);
    RotationPreview(runs);
    MagickCoreTerminus();
    vips_shutdown();
    return 0;
}
