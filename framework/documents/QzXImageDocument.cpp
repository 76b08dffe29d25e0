/*
 * Runs a picture document: its content, undo steps, filters, tool commands, loading and saving.
 * The content is the undo controller's current snapshot, a display list whose first picture is the
 * base and whose last is the top one that filters and tools work on. PushUndoSnapshot makes a deep
 * copy current, so pictures fetched before it belong to the older snapshot and must be fetched
 * again before they are changed. Commands enter through OnCmdMsg, which tries filters, then tools,
 * then the command map. Saving merges a floating picture into the base and, once written, drops
 * the undo history.
 */
#include "framework/documents/QzXImageDocument.h"

#include <algorithm>
#include <memory>

#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXCompositeImage.h"
#include "core/views/QzXFramedImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/app/QzXImageApplication.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/services/QzXFilterRegistry.h"
#include "framework/services/QzXSelection.h"
#include "framework/services/QzXToolManager.h"
#include "framework/windows/QzXView.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

// The picture the next new document starts from. InitNewDocument hands it to an item, which owns
// it from then on.
QzXImage* g_pendingImage = nullptr;
// The document that last started ApplyFilter; the destructor clears it so that it cannot outlive
// its document.
QzXImageDocument* g_filterTarget = nullptr;
// Shared by all picture documents of a run, so two untitled ones do not get the same number.
int g_untitledCounter = 1;

QzXImageDisplayItem* AsPictureItem(QzXDisplayListItem* item) {
    return item && item->GetType() == QzXDisplayListItem::kPicture
               ? static_cast<QzXImageDisplayItem*>(item)
               : nullptr;
}

// The rectangle (0, 0, width, height) of picture centred on around; its
// top-left corner at around's when either is empty.
QzRect CentredOn(const QzXImage* picture, const QzRect& around) {
    QzRect rect(0, 0, int16_t(picture->GetWidth()), int16_t(picture->GetHeight()));
    // When AlignTo fails, the rectangle still lies at (0, 0) and is moved to around's corner
    // instead.
    if (!rect.AlignTo(&around, 2, 2)) {
        rect.Offset(around.left, around.top);
    }
    return rect;
}

}  // namespace

QzXImageDocument::QzXImageDocument() {
    // The empty first list gives the document a current snapshot before anything else asks for
    // one. Being the only node, it counts as no undo step, so Undo starts out disabled.
    AddUndoObject(new QzXDisplayList);
    AddSaveCommands();
    AddCommand(kIdEditUndo, [this] {
        // An active tool may be working on the current snapshot, so it is stopped before the
        // history moves to another one.
        CancelActiveTool();
        Undo();
    });
    AddUpdateCommandUI(kIdEditUndo, [this](QzCmdUI* ui) { ui->Enable(CanUndo()); });
    AddCommand(kIdEditRedo, [this] {
        CancelActiveTool();
        Redo();
    });
    AddUpdateCommandUI(kIdEditRedo, [this](QzCmdUI* ui) { ui->Enable(CanRedo()); });
    AddCommand(kIdEditClear, [this] { ClearFloatingItems(); });
    AddUpdateCommandUI(kIdEditClear, [this](QzCmdUI* ui) {
        bool floating = false;
        // A single item with its floating flag set is enough to enable the command, matching what
        // ClearFloatingItems removes.
        if (QzXDisplayList* list = GetDisplayList())
            for (int i = 0; i < list->GetCount(); ++i) floating |= list->GetItem(i)->IsFloating();
        ui->Enable(floating);
    });
    AddCommand(kIdInvertColours, [this] { InvertColours(); });
    AddCommand(kIdRepeatFilter, [this] { ApplyRecentFilter(1); });
    AddUpdateCommandUI(kIdRepeatFilter,
                       [this](QzCmdUI* ui) { UpdateRecentFilterCommandUI(1, ui); });
    AddCommandRange(kIdRecentFilterFirst, kIdRecentFilterLast,
                    [this](unsigned id) { ApplyRecentFilter(int(id - kIdRecentFilterFirst) + 1); });
    AddUpdateCommandUIRange(kIdRecentFilterFirst, kIdRecentFilterLast, [this](QzCmdUI* ui) {
        UpdateRecentFilterCommandUI(int(ui->GetId() - kIdRecentFilterFirst) + 1, ui);
    });
}

QzXImageDocument::~QzXImageDocument() {
    delete properties_;
    properties_ = nullptr;
    if (g_filterTarget == this) g_filterTarget = nullptr;
    // The snapshots go with the undo controller's destructor.
}

