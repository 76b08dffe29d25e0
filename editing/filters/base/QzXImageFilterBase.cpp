/*
 * Carries a filter through its run and converts its parameters to and from bytes. Execute works on
 * the source, target and rectangles stored earlier by SetSource and SetTarget, and returns the
 * first non-zero status it meets. Dialogs come from one factory shared by all filters; derived
 * classes supply Apply and override the other steps as needed.
 */
#include "editing/filters/base/QzXImageFilterBase.h"

#include <utility>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "framework/controls/QzXProgress.h"

namespace {
// A local static is built on first use, so a factory can be installed even while other globals are
// still being constructed.
QzFilterDialogFactory& FilterDialogFactory() {
    static QzFilterDialogFactory factory;
    return factory;
}
}  // namespace

void QzSetFilterDialogFactory(QzFilterDialogFactory factory) {
    FilterDialogFactory() = std::move(factory);
}

int QzRunFilterDialog(int templateId, QzXImageFilterBase* filter) {
    const QzFilterDialogFactory& factory = FilterDialogFactory();
    // Calling an empty std::function would throw, so a missing factory is answered as a cancel.
    return factory ? factory(templateId, filter) : kQzCancelled;
}

QzXImageFilterBase::QzXImageFilterBase() {
    flags1 = kNestedProgress | kDialogOn | kHasDialog | kRecording | kSnapshot;
    flags2 = 0;
    uiContext = nullptr;
    // ResetState only clears bits, so both words must have their values first. A virtual call from
    // a constructor would not reach a derived override anyway; the qualified name makes that
    // plain.
    QzXImageFilterBase::ResetState();
}

int QzXImageFilterBase::Execute() {
    if ((flags1 & kHasDialog) && (flags1 & kDialogOn)) {
        const int answer = RunDialog();
        // Returns before Prepare, so Finish does not run either.
        if (answer != 0) return answer;
    }
    int status = Prepare();
    if (status == 0) status = Apply(source_, sourceRect_, target_, targetRect_);
    // Runs even if Prepare or Apply failed, so an override must cope with a half-prepared run.
    Finish();
    return status;
}

int QzXImageFilterBase::IsApplicable(QzXImage*, int) { return 1; }

void QzXImageFilterBase::ResetState() {
    flags1 = static_cast<uint16_t>(flags1 & ~kSelectionChanged);
    flags2 = static_cast<uint16_t>(flags2 & ~(kAddAsFloating | kRemoveFloating | kSizeMayChange));
}

int QzXImageFilterBase::RunDialog() { return kQzNothingDone; }

int QzXImageFilterBase::Preview(QzXImage*, QzXImage*, const void*, size_t) {
    return kQzNothingDone;
}

// Writes byte by byte, so the block is the same on every machine: 0x1234 becomes 34 12 and -2
// becomes FE FF. The block must have room for GetParameterSize() bytes.
void QzXImageFilterBase::SaveParameters(void* block) {
    int16_t* words = ParameterWords();
    if (!block || !words) return;
    auto* out = static_cast<uint8_t*>(block);
    for (int i = 0; i < GetParameterSize() / 2; ++i) {
        const auto value = static_cast<uint16_t>(words[i]);
        out[2 * i] = static_cast<uint8_t>(value & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

void QzXImageFilterBase::LoadParameters(const void* block) {
    LoadParameters(block, size_t(GetParameterSize()));
}

int QzXImageFilterBase::LoadParameters(const void* block, size_t length) {
    int16_t* words = ParameterWords();
    // Everything is checked before the first word is written, so a refused block changes nothing.
    if (!block || !words || length != size_t(GetParameterSize())) return 0;
    const auto* in = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < length / 2; ++i)
        words[i] = static_cast<int16_t>(uint16_t(in[2 * i]) | uint16_t(in[2 * i + 1]) << 8);
    return 1;
}

void QzXImageFilterBase::SetSource(QzXImage* picture, const QzRect* rect) {
    // A run clears its source when it ends; the pointer is never read after.
    source_ = picture;
    // Clearing the source with a null picture keeps the last rectangle, whereas SetTarget stores
    // any rectangle it is given.
    if (picture && rect) sourceRect_ = *rect;
}

void QzXImageFilterBase::SetTarget(QzXImage* picture, const QzRect* rect) {
    target_ = picture;
    if (rect) targetRect_ = *rect;
}

int QzXImageFilterBase::SetDialogEnabled(int on) {
    const int was = (flags1 & kDialogOn) ? 1 : 0;
    // Only bit 0 counts, so 2 switches the dialog off.
    EnableDialog(on & 1);
    return was;
}

int QzXImageFilterBase::ApplyPipeline(QzXImage* filtered, QzXImage* target) {
    if (!filtered || !target) return kQzNothingDone;
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    if (progressTextId) progress.SetTextId(progressTextId);
    QzRect rect;
    filtered->GetSelectionRect(rect);
    // The same rectangle serves both pictures, so they must share one coordinate system.
    return CopyImageRect(target, rect, filtered, rect,
                         filtered->GetChannelMask() & kQzChanColorBits, 1, &progress, 1);
}
