// The marching outline of a noisy magic-wand selection on a 12-megapixel
// picture, on an image view of 1000 x 750 at zoom 1/4, 1/1 and 4/1: how long
// the boundary runs take to build from the mask, how long the first draw at
// a zoom takes (runs, the one-bit picture of the visible part and its
// blit), and how long each redraw takes as the dash clock moves the
// pattern, which happens ten times a second while a selection is shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/outline/QzDashClock.h"
#include "editing/outline/QzOutlineRuns.h"
#include "editing/outline/QzXSelectionOutline.h"
#include "editing/tools/QzXImageToolBase.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXImageView.h"

namespace {

constexpr int kOutlinePictureWidth = 4000;
constexpr int kOutlinePictureHeight = 3000;
constexpr int kOutlineSeedX = 2000;
constexpr int kOutlineSeedY = 1500;
// Tight enough that the noise punches holes all through the region and
// frays its edges: the outline then has about a million runs at 1/1.
constexpr int16_t kOutlineTolerance = 8;

struct OutlineZoom {
    int numerator;
    int denominator;
    const char* label;
};
constexpr OutlineZoom kOutlineZooms[] = {{1, 4, "1/4"}, {1, 1, "1/1"}, {4, 1, "4/1"}};

// Faint gradients with noise of +-8 on each channel: the wand region spreads
// over most of the picture, sparsely holed in the middle and more and more
// frayed towards its edge.
std::vector<uint8_t> NoisyOutlinePixels() {
    std::vector<uint8_t> rgb(size_t(kOutlinePictureWidth) * kOutlinePictureHeight * 3);
    uint32_t seed = 4711;
    for (int y = 0; y < kOutlinePictureHeight; ++y)
        for (int x = 0; x < kOutlinePictureWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const int base = c == 0   ? 100 + x * 40 / kOutlinePictureWidth
                                 : c == 1 ? 100 + y * 40 / kOutlinePictureHeight
                                          : 120;
                const int v = base + noise;
                rgb[(size_t(y) * kOutlinePictureWidth + x) * 3 + c] = uint8_t(v < 0     ? 0
                                                                              : v > 255 ? 255
                                                                                        : v);
            }
    return rgb;
}

struct OutlineWorld {
    QzXImageDocument* document = nullptr;
    QzXImageView* view = nullptr;
    QzXImage* picture = nullptr;
};

OutlineWorld& TheOutlineWorld() {
    static OutlineWorld world = [] {
        TmmInitialize(0, uint64_t(2048) << 20, 0, nullptr, nullptr);
        const std::vector<uint8_t> rgb = NoisyOutlinePixels();
        auto* picture = new QzXTmmImage;
        picture->Create(kQzPixRGB, kOutlinePictureWidth, kOutlinePictureHeight, nullptr);
        picture->PutPixels(rgb.data(), size_t(kOutlinePictureWidth) * 3, picture->GetBounds(),
                           kQzChanThree, 1, 0);
        OutlineWorld w;
        QzXImageDocument::SetPendingImage(picture);
        w.document = new QzXImageDocument;
        w.document->SetAutoDelete(false);
        w.document->InitNewDocument();
        w.view = new QzXImageView;
        w.document->AddView(w.view);
        w.view->resize(kOutlinePictureWidth / 4, kOutlinePictureHeight / 4);
        w.view->show();
        if (!QTest::qWaitForWindowExposed(w.view)) std::fprintf(stderr, "the view was not shown\n");
        w.view->OnInitialUpdate();
        w.view->SetZoom(1, 4);
        w.view->DocumentSizeChanged();
        w.view->UpdateWindow();
        // One wand click in the middle, unfeathered so the frayed edge stays
        // as the noise made it.
        auto* tools = new VelmoraAppToolManager;
        tools->RegisterTools();
        tools->ViewActivated(w.view);
        tools->SelectTool(tools->FindToolByKind(0x20004));
        auto* wand = static_cast<QzXImageToolBase*>(tools->GetActiveTool());
        int16_t record[9];
        wand->GetParameters(record);
        for (int i = 0; i < 6; ++i) record[i] = kOutlineTolerance;
        record[7] = 0;  // feather
        wand->SetParameters(record);
        const QPoint click(kOutlineSeedX / 4, kOutlineSeedY / 4);
        wand->OnButtonDown(w.view, click, 0);
        wand->OnButtonUp(w.view, click, 0);
        w.picture = w.document->GetTopImage();
        if (!w.picture->HasMask()) std::fprintf(stderr, "the wand made no selection\n");
        return w;
    }();
    return world;
}

// The view at the zoom, centred on the click.
const OutlineZoom& ShowAt(OutlineWorld& w, benchmark::State& state) {
    const OutlineZoom& zoom = kOutlineZooms[state.range(0)];
    w.view->ZoomAroundPoint(QzPoint{int16_t(kOutlineSeedX), int16_t(kOutlineSeedY)}, zoom.numerator,
                            zoom.denominator);
    w.view->UpdateWindow();
    state.SetLabel(zoom.label);
    return zoom;
}

// The same counters on every benchmark, as the CSV report wants them: the
// boundary's runs where built, the cells a draw blitted, and the selection.
void SetOutlineCounters(benchmark::State& state, size_t runs, size_t cells) {
    QzRect selection;
    TheOutlineWorld().picture->GetSelectionRect(selection);
    state.counters["runs"] = double(runs);
    state.counters["cells"] = double(cells);
    state.counters["sel_w"] = selection.Width();
    state.counters["sel_h"] = selection.Height();
}

void BM_OutlineRunsBuild(benchmark::State& state) {
    OutlineWorld& w = TheOutlineWorld();
    const OutlineZoom& zoom = kOutlineZooms[state.range(0)];
    state.SetLabel(zoom.label);
    QzRect selection;
    w.picture->GetSelectionRect(selection);
    size_t runs = 0;
    for (auto _ : state) {
        QzOutlineRuns outline;
        if (outline.Build(w.picture, selection, zoom.numerator, zoom.denominator))
            state.SkipWithError("the runs were not built");
        runs = outline.RunCount();
        benchmark::DoNotOptimize(runs);
    }
    SetOutlineCounters(state, runs, 0);
}

// The first draw after a zoom: runs, the visible part's cells and the blit.
void BM_OutlineFirstDraw(benchmark::State& state) {
    OutlineWorld& w = TheOutlineWorld();
    ShowAt(w, state);
    QzXSelectionOutline outline;
    for (auto _ : state) {
        outline.FreeBitmaps();
        if (outline.Draw(w.view, w.picture, 0, 0, 0)) state.SkipWithError("the draw failed");
    }
    SetOutlineCounters(state, 0, outline.GetDrawnCells().size());
}

// A tick of the dash clock and the redraw it asks for.
void BM_OutlineRedraw(benchmark::State& state) {
    OutlineWorld& w = TheOutlineWorld();
    ShowAt(w, state);
    QzXSelectionOutline outline;
    outline.Draw(w.view, w.picture, 0, 0, 0);
    for (auto _ : state) {
        QzDashClock::Tick();
        if (outline.Draw(w.view, w.picture, 0, 0, 0)) state.SkipWithError("the draw failed");
        benchmark::DoNotOptimize(w.view->GetSurface().GetImage().constBits());
    }
    SetOutlineCounters(state, 0, outline.GetDrawnCells().size());
}

}  // namespace

BENCHMARK(BM_OutlineRunsBuild)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OutlineFirstDraw)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OutlineRedraw)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TheOutlineWorld();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