// ---- content ----

QzXDisplayList* QzXImageDocument::GetDisplayList() const {
    // The cast holds because the snapshots this document adds to the chain are QzXDisplayList
    // objects.
    return static_cast<QzXDisplayList*>(GetCurrent());
}

QzXImage* QzXImageDocument::GetBaseImage() const {
    QzXDisplayList* list = GetDisplayList();
    if (!list) return nullptr;
    auto* item = AsPictureItem(list->FindNextItemOfType(nullptr, QzXDisplayListItem::kPicture));
    return item ? item->GetImage() : nullptr;
}

// Searches from the end, since items lie bottom first; texts above the picture are skipped.
QzXImageDisplayItem* QzXImageDocument::GetTopImageItem() const {
    QzXDisplayList* list = GetDisplayList();
    if (!list) return nullptr;
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (auto* item = AsPictureItem(list->GetItem(i))) return item;
    return nullptr;
}

QzXImage* QzXImageDocument::GetTopImage() const {
    QzXImageDisplayItem* item = GetTopImageItem();
    return item ? item->GetImage() : nullptr;
}

// Finds the top picture as it was one snapshot earlier. The items are matched by id, which clones
// share, because the picture objects themselves differ. Null when there is no earlier snapshot or
// the item was not in it yet.
QzXImage* QzXImageDocument::GetPreviousTopImage() const {
    QzXImageDisplayItem* top = GetTopImageItem();
    QzMUndoObject* current = GetCurrent();
    if (!top || !current || !current->GetPrevious()) return nullptr;
    auto* previous = static_cast<QzXDisplayList*>(current->GetPrevious());
    auto* item = AsPictureItem(previous->FindItemById(top->GetId()));
    return item ? item->GetImage() : nullptr;
}

// Compares addresses in the current snapshot, so a picture fetched before PushUndoSnapshot is not
// found here, although its clone is.
QzXImageDisplayItem* QzXImageDocument::FindImageItem(const QzXImage* picture) const {
    QzXDisplayList* list = GetDisplayList();
    if (!list || !picture) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* item = AsPictureItem(list->GetItem(i));
        if (item && item->GetImage() == picture) return item;
    }
    return nullptr;
}

bool QzXImageDocument::IsHeld(const QzXImage* picture) const {
    return FindImageItem(picture) != nullptr;
}

QzRect QzXImageDocument::GetImageItemRect(const QzXImage* picture) const {
    QzXImageDisplayItem* item = FindImageItem(picture);
    return item ? item->GetRect() : QzRect(0, 0, 0, 0);
}

void QzXImageDocument::SetImageItemRect(const QzXImage* picture, const QzRect& rect) {
    QzXImageDisplayItem* item = FindImageItem(picture);
    if (!item) return;
    item->SetRect(rect);
    SetModified(true);
    UpdateAllViews();
}

// Moves the rectangle without changing its size; a picture that no item of the current snapshot
// holds is ignored, and the document is then not marked modified.
void QzXImageDocument::OffsetImageItem(const QzXImage* picture, int dx, int dy) {
    QzXImageDisplayItem* item = FindImageItem(picture);
    if (!item) return;
    QzRect rect = item->GetRect();
    rect.Offset(int16_t(dx), int16_t(dy));
    item->SetRect(rect);
    SetModified(true);
    UpdateAllViews();
}

void QzXImageDocument::DrawImageItemFeedbackAt(QzView* view, const QzXImage* picture,
                                               QzPoint origin, QzPoint point) {
    // The outline is shifted by the distance dragged: from origin (10, 10) to point (25, 5) that
    // is 15 right and 5 up.
    if (QzXImageDisplayItem* item = FindImageItem(picture))
        item->DrawFeedbackAt(view, point.x - origin.x, point.y - origin.y);
}

void QzXImageDocument::ResetItemFeedback(const QzXImage* picture) {
    if (QzXImageDisplayItem* item = FindImageItem(picture)) item->ResetFeedback();
    UpdateAllViews();
}

// Goes by position, not by the item's floating flag: a picture floats when it is the top one and
// not the base, so a document with one picture has none.
int QzXImageDocument::HasFloatingImage() const {
    QzXImage* top = GetTopImage();
    return top && top != GetBaseImage() ? 1 : 0;
}

// The list owns item from here on. Callers pass modified as 0 to add something without marking the
// document.
int QzXImageDocument::AddItem(QzXDisplayListItem* item, int modified) {
    if (QzXDisplayList* list = GetDisplayList()) list->Append(item);
    if (modified) SetModified(true);
    UpdateAllViews();
    return 1;
}

