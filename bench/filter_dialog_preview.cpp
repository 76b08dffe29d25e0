// The filter dialogs on a 24-megapixel tiled picture: opening (the picture
// reduced to the preview box once) and the after preview for one slider
// value, which the dialog recomputes on every move. The aim for a slider
// value is one frame, 16 ms; there is no peer that makes a dialog's preview,
// so the frame is the measure. Every row prints the threads it ran on.
//   filter_dialog_preview [values]     (50 slider values when not given)
#include <QApplication>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchPeers.h"
#include "bench/BenchPicture.h"
#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/dialogs/QzXSliderFilterDialog.h"
#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/tone/QzXToneFilters.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int values = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
    QzThreadPool::Shared().SetThreadCount(1);
    if (TmmInitialize(0, uint64_t(2048) * 1024 * 1024, 0, nullptr, nullptr) != 0) return 1;
    std::vector<uint8_t> rgb = MakePixels();
    QzXTmmImage picture;
    if (picture.Create(kQzPixRGB, kWidth, kHeight, nullptr) != 0 ||
        picture.PutPixels(rgb.data(), size_t(kWidth) * 3, picture.GetBounds(), kQzChanThree, 1,
                          0) != 0)
        return 1;

    struct Row {
        const char* name;
        std::function<QzXImageFilterBase*()> filter;
        std::function<QzXSliderFilterDialog*()> dialog;
        int row;
    };
    const Row rows[] = {
        {"brightness", [] { return new QzXFilterBrightness; },
         [] { return new QzXFilterBrightnessDialog; }, 0},
        {"colour balance", [] { return new QzXFilterColorBalance; },
         [] { return new QzXFilterColorBalanceDialog; }, 0},
        {"blur", [] { return new QzXFilterBlur; }, [] { return new QzXFilterBlurDialog; }, 0},
        {"sharpen", [] { return new QzXFilterSharpen; }, [] { return new QzXFilterSharpenDialog; },
         0},
        {"emboss depth", [] { return new QzXFilterEmboss; },
         [] { return new QzXFilterEmbossDialog; }, 1},
    };
    const int threads = QzThreadPool::Shared().GetThreadCount();
    std::printf("6000 x 4000 RGB, tiled; medians\n");
    for (const Row& r : rows) {
        std::unique_ptr<QzXImageFilterBase> filter(r.filter());
        std::unique_ptr<QzXSliderFilterDialog> dialog(r.dialog());
        dialog->Attach(filter.get(), &picture);
        const auto opening = std::chrono::steady_clock::now();
        dialog->InitDialog();
        const double open = Seconds(opening);
        QSlider* slider = dialog->Slider(r.row);
        std::vector<double> times;
        for (int i = 0; i < values; ++i) {
            const int position =
                slider->minimum() + (i * 7) % (slider->maximum() - slider->minimum() + 1);
            const auto start = std::chrono::steady_clock::now();
            slider->setValue(position == slider->value() ? slider->minimum() : position);
            times.push_back(Seconds(start));
        }
        if (dialog->LastPreviewStatus() != 0) return 1;
        std::printf(
            "%-16s open %7.1f ms   after preview (%d x %d) per slider value %6.2f ms "
            "(aim 16)  threads %d, no peer\n",
            r.name, open * 1e3, dialog->AfterPicture().GetWidth(),
            dialog->AfterPicture().GetHeight(), Median(times) * 1e3, threads);
    }
    TmmTerminate();
    return 0;
}
