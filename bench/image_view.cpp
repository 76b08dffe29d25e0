// Repainting an image view of a 24-megapixel picture, 1600 x 1000 at zoom
// 1/1, as the user scrolls and zooms: after a scroll of one line only the
// strip that came into view is drawn (the view keeps what it showed); after
// a zoom step the whole view is. The floor is one QPainter::drawImage of a
// picture the size of the view onto the window surface.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>
#include <vector>

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXImageView.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

struct World {
    QzXImageDocument* document = nullptr;
    QzXImageView* view = nullptr;
};

World& TheWorld() {
    static World world = [] {
        // Budget for the whole picture and the off-screen buffer: nothing spills.
        TmmInitialize(0, uint64_t(512) << 20, 0, nullptr, nullptr);
        auto* picture = new QzXTmmImage;
        picture->Create(kQzPixRGB, kWidth, kHeight, nullptr);
        std::vector<uint8_t> row(size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                row[size_t(x) * 3] = uint8_t(x * 255 / kWidth);
                row[size_t(x) * 3 + 1] = uint8_t(y * 255 / kHeight);
                row[size_t(x) * 3 + 2] = uint8_t((x ^ y) & 0xFF);
            }
            picture->PutPixels(row.data(), row.size(),
                               QzRect(0, int16_t(y), kWidth, int16_t(y + 1)), kQzChanThree, 1, 0);
        }
        World w;
        QzXImageDocument::SetPendingImage(picture);
        w.document = new QzXImageDocument;
        w.document->SetAutoDelete(false);
        w.document->InitNewDocument();
        w.view = new QzXImageView;
        w.document->AddView(w.view);
        w.view->resize(kViewWidth, kViewHeight);
        w.view->show();
        if (!QTest::qWaitForWindowExposed(w.view)) std::fprintf(stderr, "the view was not shown\n");
        w.view->OnInitialUpdate();
        w.view->SetZoom(1, 1);
        w.view->DocumentSizeChanged();
        w.view->OnScroll(Qt::Horizontal, QzXView::kThumbPosition, 2000);
        w.view->OnScroll(Qt::Vertical, QzXView::kThumbPosition, 1500);
        w.view->UpdateWindow();
        return w;
    }();
    return world;
}

void BM_FloorDrawImageOfTheView(benchmark::State& state) {
    QImage shown(kViewWidth, kViewHeight, QImage::Format_RGB32);
    shown.fill(Qt::darkCyan);
    QImage surface(kViewWidth, kViewHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.drawImage(0, 0, shown);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_RepaintAfterScroll(benchmark::State& state) {
    World& w = TheWorld();
    int direction = 0;
    for (auto _ : state) {
        // A line down, then a line up: the view never runs into the edge.
        w.view->OnScroll(Qt::Vertical, direction ? QzXView::kLineUp : QzXView::kLineDown, 0);
        w.view->UpdateWindow();
        direction ^= 1;
        benchmark::DoNotOptimize(w.view->GetSurface().GetImage().constBits());
    }
}

void BM_RepaintAfterZoomStep(benchmark::State& state) {
    World& w = TheWorld();
    int step = 0;
    for (auto _ : state) {
        // 1/1 and 1/2 in turn, about the same centre.
        const QzRect v = w.view->GetVisibleRect();
        int num = 0, den = 0;
        w.view->GetZoom(&num, &den);
        const QzPoint centre{int16_t((v.left + v.right) / 2 * den / num),
                             int16_t((v.top + v.bottom) / 2 * den / num)};
        w.view->ZoomAroundPoint(centre, 1, step ? 1 : 2);
        w.view->UpdateWindow();
        step ^= 1;
        benchmark::DoNotOptimize(w.view->GetSurface().GetImage().constBits());
    }
}

}  // namespace

BENCHMARK(BM_FloorDrawImageOfTheView)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RepaintAfterScroll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RepaintAfterZoomStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
