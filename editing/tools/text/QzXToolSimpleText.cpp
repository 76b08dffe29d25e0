/*
 * Lets the user type a text, place it on the picture and fix it there as pixels. Activate runs the
 * dialog and adds the result to the document as a display item framed by textRect_; a drag moves
 * the frame, a double click reopens the dialog, and a press outside renders the text into the
 * picture. item_, text_ and itemInDocument_ describe one text and change together, since text_
 * points into the item. Each way out clears item_ before deselecting, because deselecting leads
 * back into Cancel.
 */
#include "editing/tools/text/QzXToolSimpleText.h"

#include <QPointer>
#include <algorithm>
#include <cstring>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/tools/QzToolPoints.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"
#include "framework/services/QzXToolManager.h"
#include "framework/text/QzXAddTextDialog.h"
#include "framework/text/QzXText.h"
#include "framework/windows/QzXImageView.h"

namespace {

QzXToolSimpleText::DialogRunner& Runner() {
    // Empty until SetDialogRunner fills it; RunTextDialog then uses the dialog's own Run().
    static QzXToolSimpleText::DialogRunner runner;
    return runner;
}

// The font description of the parameter record: the built font, the size
// in tenths of a point, the resolution, the weight flag and the face name.
#pragma pack(push, 1)
struct TextFontRecord {
    int32_t height;
    int32_t weight;
    uint8_t italic, underline, strikeOut;
    char logFace[32];
    int32_t pointSize;
    int32_t resolution;
    int32_t bold;
    char faceName[138];
};
#pragma pack(pop)
// Packed, the fields add up to 4 + 4 + 3 + 32 + 4 + 4 + 4 + 138 = 193 bytes. The colour is stored
// right behind them, so a changed field would shift it and make stored records unreadable.
static_assert(sizeof(TextFontRecord) == QzXToolSimpleText::kColourOffset);

}  // namespace

