// Drawing a 1920 x 1080 view of a 24-megapixel picture at zoom 1/4 into a
// window surface, per frame: through the screen context from a memory
// picture, through the double-buffered context from a tiled document picture
// (as the image view draws), and, as the floor, one QPainter::drawImage of the
// same picture already reduced to 1500 x 1000.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "core/image/QzXMemoryImage.h"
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
void FillRows(QzXImage& picture) {
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[x * 3] = uint8_t(x * 255 / kWidth);
            row[x * 3 + 1] = uint8_t(y * 255 / kHeight);
            row[x * 3 + 2] = uint8_t((x ^ y) & 0xFF);
        }
        picture.PutPixels(row.data(), row.size(), QzRect(0, int16_t(y), kWidth, int16_t(y + 1)),
                          kQzChanThree, 1, 0);
    }
}

QzXMemoryImage& MemoryPicture() {
    static QzXMemoryImage* picture = [] {
        auto* p = new QzXMemoryImage;
        p->Create(kQzPixRGB, kWidth, kHeight, nullptr);
        FillRows(*p);
        return p;
    }();
    return *picture;
}

QImage Surface() {
    QImage surface(kViewWidth, kViewHeight, QImage::Format_RGB32);
    surface.fill(Qt::gray);
    return surface;
}

void BM_FloorDrawImagePreScaled(benchmark::State& state) {
    // The same picture, reduced once beforehand: all a frame then costs is
    // one drawImage.
    QImage reduced(kWidth / 4, kHeight / 4, QImage::Format_RGB32);
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    QzXMemoryImage& picture = MemoryPicture();
    for (int y = 0; y < reduced.height(); ++y) {
        picture.GetPixels(row.data(), row.size(),
                          QzRect(0, int16_t(y * 4), kWidth, int16_t(y * 4 + 1)), kQzChanThree, 1);
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < reduced.width(); ++x)
            out[x] = qRgb(row[x * 12], row[x * 12 + 1], row[x * 12 + 2]);
    }
    QImage surface = Surface();
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.drawImage(QPoint(kDst.left, kDst.top), reduced);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_ScreenContextFromMemoryPicture(benchmark::State& state) {
    QzXMemoryImage& picture = MemoryPicture();
    QImage surface = Surface();
    QzDC dc(&surface);
    QzXScreenDC context;
    context.Attach(&dc);
    for (auto _ : state) {
        if (context.DrawImage(kDst, &picture, nullptr) != kQzOk)
            state.SkipWithError("drawing failed");
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_DoubleBufferedFromTiledPicture(benchmark::State& state) {
    // Budget for the whole picture and the off-screen buffer: nothing spills.
    TmmInitialize(0, uint64_t(512) << 20, 0, nullptr, nullptr);
    {
        QzXTmmImage picture;
        picture.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        FillRows(picture);
        QImage surface = Surface();
        QzDC dc(&surface);
        QzXScreenXDC context;
        context.Attach(&dc);
        for (auto _ : state) {
            if (context.DrawImage(kDst, &picture, nullptr) != kQzOk)
                state.SkipWithError("drawing failed");
            benchmark::DoNotOptimize(surface.constBits());
        }
    }
    TmmTerminate();
}

}  // namespace

BENCHMARK(BM_FloorDrawImagePreScaled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenContextFromMemoryPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DoubleBufferedFromTiledPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
