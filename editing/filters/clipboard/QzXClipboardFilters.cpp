/*
 * Carries pictures between a target's selection and the application's current clipboard object,
 * and turns selection masks on and off. Cut runs the copy step first and changes the target only
 * once that succeeded; paste works the other way, taking its picture from the current object or
 * from a new one it fills. Results beyond the pixels are left as bits in flags1 and flags2 for the
 * document, and the success bits are set only after the step they report.
 */
#include "editing/filters/clipboard/QzXClipboardFilters.h"

#include <memory>
#include <new>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXFramedImage.h"
#include "editing/masks/QzXMaskSelect.h"
#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXImageApplication.h"

namespace {
// Run-time bits of the selection commands: the first word's "selection
// changed" and the second word's requests to the document.
constexpr uint16_t kClipSelectionChanged = QzXImageFilterBase::kSelectionChanged;

// Clipboard objects belong to the application once they are its current
// one; one that did not get there is still ours to free.
void FreeUnlessCurrent(QzXClipboard* clip) {
    // The test compares pointers, so callers can hand in a clip whose fate they do not know.
    // Unless it became the current one it is gone afterwards, so nothing may use it after this
    // call.
    if (clip && QzXClipboard::GetCurrent() != clip) delete clip;
}
}  // namespace

QzXFilterClipboardCopy::QzXFilterClipboardCopy() {
    progressTextId = 34016;
    // Copying only reads the target, so there is nothing to undo. The cut constructor runs after
    // this one and sets kSnapshot again, but keeps the dialog and recording bits cleared here.
    flags1 = static_cast<uint16_t>(flags1 & ~(kHasDialog | kRecording | kSnapshot));
}

int QzXFilterClipboardCopy::IsApplicable(QzXImage* picture, int) {
    return picture && picture->HasMask();
}

// Works on target, not source. A framed view limits the target to the selection's bounds, and
// CopyFrom makes a separate picture of it. Any failure up to there returns before a clipboard
// object exists, so the current one stays.
int QzXFilterClipboardCopy::Apply(QzXImage*, const QzRect&, QzXImage* target, const QzRect&) {
    if (!target) return kQzNothingDone;
    std::unique_ptr<QzXTmmImage> copy(new QzXTmmImage);
    if (!copy) return kQzOutOfMemory;
    QzRect rect;
    target->GetSelectionRect(rect);
    QzXFramedImage framed;
    int status = framed.Attach(target, rect);
    if (status == kQzOk) status = copy->CopyFrom(&framed, nullptr);
    if (status != kQzOk) return status;
    auto* clip = new (std::nothrow) QzXImageClipboard;
    if (!clip) return kQzOutOfMemory;
    // The clip gets a plain pointer; the copy still belongs to this method and is freed on return.
    clip->CopyImage(copy.get());
    FreeUnlessCurrent(clip);
    return kQzOk;
}

QzXFilterClipboardCut::QzXFilterClipboardCut() {
    progressTextId = 34017;
    flags1 = static_cast<uint16_t>(flags1 | kResetOutline | kSnapshot);
    flags2 = static_cast<uint16_t>(flags2 | kMayRemoveFloating);
}

int QzXFilterClipboardCut::Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
                                 const QzRect& targetRect) {
    // Copying first means a failed copy leaves the pixels in place. It also refuses a null target,
    // which the code below relies on.
    const int copied = QzXFilterClipboardCopy::Apply(source, sourceRect, target, targetRect);
    if (copied != kQzOk) return copied;
    // A floating picture is dropped as a whole by request, so its pixels and mask need no change
    // here.
    if (flags1 & kFloatingExists) {
        flags2 = static_cast<uint16_t>(flags2 | kRemoveFloating);
        return kQzOk;
    }
    QzRect rect;
    // The bounds must be read and filled before Deselect, which takes away the selection they come
    // from. The mask channel is left out of the fill.
    target->GetSelectionRect(rect);
    static const uint8_t kWhite[3] = {255, 255, 255};
    const QzXImageApplication* app = QzXImageApplication::Get();
    const uint8_t* colour = app ? app->GetBackgroundColor() : kWhite;
    target->FillColor(colour, rect, kQzChanColorBits & target->GetChannelMask(), 1);
    QzXMaskSelect().Deselect(target);
    flags1 = static_cast<uint16_t>(flags1 | kClipSelectionChanged);
    return kQzOk;
}