// The item is taken out but not deleted; it is the caller's afterwards.
int QzXImageDocument::RemoveItem(QzXDisplayListItem* item) {
    if (QzXDisplayList* list = GetDisplayList()) list->RemoveItem(item);
    UpdateAllViews();
    return 1;
}

void QzXImageDocument::NotifyImageSizeChanged() {
    // Views of other classes are passed over, as they have no DocumentSizeChanged to call.
    for (QzView* view : GetViews())
        if (auto* xview = dynamic_cast<QzXView*>(view)) xview->DocumentSizeChanged();
}

// Adds a deep copy of the current snapshot and makes it the one that is edited, while the old list
// stays untouched as the undo step. This also drops what could be redone. 0 means that nothing was
// added.
int QzXImageDocument::PushUndoSnapshot() {
    QzXDisplayList* list = GetDisplayList();
    if (!list) return 0;
    auto* copy = new (std::nothrow) QzXDisplayList(*list);
    if (!copy) return 0;
    // An item that could not be copied would vanish from the new snapshot.
    if (copy->GetCount() != list->GetCount()) {
        delete copy;
        return 0;
    }
    return AddUndoObject(copy);
}

void QzXImageDocument::StepHistory(bool back) {
    // The top picture's id and size are noted before the step, because afterwards GetTopImageItem
    // answers from the other snapshot.
    QzXImageDisplayItem* topItem = GetTopImageItem();
    const int id = topItem ? topItem->GetId() : -1;
    const int width = topItem && topItem->GetImage() ? topItem->GetImage()->GetWidth() : -1;
    const int height = topItem && topItem->GetImage() ? topItem->GetImage()->GetHeight() : -1;
    // The base class is named on purpose: this class's own Undo and Redo call StepHistory, so an
    // unqualified call would recurse without end.
    if (!(back ? QzMUndoController::Undo() : QzMUndoController::Redo())) return;
    auto* item = AsPictureItem(GetDisplayList()->FindItemById(id));
    // The views are told of a size change when the noted picture is missing from the new snapshot
    // or has other dimensions, as after undoing a resize. With no top picture the id is -1.
    if (!item || !item->GetImage() || item->GetImage()->GetWidth() != width ||
        item->GetImage()->GetHeight() != height)
        NotifyImageSizeChanged();
    UpdateAllViews();
}

void QzXImageDocument::Undo() { StepHistory(true); }

void QzXImageDocument::Redo() { StepHistory(false); }

void QzXImageDocument::CancelActiveTool() {
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->CancelActiveTool(GetFirstView());
}

// The part of the picture the first view shows, in picture coordinates. The view has to be a
// QzXView that also offers the coordinate mapping; otherwise the rectangle is empty.
QzRect QzXImageDocument::FirstViewImageRect() const {
    QzView* view = GetFirstView();
    auto* xview = dynamic_cast<QzXView*>(view);
    auto* coordinates = dynamic_cast<QzXImageCoordinates*>(view);
    if (!xview || !coordinates) return QzRect(0, 0, 0, 0);
    return coordinates->ClientToImageRect(xview->GetClientRect());
}

// ---- floating pictures ----

int QzXImageDocument::FloatSelection(int cutOut) {
    // Copies the selected part of the top picture into a new floating item above it and, with
    // cutOut, fills the place it came from. Returns 1 when the item was added.
    QzXImage* top = GetTopImage();
    if (!top) return 0;
    std::unique_ptr<QzXTmmImage> lifted(new QzXTmmImage);
    if (!lifted) return 0;
    // Without a selection the whole picture is lifted.
    if (!top->HasMask()) QzSelectAll(top);
    QzRect selection;
    // The rectangle is kept now, as it is needed for the fill and the new item after the selection
    // itself is gone.
    top->GetSelectionRect(selection);
    // Limits the copy to the selection's rectangle, so the lifted picture is no larger than that.
    QzXFramedImage framed;
    if (framed.Attach(top, selection) != kQzOk) return 0;
    if (lifted->CopyFrom(&framed, nullptr) != kQzOk) return 0;
    // lifted still owns the picture while the item is being allocated, so a failed allocation
    // frees it. The release below then leaves the item as its one owner.
    auto* item = new (std::nothrow) QzXImageDisplayItem(lifted.get());
    if (!item) return 0;
    QzXTmmImage* picture = lifted.release();
    if (cutOut) {
        const uint8_t* background =
            QzXImageApplication::Get() ? QzXImageApplication::Get()->GetBackgroundColor() : nullptr;
        static const uint8_t kWhite[3] = {255, 255, 255};
        const int colours = top->GetChannelMask() & kQzChanColorBits;
        // Filling comes after the copy, or the lifted pixels would already be background. White
        // stands in when the application supplies no background colour, and colours keeps the fill
        // to the colour channels.
        top->FillColor(background ? background : kWhite, selection, colours, 1);
    }
    QzDeselect(top);
    // The source no longer has a selection, so its old outline must not be drawn again.
    if (QzXImageDisplayItem* topItem = FindImageItem(top)) topItem->ResetFeedback();
    // The lifted picture has to count as masked, since CanShowOutline shows an outline for masked
    // pictures alone.
    picture->SetHasMask(1);
    item->SetRect(selection);
    item->SetFloating(1);
    AddItem(item, 1);
    return 1;
}

