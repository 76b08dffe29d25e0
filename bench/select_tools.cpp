// The selection tools on a noisy 12-megapixel picture, as a person uses
// them in an image view: a magic-wand click (tolerance 32, feathered by a
// pixel) and a 2000-point free-hand path, each from the press to the mask
// with its undo step. select_tools.sh times ImageMagick's fuzzy flood fill
// from the same point of the same pixels beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchPicture.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/tools/QzXImageToolBase.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXImageView.h"

namespace {

constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
// The click, in picture pixels; the view shows the picture at 1/4.
constexpr int kSeedX = 2000;
constexpr int kSeedY = 1500;

// Gradients with noise of +-8 on each channel: a wand region of ragged
// edges and many holes, not a flat area.
std::vector<uint8_t> NoisyPixels() {
    std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
    uint32_t seed = 4711;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const int base = c == 0   ? x * 255 / kPictureWidth
                                 : c == 1 ? y * 255 / kPictureHeight
                                          : (x + y) * 255 / (kPictureWidth + kPictureHeight);
                const int v = base + noise;
                rgb[(size_t(y) * kPictureWidth + x) * 3 + c] = uint8_t(v < 0     ? 0
                                                                       : v > 255 ? 255
                                                                                 : v);
            }
    return rgb;
}

struct World {
    QzXImageDocument* document = nullptr;
    QzXImageView* view = nullptr;
    VelmoraAppToolManager* tools = nullptr;
};

World& TheWorld() {
    static World world = [] {
        TmmInitialize(0, uint64_t(2048) << 20, 0, nullptr, nullptr);
        const std::vector<uint8_t> rgb = NoisyPixels();
        if (const char* ppm = std::getenv("VP_BENCH_PPM")) {
            FILE* f = std::fopen(ppm, "wb");
            if (f) {
                std::fprintf(f, "P6\n%d %d\n255\n", kPictureWidth, kPictureHeight);
                std::fwrite(rgb.data(), 1, rgb.size(), f);
                std::fclose(f);
            }
        }
        auto* picture = new QzXTmmImage;
        picture->Create(kQzPixRGB, kPictureWidth, kPictureHeight, nullptr);
        picture->PutPixels(rgb.data(), size_t(kPictureWidth) * 3, picture->GetBounds(),
                           kQzChanThree, 1, 0);
        World w;
        QzXImageDocument::SetPendingImage(picture);
        w.document = new QzXImageDocument;
        w.document->SetAutoDelete(false);
        w.document->InitNewDocument();
        w.view = new QzXImageView;
        w.document->AddView(w.view);
        w.view->resize(kPictureWidth / 4, kPictureHeight / 4);
        w.view->show();
        if (!QTest::qWaitForWindowExposed(w.view)) std::fprintf(stderr, "the view was not shown\n");
        w.view->OnInitialUpdate();
        w.view->SetZoom(1, 4);
        w.view->DocumentSizeChanged();
        w.view->UpdateWindow();
        w.tools = new VelmoraAppToolManager;
        w.tools->RegisterTools();
        w.tools->ViewActivated(w.view);
        return w;
    }();
    return world;
}

// Client point of a picture point at 1/4.
QPoint Client(double x, double y) { return QPoint(int(x / 4), int(y / 4)); }

// Feather 1 as the wand comes, or 0 to see what the feather costs.
void BM_WandClick(benchmark::State& state) {
    World& w = TheWorld();
    w.tools->SelectTool(w.tools->FindToolByKind(0x20004));
    QzXImageTool* wand = w.tools->GetActiveTool();
    auto* own = static_cast<QzXImageToolBase*>(wand);
    uint8_t record[18];
    own->GetParameters(record);
    record[14] = uint8_t(state.range(0));  // the feather's low byte
    own->SetParameters(record);
    for (auto _ : state) {
        // The click lands outside the last region's hole-free middle only
        // rarely; a deselect first keeps every click a fresh region.
        state.PauseTiming();
        w.document->GetTopImage()->SetHasMask(0);
        state.ResumeTiming();
        wand->OnButtonDown(w.view, Client(kSeedX, kSeedY), 0);
        wand->OnButtonUp(w.view, Client(kSeedX, kSeedY), 0);
    }
    QzRect bounds;
    w.document->GetTopImage()->GetSelectionRect(bounds);
    state.counters["region_w"] = bounds.Width();
    state.counters["region_h"] = bounds.Height();
    record[14] = 1;
    own->SetParameters(record);
}

// The undo step every change takes first: a copy of the picture.
void BM_UndoSnapshot(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) w.document->PushUndoSnapshot();
}

void BM_Lasso2000Points(benchmark::State& state) {
    World& w = TheWorld();
    w.tools->SelectTool(w.tools->FindToolByKind(0x20003));
    QzXImageTool* lasso = w.tools->GetActiveTool();
    // A wavy loop round the middle of the picture, in picture pixels, each
    // point a distinct client point at 1/4.
    std::vector<QPoint> path;
    for (int i = 0; i < 2000; ++i) {
        const double a = i * 2 * M_PI / 2000;
        const double r = 1.0 + 0.15 * std::sin(7 * a);
        path.push_back(Client(2000 + 1700 * r * std::cos(a), 1500 + 1300 * r * std::sin(a)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.document->GetTopImage()->SetHasMask(0);
        state.ResumeTiming();
        lasso->OnButtonDown(w.view, path[0], 0);
        for (size_t i = 1; i < path.size(); ++i) lasso->OnMouseMove(w.view, path[i], 0);
        lasso->OnButtonUp(w.view, path.back(), 0);
    }
}

}  // namespace

BENCHMARK(BM_WandClick)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Lasso2000Points)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TheWorld();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