QzXToolSimpleText::DialogRunner QzXToolSimpleText::SetDialogRunner(DialogRunner runner) {
    // The former runner is returned, so a caller can put it back afterwards.
    DialogRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

QzXToolSimpleText::QzXToolSimpleText() : QzXImageToolBase(int(kCommand), kKind) {
    QzXToolSimpleText::InitDefaults();
}

QzXToolSimpleText::~QzXToolSimpleText() {
    // An item in the document is left to the document; one that never got there is still owned
    // here.
    if (!itemInDocument_) delete item_;
}

void QzXToolSimpleText::InitDefaults() {
    dragging_ = feedbackShown_ = dialogOpen_ = emptied_ = false;
    // The pointers are only forgotten, not freed, so no item may be held when this is called.
    item_ = nullptr;
    text_ = nullptr;
    itemInDocument_ = false;
    std::memset(colour_, 0, sizeof colour_);
}

int QzXToolSimpleText::GetParameters(void* out) const {
    if (!out) return kRecordSize;
    auto* bytes = static_cast<uint8_t*>(out);
    // Zeroing the whole record first gives bytes that neither copy below covers a fixed value.
    std::memset(bytes, 0, kRecordSize);
    TextFontRecord record{};
    const QzLogFont& built = font_.GetLogFont();
    record.height = built.height;
    record.weight = built.weight;
    record.italic = built.italic;
    record.underline = built.underline;
    record.strikeOut = built.strikeOut;
    // This copy takes its length from the record and the one in SetParameters from QzLogFont, so
    // both name arrays have to keep the same length.
    std::memcpy(record.logFace, built.faceName, sizeof record.logFace);
    record.pointSize = font_.GetPointSize();
    record.resolution = font_.GetResolution();
    record.bold = font_.GetBold();
    font_.GetFaceName().CopyTo(record.faceName, sizeof record.faceName);
    std::memcpy(bytes, &record, sizeof record);
    std::memcpy(bytes + kColourOffset, colour_, sizeof colour_);
    return kRecordSize;
}

int QzXToolSimpleText::SetParameters(const void* data) {
    if (!data) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    TextFontRecord record;
    std::memcpy(&record, bytes, sizeof record);
    // The names come from stored bytes that may fill their arrays. Ending them here, after at most
    // 137 and 31 characters, keeps the string reads inside the record.
    record.faceName[sizeof record.faceName - 1] = 0;
    record.logFace[sizeof record.logFace - 1] = 0;
    font_.SetFaceName(QzString(record.faceName));
    font_.SetPointSize(record.pointSize);
    font_.SetResolution(record.resolution);
    font_.SetBold(record.bold);
    QzLogFont built;
    built.height = record.height;
    built.weight = record.weight;
    built.italic = record.italic;
    built.underline = record.underline;
    built.strikeOut = record.strikeOut;
    std::memcpy(built.faceName, record.logFace, sizeof built.faceName);
    font_.SetLogFont(built);
    std::memcpy(colour_, bytes + kColourOffset, sizeof colour_);
    return 1;
}

QzXImageView* QzXToolSimpleText::ImageView() const {
    // Null both without a view and for a view of another kind. Document() passes that on, so
    // callers test the results.
    return dynamic_cast<QzXImageView*>(GetView());
}

QzXImageDocument* QzXToolSimpleText::Document() const {
    QzXImageView* view = ImageView();
    return view ? view->GetImageDocument() : nullptr;
}

void QzXToolSimpleText::Deselect() {
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->DeselectTool();
}

void QzXToolSimpleText::Activate(QzView* view) {
    if (IsActive()) return;
    QzXImageToolBase::Activate(view);
    dragging_ = feedbackShown_ = false;
    // The text is placed in a picture window's picture: without one there
    // is nowhere to put it, so the dialog is not even offered.
    if (!ImageView() || !Document()) {
        // item_ is still null here, so the Cancel that deselecting triggers has nothing to do.
        Deselect();
        return;
    }
    item_ = new QzXTextDisplayItem;
    itemInDocument_ = false;
    // Points into the item, so it is valid only as long as item_ and has to be reset with it.
    text_ = &item_->GetText();
    text_->SetFont(font_);
    text_->SetTextColor(colour_);
    // Zero covers a cancelled dialog, an empty text and a window that closed; in each case the new
    // item is dropped.
    if (!RunTextDialog()) {
        delete item_;
        item_ = nullptr;
        text_ = nullptr;
        Deselect();
        return;
    }
    // Colour and font are taken over only after the dialog was accepted, and then serve as the
    // starting values for the next text.
    std::memcpy(colour_, text_->GetTextColor(), sizeof colour_);
    font_ = text_->GetFont();
    // The window may have gone while the dialog was up.
    QzXImageView* imageView = ImageView();
    QzXImageDocument* document = Document();
    if (imageView) {
        // The text starts at the window's top-left corner, wherever the picture is scrolled to. If
        // that corner shows picture point (120, 40), a measured rectangle (0, 0, 200, 30) becomes
        // (120, 40, 320, 70).
        const QzPoint origin = qztools::ClientToImage(*imageView, QPoint(0, 0));
        textRect_ = text_->GetMeasuredRect();
        textRect_.Offset(origin.x, origin.y);
        item_->SetRect(textRect_);
    }
    // The item belongs to the document only once AddItem succeeds; until then every failure has to
    // free it here.
    if (!imageView || !document || !document->AddItem(item_, 0)) {
        delete item_;
        item_ = nullptr;
        text_ = nullptr;
        Deselect();
        return;
    }
    itemInDocument_ = true;
    feedbackShown_ = true;
    XorDrawFrame();
}

void QzXToolSimpleText::Deactivate() {
    // Tells Cancel, which the base class reaches from Deactivate, that the tool is already being
    // left and must not be deselected once more.
    leaving_ = true;
    QzXImageToolBase::Deactivate();
    leaving_ = false;
}

int QzXToolSimpleText::RunTextDialog() {
    if (!text_) return 0;
    // The dialog belongs to the picture's view, and goes with it when the
    // window closes while the dialog is up: it is watched, not owned here.
    QPointer<QzXAddTextDialog> dialog = new QzXAddTextDialog(
        kDialogTemplate, &text_->GetFont().GetLogFont(), kFontFlags, nullptr, ImageView());
    dialog->SetTextColor(text_->GetTextColor());
    dialog->SetText(text_->GetText());
    dialog->SetInitialFont(&text_->GetFont());
    dialogOpen_ = true;
    const int ok = Runner() ? Runner()(*dialog) : dialog->Run();
    int accepted = 0;
    // A window that closed meanwhile took the dialog, and a text being
    // edited, with it.
    if (ok && dialog && text_) {
        QzString entered;
        // An accepted but empty text is reported through emptied_, so that OnDoubleClick can tell
        // it from a cancelled dialog.
        if (dialog->GetText(&entered) > 0) {
            text_->SetText(entered);
            QzXFontInfo font = text_->GetFont();
            dialog->GetCurrentFont(&font);
            font.SetPointSize(dialog->GetPointSize());
            text_->SetFont(font);
            text_->SetTextColor(dialog->GetTextColor());
            QzString face;
            dialog->GetFaceName(&face);
            text_->SetFaceName(face);
            // Measured last, when text, size and face are all set; both callers read
            // GetMeasuredRect() next.
            text_->UpdateExtent(ImageView());
            accepted = 1;
        } else {
            emptied_ = true;
        }
    }
    dialogOpen_ = false;
    // If the window took the dialog along, the pointer is null and the delete does nothing.
    delete dialog.data();
    return accepted;
}

void QzXToolSimpleText::XorDrawFrame() {
    QzXImageView* view = ImageView();
    if (!view) return;
    // Inverting the same rectangle twice restores the pixels. textRect_ may therefore change only
    // between a call that removes the frame and one that draws it again.
    DrawFeedbackRect(view, view->ImageToClientRect(textRect_), QzFeedback::kInvert, 1);
}

void QzXToolSimpleText::DrawFeedback() {
    if (feedbackShown_) XorDrawFrame();
}

int QzXToolSimpleText::OnSetCursor(QzView*, QPoint point, int) {
    QzXImageView* view = ImageView();
    if (!item_ || !view) {
        QzSetCursor(0);
        return 0;
    }
    const QzPoint p = qztools::ClientToImage(*view, point);
    // During a drag the text cursor stays even when the pointer leaves the frame, which happens
    // when the frame is held back at the picture's edge.
    QzSetCursor(dragging_ || textRect_.Contains(p.x, p.y) ? kOverTextCursor : kElsewhereCursor);
    return 1;
}

int QzXToolSimpleText::OnButtonDown(QzView*, QPoint point, int) {
    QzXImageView* view = ImageView();
    if (!item_ || !view) return 0;
    const QzPoint p = qztools::ClientToImage(*view, point);
    if (textRect_.Contains(p.x, p.y)) {
        last_ = p;
        dragging_ = true;
        return 1;
    }
    dragging_ = false;
    // The frame is removed while view and rectangle are still those it was drawn with; CommitText
    // ends by deselecting the tool.
    if (feedbackShown_) XorDrawFrame();
    feedbackShown_ = false;
    CommitText();
    QzSetCursor(0);
    return 0;
}

void QzXToolSimpleText::OnMouseMove(QzView*, QPoint point, int) {
    QzXImageView* view = ImageView();
    QzXImageDocument* document = Document();
    if (!dragging_ || !view || !document) return;
    const QzPoint p = qztools::ClientToImage(*view, point);
    // Several screen pixels can map to one picture pixel when zoomed in; such moves change nothing
    // and would only make the frame flicker.
    if (p.x == last_.x && p.y == last_.y) return;
    if (feedbackShown_) XorDrawFrame();
    QzRect moved = textRect_;
    moved.Offset(int16_t(p.x - last_.x), int16_t(p.y - last_.y));
    // At least an 8-screen-pixel strip of the text stays on the picture.
    const QzRect square = view->ClientToImageRect(QzRect(0, 0, 8, 8));
    // The strip in picture pixels: 8 at actual size, 4 at double size. With a strip of 8 and a
    // picture 640 wide, a left edge at 700 gets dx = 632 - 700 = -68 and stops at 632.
    const int mx = square.Width(), my = square.Height();
    QzXImage* base = document->GetBaseImage();
    const int w = base ? base->GetWidth() : 0, h = base ? base->GetHeight() : 0;
    int dx = 0, dy = 0;
    if (moved.right < mx) dx = mx - moved.right;
    if (moved.left > w - mx) dx = (w - mx) - moved.left;
    if (moved.bottom < my) dy = my - moved.bottom;
    if (moved.top > h - my) dy = (h - my) - moved.top;
    moved.Offset(int16_t(dx), int16_t(dy));
    textRect_ = moved;
    if (feedbackShown_) XorDrawFrame();
    // Follows the pointer even where the text was held back, so the text moves again as soon as
    // the pointer turns round.
    last_ = p;
}

void QzXToolSimpleText::OnButtonUp(QzView*, QPoint, int) {
    if (!dragging_) return;
    dragging_ = false;
    // During the drag only the frame moved. The item takes the new place here, and the views are
    // repainted once.
    if (item_) item_->SetRect(textRect_);
    if (QzXImageDocument* document = Document()) document->UpdateAllViews();
}

void QzXToolSimpleText::OnDoubleClick(QzView*, QPoint, int) {
    if (!item_) return;
    emptied_ = false;
    if (RunTextDialog()) {
        QzRect rect = text_->GetMeasuredRect();
        // The new text may have another size but keeps its old top-left corner: the measured
        // rectangle is shifted by the distance between the two corners.
        rect.Offset(int16_t(item_->GetRect().left - rect.left),
                    int16_t(item_->GetRect().top - rect.top));
        if (feedbackShown_) XorDrawFrame();
        textRect_ = rect;
        item_->SetRect(rect);
        if (feedbackShown_) XorDrawFrame();
        if (QzXImageDocument* document = Document()) document->UpdateAllViews();
        return;
    }
    // A cancelled dialog leaves the text as it was. If the window closed meanwhile, item_ is
    // already gone and emptied_ is still false, so nothing is touched.
    if (emptied_) Discard();
}

void QzXToolSimpleText::CommitText() {
    QzXImageDocument* document = Document();
    QzXImageView* view = ImageView();
    if (!item_ || !document || !view) return Deselect();
    QzXTextDisplayItem* item = item_;
    // The editable item comes out before the snapshot, so undo returns to a picture without it.
    document->RemoveItem(item);
    itemInDocument_ = false;
    document->PushUndoSnapshot();
    // Deals with an item that was already floating, so that the drop further down acts on the
    // rendered text alone.
    document->DropFloatingItem();
    const QzRect rect = item->GetRect();
    QzXImage* picture = item->GetText().Render(kQzPixRGB, nullptr, rect.Width(), rect.Height());
    if (!picture) {
        // Undo goes back to the snapshot just taken, which also reverses the drop above.
        document->Undo();
    } else {
        auto* pictureItem = new QzXImageDisplayItem(picture);
        pictureItem->SetRect(rect);
        pictureItem->SetFloating(1);
        if (document->AddItem(pictureItem, 0)) {
            document->DropFloatingItem();
            document->SetModified(true);
        } else {
            delete pictureItem;
            document->Undo();
        }
    }
    delete item;
    // Cleared before Deselect(), so that the Cancel it leads to returns at once instead of freeing
    // the item again.
    item_ = nullptr;
    text_ = nullptr;
    document->UpdateAllViews();
    Deselect();
}

void QzXToolSimpleText::Discard() {
    if (feedbackShown_) XorDrawFrame();
    feedbackShown_ = false;
    dragging_ = false;
    QzXImageDocument* document = Document();
    if (item_) {
        // The document has to let go of the item before it is freed, or the next repaint would use
        // a dead pointer.
        if (document && itemInDocument_) document->RemoveItem(item_);
        delete item_;
        item_ = nullptr;
        text_ = nullptr;
        itemInDocument_ = false;
        if (document) document->UpdateAllViews();
    }
    Deselect();
}

void QzXToolSimpleText::Cancel(QzView*) {
    // Deselecting calls back here through Deactivate: only the first call
    // has anything to discard.
    if (!item_) return;
    if (feedbackShown_) XorDrawFrame();
    feedbackShown_ = false;
    dragging_ = false;
    QzXImageDocument* document = Document();
    if (document && itemInDocument_) document->RemoveItem(item_);
    delete item_;
    item_ = nullptr;
    text_ = nullptr;
    itemInDocument_ = false;
    if (document) document->UpdateAllViews();
    // Called on its own, Cancel also leaves the tool; called from Deactivate, the tool is being
    // left already.
    if (!leaving_) Deselect();
}

void QzXToolSimpleText::OnViewDeactivated(QzView* view) {
    // The dialog can take the activation away from the view, and that must not destroy the text it
    // is editing.
    if (!dialogOpen_) Cancel(view);
}

void QzXToolSimpleText::OnViewDestroyed(QzView* view) {
    // A new text still in its dialog is not in the window yet: it stays for
    // the dialog, and is dropped when the dialog finds the window gone.
    if (!dialogOpen_ || itemInDocument_) Cancel(view);
    // The base class comes last, since Cancel still needs GetView() to reach the document and
    // remove the item.
    QzXImageToolBase::OnViewDestroyed(view);
}