// Merges the top floating picture into the base and removes its item. The base of the current
// snapshot is changed directly; no undo step is made here, so a caller who needs one pushes it
// first.
int QzXImageDocument::DropFloatingItem() {
    if (!HasFloatingImage()) return 0;
    QzXImageDisplayItem* item = GetTopImageItem();
    QzXImage* base = GetBaseImage();
    QzXImage* floating = item->GetImage();
    const QzRect at = item->GetRect();
    QzXCompositeImage composite;
    // The composite presents the base with the floating picture laid over it at its corner, and
    // the copy below writes that result back into the base.
    const int rc = composite.Attach(base, floating, QzPoint{at.left, at.top});
    if (rc != kQzOk) return rc;
    // Limits the work to the overlap: on a 100 by 100 base, a 50 by 50 picture at (80, 90) merges
    // the area from (80, 90) to (100, 100).
    QzRect copy = base->GetBounds();
    // A picture moved wholly off the base has nothing to merge: it stays.
    if (!copy.Intersect(at)) return 0;
    const int colours = base->GetChannelMask() & kQzChanColorBits;
    const int status = CopyImageRect(base, copy, &composite, copy, colours, 1, nullptr, 0);
    // The item goes once its pixels are in the base; after a failed copy it stays, so the picture
    // is not lost.
    if (status == kQzOk) {
        GetDisplayList()->RemoveItem(item);
        delete item;
    }
    return status;
}

void QzXImageDocument::ClearFloatingItems() {
    // The snapshot comes first: the deletions below then hit the clones in the new list, and Undo
    // brings the items back from the old one.
    PushUndoSnapshot();
    QzXDisplayList* list = GetDisplayList();
    // Runs from the end, because removing an item shifts the later ones down; going forwards would
    // skip the neighbour of each removed item.
    for (int i = list ? list->GetCount() - 1 : -1; i >= 0; --i) {
        QzXDisplayListItem* item = list->GetItem(i);
        if (!item->IsFloating()) continue;
        list->RemoveItem(item);
        delete item;
    }
    UpdateAllViews();
}

void QzXImageDocument::InvertColours() {
    PushUndoSnapshot();
    // Fetched after the snapshot was pushed, so the inversion changes the new copy and not the
    // undo step.
    QzXImage* top = GetTopImage();
    if (!top) return;
    constexpr int kRows = 8;
    const int width = top->GetWidth();
    const int height = top->GetHeight();
    const size_t rowBytes = size_t(width) * 3;
    // One buffer of 8 rows is used again for each band, which keeps the memory small for tall
    // pictures: at width 100 it takes 300 * 8 = 2400 bytes.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[rowBytes * kRows]);
    if (!block) return;
    // Pixels are read and written through an RGB view, so the loop handles three bytes a pixel
    // whatever mode the picture itself has.
    QzXModeChangedImage rgb;
    if (rgb.Attach(top, kQzPixRGB, nullptr, kQzDitherMethodDiffusion) != kQzOk) return;
    for (int y = 0; y < height; y += kRows) {
        // The last band may be shorter: a height of 20 gives bands of 8, 8 and 4 rows.
        const int rows = std::min(kRows, height - y);
        const QzRect band(0, int16_t(y), int16_t(width), int16_t(y + rows));
        if (rgb.GetPixels(block.get(), rowBytes, band, kQzChanThree, 1) != kQzOk) break;
        uint8_t* bytes = block.get();
        // Inverting the bits of a byte equals 255 minus its value, so 200 becomes 55.
        for (size_t i = 0, n = rowBytes * size_t(rows); i < n; ++i) bytes[i] = uint8_t(~bytes[i]);
        if (rgb.PutPixels(block.get(), rowBytes, band, kQzChanThree, 1, 0) != kQzOk) break;
    }
    SetModified(true);
    UpdateAllViews();
}