QzXFilterClipboardPaste::QzXFilterClipboardPaste() {
    progressTextId = 34018;
    flags1 = static_cast<uint16_t>((flags1 & ~(kHasDialog | kRecording)) | kWholePicture |
                                   kResetOutline);
    flags2 = static_cast<uint16_t>(flags2 | kNewPicture);
}

int QzXFilterClipboardPaste::IsApplicable(QzXImage*, int) {
    // Either source will do: a current object of picture kind, or a picture reported available.
    // Only an answer of exactly 1 counts as available.
    const QzXClipboard* clip = QzXClipboard::GetCurrent();
    if (clip && clip->GetKind() == QzXClipboard::kKindPicture) return 1;
    return QzXImageClipboard::IsPictureAvailable() == 1;
}

int QzXFilterClipboardPaste::Apply(QzXImage*, const QzRect&, QzXImage* target, const QzRect&) {
    if (!target) return kQzNothingDone;
    // The cast gives null both when there is no current object and when it is of another kind;
    // both cases go on to fill a new object.
    auto* clip = dynamic_cast<QzXImageClipboard*>(QzXClipboard::GetCurrent());
    if (!clip) {
        if (QzXImageClipboard::IsPictureAvailable() != 1) return kQzNothingDone;
        clip = new (std::nothrow) QzXImageClipboard;
        if (!clip) return kQzNothingDone;
        const int pasted = clip->Paste();
        if (pasted != kQzOk) {
            FreeUnlessCurrent(clip);
            return pasted;
        }
    }
    // The created picture is owned here and used after the clip may have been freed, so it must
    // not depend on the clip.
    std::unique_ptr<QzXTmmImage> picture(clip->CreatePastedImage());
    FreeUnlessCurrent(clip);
    if (!picture) return kQzNothingDone;
    const int status = target->CopyFrom(picture.get(), nullptr);
    if (status != kQzOk) return status;
    target->SetHasMask(1);
    flags1 = static_cast<uint16_t>(flags1 | kClipSelectionChanged);
    flags2 = static_cast<uint16_t>(flags2 | kAddAsFloating);
    return kQzOk;
}

QzXFilterSelectAll::QzXFilterSelectAll() {
    progressTextId = 34014;
    flags1 = static_cast<uint16_t>((flags1 & ~(kHasDialog | kRecording)) | kWholePicture |
                                   kResetOutline);
}

int QzXFilterSelectAll::IsApplicable(QzXImage* picture, int floating) {
    if (!picture) return 0;
    // Offered while there is still something to select. With a full mask and floating 0 the answer
    // is 0; with the same mask and floating 1 it is 1.
    return !picture->HasMask() || floating == 1 || !picture->IsMaskFull();
}

int QzXFilterSelectAll::Apply(QzXImage*, const QzRect&, QzXImage* target, const QzRect&) {
    if (!target) return kQzNothingDone;
    const int status = QzXMaskSelect().SelectAll(target);
    if (status == kQzOk) flags1 = static_cast<uint16_t>(flags1 | kClipSelectionChanged);
    return status;
}

// The flags come from the select-all constructor; only the progress text differs.
QzXFilterDeselectAll::QzXFilterDeselectAll() { progressTextId = 34015; }

int QzXFilterDeselectAll::IsApplicable(QzXImage* picture, int) {
    return picture && picture->HasMask();
}

int QzXFilterDeselectAll::Apply(QzXImage*, const QzRect&, QzXImage* target, const QzRect&) {
    if (!target) return kQzNothingDone;
    const int status = QzXMaskSelect().Deselect(target);
    if (status == kQzOk) flags1 = static_cast<uint16_t>(flags1 | kClipSelectionChanged);
    return status;
}
