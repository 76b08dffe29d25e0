#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"

#include <new>

#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXHSVPipe.h"
#include "core/filters/QzXSobel.h"
#include "core/image/QzImageTypes.h"

namespace {
bool NeighbourAmountInRange(int amount) { return amount >= 0 && amount <= 100; }
int32_t OutlineWord32(const int16_t* params, int index) {
    return int32_t(uint32_t(uint16_t(params[index])) | uint32_t(uint16_t(params[index + 1])) << 16);
}
}  // namespace

QzXFilterBlur::QzXFilterBlur() : QzXPipeFilter(2, new (std::nothrow) QzGaussianBlur2Pass7x7) {
    progressTextId = 34000;
    dialogTemplateId = 859;
}

int QzXFilterBlur::SetPipe(const int16_t* params) {
    if (!NeighbourAmountInRange(params[0])) return kQzNothingDone;
    auto* blur = static_cast<QzSmoothFilter*>(pipe_);
    blur->SetAmount(params[0]);
    blur->SetThreshold(params[1]);
    return kQzOk;
}

QzXFilterSharpen::QzXFilterSharpen() : QzXPipeFilter(2, new (std::nothrow) QzSharp2Pass7x7) {
    progressTextId = 34012;
    dialogTemplateId = 860;
    // A white rim beyond the edge would be doubled back as a dark line along
    // the picture's border: the edge pixels stand in for what lies beyond.
    replicateEdges_ = true;
}

int QzXFilterSharpen::SetPipe(const int16_t* params) {
    if (!NeighbourAmountInRange(params[0])) return kQzNothingDone;
    auto* sharpen = static_cast<QzSharpFilter*>(pipe_);
    sharpen->SetAmount(params[0]);
    sharpen->SetThreshold(params[1]);
    return kQzOk;
}

QzXFilterEmboss::QzXFilterEmboss() : QzXPipeFilter(2, new (std::nothrow) QzMTF3x3) {
    progressTextId = 34032;
    dialogTemplateId = 871;
    // The white beyond the picture's edge would stand out as a relief of its
    // own, a dark and a light stripe along the borders: the edge pixels
    // stand in for what lies beyond, so a flat border stays flat.
    replicateEdges_ = true;
    // The relief is grey: the second pipe empties every pixel's saturation.
    auto* grey = new (std::nothrow) QzXHSVPipe;
    if (grey) grey->FillSaturationTable(0);
    if (!grey || pipeline.Push(grey) != kQzOk) {
        delete grey;
        pipe_ = nullptr;
    }
}

void QzXFilterEmboss::KernelFor(int angle, double weights[9]) {
    // Cells row by row: 0 1 2 / 3 4 5 / 6 7 8; +1 toward the angle, -1 away.
    int plus = 8, minus = 0;
    switch (angle) {
    case 0:
        plus = 5, minus = 3;
        break;
    case 45:
        plus = 2, minus = 6;
        break;
    case 90:
        plus = 1, minus = 7;
        break;
    case 135:
        plus = 0, minus = 8;
        break;
    case 180:
        plus = 3, minus = 5;
        break;
    case 225:
        plus = 6, minus = 2;
        break;
    case 270:
        plus = 7, minus = 1;
        break;
    default:
        break;
    }
    for (int i = 0; i < 9; ++i) weights[i] = 0;
    weights[plus] = 1;
    weights[minus] = -1;
}

int QzXFilterEmboss::SetPipe(const int16_t* params) {
    if (params[1] < -100 || params[1] > 100) return kQzNothingDone;
    double weights[9];
    KernelFor(params[0], weights);
    auto* kernel = static_cast<QzMTF3x3*>(pipe_);
    kernel->SetKernel(weights);
    kernel->SetBias(128 + params[1] * 64 / 100);
    return kQzOk;
}

QzXFilterOutline::QzXFilterOutline() : QzXPipeFilter(8, new (std::nothrow) QzXOutline) {
    progressTextId = 34033;
    dialogTemplateId = 872;
    if (auto* outline = static_cast<QzXSobel*>(pipe_)) {
        SetWord(0, outline->GetUpperThreshold());
        SetWord(1, outline->GetLowerThreshold());
        SetWord(2, int16_t(outline->GetGain()));
        SetWord(4, outline->IsAbsoluteMode() ? 1 : 0);
        SetWord(6, outline->IsInverted() ? 1 : 0);
    }
}

int QzXFilterOutline::SetPipe(const int16_t* params) {
    auto* outline = static_cast<QzXSobel*>(pipe_);
    outline->SetUpperThreshold(params[0]);
    outline->SetLowerThreshold(params[1]);
    outline->SetGain(params[2]);
    outline->SetAbsoluteMode(OutlineWord32(params, 4) != 0);
    outline->SetInvert(OutlineWord32(params, 6) != 0);
    return kQzOk;
}

int QzXFilterOutline::Prepare() {
    if (!pipe_) return kQzNothingDone;
    // The threshold tables depend on the settings of this run.
    SetPipe(ParameterWords());
    return static_cast<QzXSobel*>(pipe_)->PrepareTables();
}

void QzXFilterOutline::Finish() {
    if (pipe_) static_cast<QzXSobel*>(pipe_)->ReleaseTables();
}

int QzXFilterOutline::Preview(QzXImage* before, QzXImage* after, const void* block, size_t length) {
    if (!pipe_ || length != size_t(GetParameterSize()) || !block) return kQzNothingDone;
    int16_t params[8];
    const auto* in = static_cast<const uint8_t*>(block);
    for (int i = 0; i < 8; ++i)
        params[i] = static_cast<int16_t>(uint16_t(in[2 * i]) | uint16_t(in[2 * i + 1]) << 8);
    SetPipe(params);
    auto* outline = static_cast<QzXSobel*>(pipe_);
    const int prepared = outline->PrepareTables();
    if (prepared != kQzOk) return prepared;
    const int status = QzXPipeFilter::Preview(before, after, block, length);
    outline->ReleaseTables();
    return status;
}