// ---- filters ----

int QzXImageDocument::ApplyFilter(unsigned id, const void* parameters, int record) {
    // Runs the filter that belongs to a command id: picks source and target, prepares the picture
    // as the filter's flags ask, executes it and places the result. With parameters the filter
    // runs without its dialog. 0 means that id names no filter and lets OnCmdMsg look further; 1
    // means the command was dealt with, also when the filter failed.
    g_filterTarget = this;
    QzXImageApplication* app = QzXImageApplication::Get();
    if (!app) return 0;
    int secondId = 0;
    int nameId = -1;
    QzXImageFilter* filter = app->LookupFilter(id, &secondId, &nameId);
    if (!filter) return 0;
    CancelActiveTool();
    // An id for which the lookup gives a second id stops here and still counts as handled.
    if (secondId) return 1;
    filter->ResetState();

    bool snapshot = false;
    // Noted before anything can mark the document, as FloatSelection does below, so that a failed
    // run can put the flag back.
    const bool wasModified = IsModified();
    QzXImage* source = nullptr;
    if (filter->flags1 & QzXImageFilter::kSnapshot) {
        snapshot = PushUndoSnapshot() != 0;
        // After the push the top picture exists twice: the filter reads the one in the older
        // snapshot and writes its clone in the current one, so source pixels are not overwritten
        // while still needed.
        source = GetPreviousTopImage();
    } else {
        // Without a snapshot, source and target start out as the same picture.
        source = GetTopImage();
    }
    if (!source) return 1;
    QzXImage* target = GetTopImage();

    if (parameters) {
        filter->LoadParameters(parameters);
        filter->EnableDialog(0);
    } else {
        filter->EnableDialog(1);
    }

    // Copies made here as the filter's source are the document's to free.
    std::unique_ptr<QzXImage> sourceCopy;
    if (filter->flags1 & QzXImageFilter::kWholePicture) {
        if (HasFloatingImage()) {
            // Merging deletes the floating picture that target points to, so target is fetched
            // again. The source becomes a clone of the merged base, which exists in no earlier
            // snapshot.
            DropFloatingItem();
            target = GetTopImage();
            sourceCopy.reset(target->Clone());
            source = sourceCopy.get();
        } else if (target->HasMask()) {
            // A filter for the whole picture must not be held to a selection, so the mask is
            // dropped together with its outline.
            QzDeselect(target);
            if (QzXImageDisplayItem* item = FindImageItem(target)) item->ResetFeedback();
        }
    }
    if ((filter->flags1 & QzXImageFilter::kLiftedSelection) && target->HasMask() &&
        !HasFloatingImage()) {
        // The lifted part becomes the top picture and so the target. It is new in this snapshot,
        // hence the source has to be a clone of it. When lifting fails, the earlier source and
        // target stay in use.
        if (FloatSelection(1)) {
            target = GetTopImage();
            sourceCopy.reset(target->Clone());
            source = sourceCopy.get();
        }
    }
    if (!source) return 1;
    std::unique_ptr<QzXImage> newTarget;
    if (filter->flags2 & QzXImageFilter::kNewPicture) {
        // The filter writes into a separate picture, which newTarget owns until an item takes it
        // over.
        newTarget.reset(new QzXTmmImage);
        if (!newTarget) return 1;
        target = newTarget.get();
    }

    filter->SetSource(source, nullptr);
    filter->SetTarget(target, nullptr);
    // Set or cleared on each run, so the filter does not see the state left from a run on another
    // document.
    if (HasFloatingImage())
        filter->flags1 |= QzXImageFilter::kFloatingExists;
    else
        filter->flags1 &= uint16_t(~QzXImageFilter::kFloatingExists);
    filter->uiContext = QzXUIContext::GetDefault();

    const int failed = filter->Execute();
    // The filter object lives on after this call while sourceCopy is freed at its end, so the
    // pointer is taken back.
    filter->SetSource(nullptr, nullptr);
    // A new picture that the filter placed in the snapshot is the snapshot's;
    // one it did not place anywhere is released on the way out.
    if (newTarget && IsHeld(newTarget.get())) newTarget.release();
    if (failed) {
        if (snapshot) {
            // Undo returns to the untouched snapshot; the one with the half-finished result is now
            // a redo step and is deleted, so Redo cannot bring it back.
            Undo();
            DeleteRedoObjects();
            // Lifting the selection on the way marked the document; with
            // the snapshot gone nothing of the run is left.
            SetModified(wasModified);
        }
        return 1;
    }
    SetModified(true);

    // A picture already held by an item is not placed twice: two items
    // would own it.
    if ((filter->flags2 & QzXImageFilter::kAddAsFloating) && !IsHeld(target)) {
        auto* item = new (std::nothrow) QzXImageDisplayItem(target);
        if (item) {
            // The item already owns the picture, so newTarget has to let go of it or it would be
            // deleted twice.
            if (newTarget.get() == target) newTarget.release();
            // The result appears in the middle of what the first view shows; without a suitable
            // view the rectangle is empty and the picture goes to its corner at (0, 0).
            item->SetRect(CentredOn(target, FirstViewImageRect()));
            item->SetFloating(1);
            GetDisplayList()->Append(item);
            if (QzXToolManager* tools = QzXToolManager::Get()) {
                QzXImageTool* active = tools->GetActiveTool();
                // The mover is selected so that the new floating picture can be placed right away,
                // unless a tool of that family is active already.
                if (!active || active->GetKindFamily() != kMoverToolFamily)
                    if (QzXImageTool* mover = tools->FindToolByKind(kMoverToolKind))
                        tools->SelectTool(mover);
            }
        }
    }
    if (filter->flags2 & QzXImageFilter::kSizeMayChange) {
        // A resized base changes the document's size, which the views must learn. A floating
        // picture leaves the document's size alone; its item takes the new dimensions, centred on
        // its old place.
        if (!HasFloatingImage()) {
            NotifyImageSizeChanged();
        } else if (QzXImageDisplayItem* item = FindImageItem(target)) {
            item->SetRect(CentredOn(target, item->GetRect()));
        }
    }
    if ((filter->flags2 & QzXImageFilter::kRemoveTarget) == QzXImageFilter::kRemoveTarget) {
        // The item deletes its picture with it, so target may be dangling afterwards;
        // ResetItemFeedback then merely compares the address and finds no item.
        if (QzXImageDisplayItem* item = FindImageItem(target)) {
            GetDisplayList()->RemoveItem(item);
            delete item;
        }
    }
    if ((filter->flags1 & QzXImageFilter::kResetFeedback) == QzXImageFilter::kResetFeedback)
        ResetItemFeedback(target);
    UpdateAllViews();

    // Recording comes last, so failed runs, which returned earlier, are not offered for
    // repetition. ApplyRecentFilter passes record as 0 and moves the existing entry instead.
    if (record && (filter->flags1 & QzXImageFilter::kRecording) &&
        !(filter->flags1 & QzXImageFilter::kNoRecording)) {
        const int size = filter->GetParameterSize();
        uint8_t* block = nullptr;
        // A filter without parameters is recorded with a null block.
        if (size > 0) {
            block = new (std::nothrow) uint8_t[size_t(size)];
            if (!block) return 1;
            filter->SaveParameters(block);
        }
        if (id != 0)
            app->AddRecentFilter(id, nameId, block);
        else
            delete[] block;
    }
    return 1;
}

