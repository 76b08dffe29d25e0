// Drawing a 1920 x 1080 view of a 24-megapixel picture at zoom 1/4 into a
// window surface, per frame, against Qt's own scaled drawImage of the same
// picture into the same 1500 x 1000 visible area (the floor: one call, no
// smoothing, as our screen drawing replicates pixels). Ours draws through the
// screen context from a memory picture, through the double-buffered context
// from a tiled document picture (as the image view draws several pictures),
// and through the same context told that one picture is all (as the image
// view draws a document of one picture).
//
// Prints the median of alternated runs of each side and ours / Qt, with our
// worker pool at one thread and at the machine's count (Qt's drawImage runs
// on one thread either way). Qt samples pixel centres and we sample pixel
// corners, so the two frames are alike but not equal.
//   draw_view [runs] [case]   (9 runs when not given; case: memory, tiled or
//                              view, to time only that one, say under a profiler)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchPeers.h"
#include "core/image/QzXMemoryImage.h"
#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/drawing/QzXScreenDC.h"
#include "framework/drawing/QzXScreenXDC.h"
#include "platform/ui/QzDC.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
// The picture at 1/4, centred in the view.
const QzRect kDst(210, 40, 210 + kWidth / 4, 40 + kHeight / 4);

// Smooth gradients with some texture, so nothing is uniform.
void FillRows(QzXImage& picture, QImage* copy) {
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[x * 3] = uint8_t(x * 255 / kWidth);
            row[x * 3 + 1] = uint8_t(y * 255 / kHeight);
            row[x * 3 + 2] = uint8_t((x ^ y) & 0xFF);
        }
        picture.PutPixels(row.data(), row.size(), QzRect(0, int16_t(y), kWidth, int16_t(y + 1)),
                          kQzChanThree, 1, 0);
        if (copy) {
            auto* out = reinterpret_cast<QRgb*>(copy->scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                out[x] = qRgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
        }
    }
}

QImage Surface() {
    QImage surface(kViewWidth, kViewHeight, QImage::Format_RGB32);
    surface.fill(Qt::gray);
    return surface;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };

    QzXMemoryImage memory;
    QImage qtPicture(kWidth, kHeight, QImage::Format_RGB32);
    if (memory.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) return 1;
    FillRows(memory, &qtPicture);
    // Budget for the whole picture and the off-screen buffer: nothing spills.
    if (TmmInitialize(0, uint64_t(512) << 20, 0, nullptr, nullptr) != 0) return 1;
    int status = 0;
    {
        QzXTmmImage tiled;
        if (tiled.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) return 1;
        FillRows(tiled, nullptr);

        QImage ourSurface = Surface(), qtSurface = Surface();
        const QRect target(kDst.left, kDst.top, kDst.Width(), kDst.Height());
        const auto qt = [&] {
            QPainter painter(&qtSurface);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(target, qtPicture);
            return true;
        };
        std::printf(
            "%d x %d picture at 1/4 into a %d x %d surface, medians of %d alternated runs\n",
            kWidth, kHeight, kViewWidth, kViewHeight, runs);
        for (int threads : {1, 0}) {
            QzThreadPool::Shared().SetThreadCount(threads);
            const char* label = threads == 1 ? "1 thread" : "default";
            // Qt's painter draws a scaled picture on the calling thread.
            const BenchThreads used{QzThreadPool::Shared().GetThreadCount(), 1};
            QzDC dc(&ourSurface);
            QzXScreenDC screen;
            screen.Attach(&dc);
            PeerTiming a, b, c;
            if (wanted("memory")) {
                a = TimeAlternated(
                    [&] { return screen.DrawImage(kDst, &memory, nullptr) == kQzOk; }, qt, runs);
                PrintTiming("screen context, memory picture", label, a, used);
            }
            QzXScreenXDC buffered;
            buffered.Attach(&dc);
            if (wanted("tiled")) {
                b = TimeAlternated(
                    [&] { return buffered.DrawImage(kDst, &tiled, nullptr) == kQzOk; }, qt, runs);
                PrintTiming("double-buffered, tiled picture", label, b, used);
            }
            // The image view's frame of a document with one picture.
            buffered.SetSinglePicture(true);
            if (wanted("view")) {
                c = TimeAlternated(
                    [&] { return buffered.DrawImage(kDst, &tiled, nullptr) == kQzOk; }, qt, runs);
                PrintTiming("image view, one picture, tiled", label, c, used);
            }
            buffered.SetSinglePicture(false);
            buffered.Detach();
            screen.Detach();
            status |= a.ok && b.ok && c.ok ? 0 : 1;
        }
    }
    TmmTerminate();
    return status;
}
