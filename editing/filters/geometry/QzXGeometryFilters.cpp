#include "editing/filters/geometry/QzXGeometryFilters.h"

#include <exception>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXFlipImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXMirrorImage.h"
#include "core/views/QzXResizedImage.h"
#include "editing/masks/QzXMaskSelect.h"
#include "framework/controls/QzXProgress.h"

namespace {

constexpr int kTurnProgressText = 34011;
constexpr int kFlipProgressText = 34007;
constexpr int kResizeProgressText = 34010;
constexpr int kCropProgressText = 34006;
constexpr int kResizeDialog = 861;

// Copies view into the released target, turning an exception of the copy
// into "nothing done" so the document takes its snapshot back.
int CopyViewIntoReleased(QzXImage* target, QzXImage* view, QzProgress* progress) {
    try {
        target->Release();
        return target->CopyFrom(view, progress);
    } catch (const std::exception&) {
        return kQzNothingDone;
    }
}

}  // namespace

QzXFilterRotateOrtho::QzXFilterRotateOrtho() {
    progressTextId = kTurnProgressText;
    flags1 = static_cast<uint16_t>((flags1 & ~kHasDialog) | kLiftedSelection);
}

int QzXFilterRotateOrtho::IsApplicable(QzXImage* picture, int) { return picture != nullptr; }

int QzXFilterRotateOrtho::CopyTurned(QzXImage* view, QzXImage* target, bool sizeChanges) {
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    if (progressTextId) progress.SetTextId(progressTextId);
    const int status = CopyViewIntoReleased(target, view, &progress);
    if (status == kQzOk && sizeChanges) flags2 |= kSizeMayChange;
    return status;
}

int QzXFilterRotate90Left::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    QzX90LImage view;
    const int status = view.Attach(source);
    return status != kQzOk ? status : CopyTurned(&view, target, true);
}

int QzXFilterRotate90Right::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                  const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    QzX90RImage view;
    const int status = view.Attach(source);
    return status != kQzOk ? status : CopyTurned(&view, target, true);
}

int QzXFilterRotate180::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    QzX180Image view;
    const int status = view.Attach(source);
    if (status != kQzOk) return status;
    // A floating picture turns whole, its mask with it, as the quarter turns
    // and the flips move theirs: copying only the colour through the old
    // mask would show turned pixels inside an unturned outline.
    if (flags1 & kFloatingExists) return CopyTurned(&view, target, false);
    return ApplyPipeline(&view, target);
}

QzXFilterFlipHorizontal::QzXFilterFlipHorizontal() {
    progressTextId = kFlipProgressText;
    flags1 = static_cast<uint16_t>((flags1 & ~kHasDialog) | kLiftedSelection);
}

int QzXFilterFlipHorizontal::IsApplicable(QzXImage* picture, int) { return picture != nullptr; }

int QzXFilterFlipHorizontal::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                   const QzRect&) {
    return ApplyFlip(source, target, false);
}

int QzXFilterFlipVertical::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    return ApplyFlip(source, target, true);
}

int QzXFilterFlipHorizontal::ApplyFlip(QzXImage* source, QzXImage* target, bool upsideDown) {
    if (!source || !target) return kQzNothingDone;
    QzRect rect;
    target->GetSelectionRect(rect);
    QzXFramedImage framed;
    int status = framed.Attach(source, rect);
    if (status != kQzOk) return status;
    QzXMirrorImage mirrored;
    QzXFlipImage flipped;
    QzXImage* view = &mirrored;
    if (upsideDown) {
        status = flipped.Attach(&framed);
        view = &flipped;
    } else {
        status = mirrored.Attach(&framed);
    }
    if (status != kQzOk) return status;
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    if (progressTextId) progress.SetTextId(progressTextId);
    // A floating picture's mask is its outline and moves with its pixels.
    const int channels = (flags1 & kFloatingExists) ? view->GetChannelMask()
                                                    : (view->GetChannelMask() & kQzChanColorBits);
    const QzRect whole(0, 0, view->GetWidth(), view->GetHeight());
    return CopyImageRect(target, rect, view, whole, channels, 1, &progress, 1);
}

QzXFilterResize::QzXFilterResize() {
    progressTextId = kResizeProgressText;
    dialogTemplateId = kResizeDialog;
    flags1 |= kLiftedSelection;
}

int QzXFilterResize::RunDialog() {
    // The dialog always starts from the picture's own size; whether to keep
    // the proportions is what the user chose last time.
    if (source_) SetSize(source_->GetWidth(), source_->GetHeight());
    return RunTemplateDialog();
}

int QzXFilterResize::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    // Batch resizing hands in stored blocks, so a block nobody filled in
    // (the -1 of a new filter) or a size beyond the dialog's range is refused
    // here rather than trusted.
    const int width = GetWidth(), height = GetHeight();
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
        return kQzNothingDone;
    QzXResizedImage view;
    if (view.Attach(source, width, height, 1) != kQzOk) return kQzNothingDone;
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    if (progressTextId) progress.SetTextId(progressTextId);
    const int status = CopyViewIntoReleased(target, &view, &progress);
    if (status == kQzOk) flags2 |= kSizeMayChange;
    return status;
}

QzXFilterCrop::QzXFilterCrop() {
    progressTextId = kCropProgressText;
    flags1 = static_cast<uint16_t>((flags1 & ~kHasDialog) | kResetOutline);
}

int QzXFilterCrop::IsApplicable(QzXImage* picture, int floating) {
    if (!picture || floating) return 0;
    QzRect rect;
    picture->GetSelectionRect(rect);
    return rect.Width() < picture->GetWidth() || rect.Height() < picture->GetHeight();
}

int QzXFilterCrop::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    QzRect rect;
    target->GetSelectionRect(rect);
    QzXFramedImage framed;
    int status = framed.Attach(source, rect);
    if (status != kQzOk) return status;
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    if (progressTextId) progress.SetTextId(progressTextId);
    status = CopyViewIntoReleased(target, &framed, &progress);
    if (status != kQzOk) return status;
    flags2 |= kSizeMayChange;
    // The cropped picture is the selection's bounding rectangle; nothing of
    // it is selected afterwards.
    status = QzXMaskSelect().Deselect(target);
    if (status == kQzOk) flags1 |= kSelectionChanged;
    return status;
}