// Answers whether id belongs to a filter and, given ui, enables the entry by what the filter says
// of the top picture. A null ui makes it a plain question, as OnCmdMsg uses it.
int QzXImageDocument::UpdateFilterCommandUI(unsigned id, QzCmdUI* ui) {
    QzXImageApplication* app = QzXImageApplication::Get();
    if (!app) return 0;
    int secondId = 0;
    int nameId = -1;
    QzXImageFilter* filter = app->LookupFilter(id, &secondId, &nameId);
    if (!filter) return 0;
    if (ui) ui->Enable(filter->IsApplicable(GetTopImage(), HasFloatingImage()) != 0);
    return 1;
}

void QzXImageDocument::ApplyRecentFilter(int n) {
    QzXImageApplication* app = QzXImageApplication::Get();
    if (!app) return;
    const int count = app->GetRecentFilterCount();
    if (n < 1 || count < n) return;
    unsigned commandId = 0;
    int nameId = -1;
    const uint8_t* block = nullptr;
    // The list runs from oldest to newest while n counts back from the newest: with 5 entries, n =
    // 1 reads index 4 and n = 5 reads index 0.
    if (!app->GetRecentFilter(count - n, &commandId, &nameId, &block)) return;
    ApplyFilter(commandId, block, 0);
    // The entry becomes the newest, so Repeat, which is n = 1, runs this filter next time.
    app->MoveRecentFilterToEnd(count - n);
}

