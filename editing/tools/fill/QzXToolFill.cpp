/*
 * Turns a click into an undoable repaint. The press handler maps the click to a picture point, and
 * RunClick pushes the snapshot, then calls BuildRegion and FillRegion, which hand the region on
 * through the mask of the picture being changed. Both are virtual, so a derived tool swaps them
 * while the snapshot, the rollback on failure and the return of the old mask stay in RunClick.
 */
#include "editing/tools/fill/QzXToolFill.h"

#include <cstring>

#include "core/base/QzList.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "editing/masks/QzXWandSelect.h"
#include "framework/app/QzXImageApplication.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXView.h"

// The qualified call sets this class's defaults; a derived constructor has to call its own
// InitDefaults, since its override is not reached from here.
QzXToolFill::QzXToolFill(int commandId) : QzXToolOnClick(commandId) { QzXToolFill::InitDefaults(); }

void QzXToolFill::InitDefaults() {
    cursor_ = kClickCursor;
    params_ = Parameters{64, 64, 64, 64, 64, 64, 3, 0, 0};
}

int QzXToolFill::GetParameters(void* out) const {
    if (out) std::memcpy(out, &params_, sizeof params_);
    return int(sizeof params_);
}

int QzXToolFill::SetParameters(const void* record) {
    if (record) std::memcpy(&params_, record, sizeof params_);
    return 1;
}

int QzXToolFill::OnButtonDown(QzView* view, QPoint point, int) {
    if (!IsClickAccepted(view, point)) return 0;
    QzPoint p{0, 0};
    ViewToImagePoint(view, p, point);
    return RunClick(p);
}

int QzXToolFill::RunClick(QzPoint p) {
    QzView* view = GetView();
    auto* document = view ? dynamic_cast<QzXImageDocument*>(view->GetDocument()) : nullptr;
    if (!document || !document->GetTopImage()) return 0;
    // Read before the push, because the same call afterwards gives the picture that is to be
    // changed.
    QzXImage* previous = document->GetTopImage();
    if (!document->PushUndoSnapshot()) return 0;
    QzXImage* target = document->GetTopImage();

    // The region is built in the snapshot's mask; the user's selection and
    // its flags come back afterwards.
    QzRect selection;
    target->GetSelectionRect(selection);
    const int hadMask = target->HasMask();
    const int maskFull = target->IsMaskFull();
    const int rectValid = target->IsSelectionRectValid();

    int status = BuildRegion(target, previous, p);
    if (status == kQzOk) status = FillRegion(target, previous, p);
    if (status == kQzOk) status = CopyImage(target, previous, kQzChanMask, 0, nullptr, 1);
    if (status != kQzOk) {
        // Undo brings back the old picture and leaves the failed one as a redo step, which is
        // dropped so that it cannot be redone.
        document->QzMUndoController::Undo();
        document->DeleteRedoObjects();
        return 0;
    }
    target->SetSelectionRect(selection);
    target->SetHasMask(hadMask);
    target->SetMaskFull(maskFull);
    target->SetSelectionRectValid(rectValid);
    document->SetModified(true);
    document->UpdateAllViews();
    return 1;
}

int QzXToolFill::BuildRegion(QzXImage* target, QzXImage*, QzPoint p) {
    QzXWandSelect wand;
    wand.SetTolerances(params_.below0, params_.above0, params_.below1, params_.above1,
                       params_.below2, params_.above2);
    QzList seeds;
    // The list holds the address of the parameter p, which lives until MakeRegion has returned.
    seeds.Add(&p);
    return wand.MakeRegion(target, &seeds, QzXMaskSelect::kIntersect, params_.smooth,
                           params_.feather);
}

int QzXToolFill::FillRegion(QzXImage* target, QzXImage*, QzPoint) {
    uint8_t colour[3] = {0, 0, 0};
    if (QzXImageApplication* app = QzXImageApplication::Get())
        std::memcpy(colour, app->GetForegroundColor(), sizeof colour);
    QzRect area;
    target->GetSelectionRect(area);
    return target->FillColor(colour, area, target->GetChannelMask() & kQzChanColorBits, 1);
}