void QzXImageDocument::UpdateRecentFilterCommandUI(int n, QzCmdUI* ui) {
    QzXImageApplication* app = QzXImageApplication::Get();
    const int count = app ? app->GetRecentFilterCount() : 0;
    unsigned commandId = 0;
    int nameId = -1;
    const uint8_t* block = nullptr;
    // Without an application count is 0, so n > count ends the test before app is used.
    if (n < 1 || n > count || !app->GetRecentFilter(count - n, &commandId, &nameId, &block)) {
        ui->Enable(false);
        return;
    }
    // The Repeat command keeps its own caption. The numbered entries get the filter's name, as in
    // "&2. " followed by the name, where the digit is the access key.
    if (ui->GetId() != kIdRepeatFilter)
        ui->SetText(
            QStringLiteral("&%1. %2").arg(n).arg(QzXApplication::LoadText(unsigned(nameId))));
    int secondId = 0;
    int filterNameId = -1;
    QzXImageFilter* filter = app->LookupFilter(commandId, &secondId, &filterNameId);
    ui->Enable(filter && filter->IsApplicable(GetTopImage(), HasFloatingImage()) != 0);
}

// ---- tools ----

int QzXImageDocument::SelectToolCommand(unsigned id) {
    // Selects the tool that belongs to the command; 0 when there is none, so that OnCmdMsg can
    // pass the id on.
    QzXToolManager* tools = QzXToolManager::Get();
    QzXImageTool* tool = tools ? tools->FindToolByCommand(id) : nullptr;
    if (!tool) return 0;
    tools->SelectTool(tool);
    return 1;
}

int QzXImageDocument::UpdateToolCommandUI(unsigned id, QzCmdUI* ui) {
    QzXToolManager* tools = QzXToolManager::Get();
    QzXImageTool* tool = tools ? tools->FindToolByCommand(id) : nullptr;
    if (!tool) return 0;
    if (ui) {
        ui->Enable(tool->IsEnabledFor(GetTopImage()) != 0);
        // Shows the active tool as the chosen one of its group.
        ui->SetRadio(tools->GetActiveTool() == tool);
    }
    return 1;
}

bool QzXImageDocument::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    switch (code) {
    case QzCmdCode::kCommand:
        // The order matters: SelectToolCommand is tried when ApplyFilter finds no filter for id.
        // Commands that neither takes go to the base class, whose map holds the entries made in
        // the constructor.
        if (ApplyFilter(id, nullptr, 1) || SelectToolCommand(id)) return true;
        break;
    case QzCmdCode::kUpdateCommandUI:
        if (UpdateFilterCommandUI(id, cmdUI) || UpdateToolCommandUI(id, cmdUI)) return true;
        break;
    case QzCmdCode::kHasHandler: {
        // Asked only whether a handler exists: nothing may run.
        if (UpdateFilterCommandUI(id, nullptr) || UpdateToolCommandUI(id, nullptr)) return true;
        break;
    }
    }
    return QzXDocument::OnCmdMsg(id, code, cmdUI);
}

// ---- opening and saving ----

void QzXImageDocument::SetPendingImage(QzXImage* picture) { g_pendingImage = picture; }

QzXImage* QzXImageDocument::GetPendingImage() { return g_pendingImage; }

QzXImageDocument* QzXImageDocument::GetFilterTargetDocument() { return g_filterTarget; }

void QzXImageDocument::SetPropertySet(QzXImageFilePropertySet* set) {
    // Passing the set already held must not delete it.
    if (set == properties_) return;
    delete properties_;
    properties_ = set;
}

int QzXImageDocument::InitNewDocument() {
    if (!g_pendingImage) return 0;
    auto* item = new (std::nothrow) QzXImageDisplayItem(g_pendingImage);
    if (!item) return 0;
    // The item owns the picture now. Clearing the slot keeps a second new document from taking the
    // same one; on the failures above, the picture stays pending.
    g_pendingImage = nullptr;
    GetDisplayList()->Append(item);
    // A new document exists nowhere on disk, so closing it should ask first.
    SetModified(true);
    return 1;
}

int QzXImageDocument::NextUntitledNumber() { return g_untitledCounter++; }

// Reads the attached document file into a new picture, which becomes the base, and copies the
// file's properties. The picture is owned locally until its item exists, so a failed read frees it
// and adds nothing.
int QzXImageDocument::LoadDocument() {
    auto* file = dynamic_cast<QzXImageDocFile*>(GetDocFile());
    if (!file || file->Open(nullptr) != 0) return 0;
    std::unique_ptr<QzXTmmImage> picture(new QzXTmmImage);
    // The picture gets the file's own pixel mode, size and palette before reading, so the pixels
    // have somewhere to go.
    if (!picture || picture->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                                    file->GetPalette()) != kQzOk)
        return 0;
    QzXUIContext* context = QzXUIContext::GetDefault();
    QzXProgress progress(context);
    if (file->ReadImage(picture.get(), &progress) != 0) return 0;
    auto* item = new (std::nothrow) QzXImageDisplayItem(picture.get());
    if (!item) return 0;
    picture.release();
    GetDisplayList()->Append(item);
    g_pendingImage = nullptr;
    // The document keeps a copy of its own, since the document file can be replaced by a later
    // Save As. A file without properties gives an empty set.
    QzXImageFilePropertySet* set =
        file->GetPropertySet() ? new (std::nothrow) QzXImageFilePropertySet(*file->GetPropertySet())
                               : new (std::nothrow) QzXImageFilePropertySet;
    if (!set) return 0;
    SetPropertySet(set);
    // Remembered so that SaveToFile can tell whether the picture still has the size it was read
    // with.
    storedWidth_ = int16_t(file->GetWidth());
    storedHeight_ = int16_t(file->GetHeight());
    return 1;
}

int QzXImageDocument::SaveToFile(QzXDocumentFile* documentFile) {
    auto* file = dynamic_cast<QzXImageDocFile*>(documentFile);
    // Only picture kinds are written. Answering success here would let Save
    // clear the modified flag of a picture that was never written.
    if (!file || (file->GetKind() & kQzKindFamilyMask) != kQzKindPictures)
        return kSaveErrorDocument;
    // Stopped before the content is read, so that a tool's unfinished work does not overlap with
    // the merging and writing below.
    CancelActiveTool();
    if (HasFloatingImage() && DropFloatingItem() == kQzOk) {
        // The base has taken in the floating pixels, so its outline is built anew.
        if (QzXImageDisplayItem* item = FindImageItem(GetBaseImage())) item->ResetFeedback();
    }
    QzXImage* base = GetBaseImage();
    if (!GetDisplayList() || !base) return 0;

    file->MakeThumbnail(base);
    int mode = base->GetPixelType();
    int nearest = mode;
    // CanStoreMode names the closest mode the format can hold when it cannot store the picture's
    // own.
    if (!file->CanStoreMode(mode, &nearest)) mode = nearest;
    // The conversion happens in this view as the file is written; the document's picture keeps its
    // pixel mode.
    QzXModeChangedImage view;
    const int attached = view.Attach(base, mode, base->GetPalette(), kQzDitherMethodDiffusion);
    if (attached != kQzOk) return attached;
    file->TakeImageInfo(&view);

    if (properties_) {
        // The tags are taken out of a copy, so the document keeps its full set for a later save.
        auto* copy = new (std::nothrow) QzXImageFilePropertySet(*properties_);
        if (copy) {
            // The camera-type tag describes the picture as the camera took
            // it; a resized picture no longer is that.
            if (base->GetWidth() != storedWidth_ || base->GetHeight() != storedHeight_)
                if (QzXImageFileProperty* p = copy->Find(QzProp::kMakerTemplateTag)) {
                    copy->Remove(p);
                    delete p;
                }
            // The maker note's raw block is never written back.
            while (QzXImageFileProperty* p = copy->Find(QzProp::kMakerNote)) {
                copy->Remove(p);
                delete p;
            }
            file->SetPropertySet(copy);
        }
    }

    QzXUIContext* context = QzXUIContext::GetDefault();
    QzXProgress progress(context);
    progress.SetRange(0, 1);
    QzString path;
    file->GetFileName(&path);
    progress.SetText(QzXApplication::LoadText(kIdsSavingFile)
                         .replace(QStringLiteral("%1"), path.GetText())
                         .toUtf8()
                         .constData());
    const int code = file->WriteImage(&view, &progress);
    if (code == 0) {
        SetModified(false);
        // With both calls the current snapshot alone is left, so a saved document cannot be undone
        // past the save. After a failed write the history is kept.
        DeleteRedoObjects();
        DeleteUndoObjects();
    }
    return code;
}

QzXSaveAsDialog* QzXImageDocument::CreateSaveAsDialog() {
    // Offers picture kinds alone, the same family that SaveToFile accepts.
    return new (std::nothrow) QzXSaveAsDialog(kQzKindPictures, 1);
}
