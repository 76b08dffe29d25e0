/*
 * Holds the placed items of a picture document and draws them. A list owns its items; copying the
 * list clones them, which is how an undo snapshot comes about, and the clones keep their ids so
 * that FindItemById finds the same item in another snapshot. Drawing clips the item to the visible
 * part in picture coordinates first and maps that part back to the view. Picture items also own an
 * outline renderer, which shows the edge of a selection mask.
 */
#include "framework/documents/QzXDisplayList.h"

#include <QPainter>
#include <algorithm>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/services/QzXMaskOutline.h"
#include "platform/ui/QzView.h"

namespace {
// Ids are unique within a run; 0 only after the count wrapped round.
uint32_t g_nextItemId = 1;
}  // namespace

QzXDisplayListItem::QzXDisplayListItem(int type) : type_(type) {
    if (g_nextItemId == 0) {
        QzMessageBoxRequest request;
        request.text = QStringLiteral("Too many items created.");
        QzMessageBox(request);
    }
    // New items alone draw from the counter; the defaulted copy constructor copies id_, which
    // keeps clones recognisable.
    id_ = static_cast<int>(g_nextItemId++);
}

uint32_t QzXDisplayListItem::PeekNextId() { return g_nextItemId; }

void QzXDisplayListItem::SetNextId(uint32_t id) { g_nextItemId = id; }

QzXImageDisplayItem::QzXImageDisplayItem(QzXImage* picture)
    : QzXDisplayListItem(kPicture), picture_(picture), outline_(QzXMaskOutline::Create()) {}

// The outline starts afresh, because what the renderer holds belongs to the other item's picture.
QzXImageDisplayItem::QzXImageDisplayItem(const QzXImageDisplayItem& other)
    : QzXDisplayListItem(other),
      picture_(other.picture_ ? other.picture_->Clone() : nullptr),
      outline_(QzXMaskOutline::Create()) {}

QzXImageDisplayItem::~QzXImageDisplayItem() {
    delete picture_;
    if (outline_) outline_->FreeBitmaps();
    delete outline_;
}

QzXDisplayListItem* QzXImageDisplayItem::Clone() const {
    auto* copy = new QzXImageDisplayItem(*this);
    // A picture that could not be copied makes no copy of the item.
    if (picture_ && !copy->picture_) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void QzXImageDisplayItem::SetImage(QzXImage* picture) {
    // Setting the picture already held must do nothing, or the delete below would destroy the one
    // being kept.
    if (picture == picture_) return;
    delete picture_;
    picture_ = picture;
}

int QzXImageDisplayItem::Draw(QzView*, const QzXImageCoordinates& coordinates,
                              QzXDisplayContext* dc, const QzRect& client) {
    if (!picture_ || !dc) return 0;
    QzRect visible = coordinates.ClientToImageRect(client);
    const QzRect& at = GetRect();
    // The drawn area comes from the picture's own size at the item's corner, not from the item's
    // right and bottom edges.
    const QzRect placed(at.left, at.top, static_cast<int16_t>(at.left + picture_->GetWidth()),
                        static_cast<int16_t>(at.top + picture_->GetHeight()));
    if (!visible.Intersect(placed)) return 0;
    const QzRect destination = coordinates.ImageToClientRect(visible);
    QzRect source = visible;
    // Moves the visible part into the picture's own coordinates: for an item at (10, 20), a
    // visible corner at (15, 30) becomes source corner (5, 10).
    source.Offset(static_cast<int16_t>(-at.left), static_cast<int16_t>(-at.top));
    return dc->DrawImagePart(destination, picture_, source, nullptr);
}

// Guards the feedback methods: without a mask there is no edge to outline, and outline_ can be
// null.
bool QzXImageDisplayItem::CanShowOutline() const {
    return picture_ && outline_ && picture_->HasMask();
}

void QzXImageDisplayItem::DrawFeedback(QzView* view) {
    if (CanShowOutline()) outline_->Draw(view, picture_, GetRect().left, GetRect().top, 0);
}

// Draws the outline shifted by (dx, dy) while the item's rectangle stays as it is, so a drag can
// be shown before the item is moved.
void QzXImageDisplayItem::DrawFeedbackAt(QzView* view, int dx, int dy) {
    if (CanShowOutline())
        outline_->Draw(view, picture_, static_cast<int16_t>(GetRect().left + dx),
                       static_cast<int16_t>(GetRect().top + dy), 1);
}

void QzXImageDisplayItem::EraseFeedback(QzView* view) {
    if (CanShowOutline()) outline_->Erase(view, picture_, GetRect().left, GetRect().top);
}

// To be called when the mask has changed: the renderer is replaced, so nothing it cached from the
// old mask is drawn again.
void QzXImageDisplayItem::ResetFeedback() {
    if (!outline_) return;
    outline_->FreeBitmaps();
    delete outline_;
    outline_ = QzXMaskOutline::Create();
}

QzXTextDisplayItem::QzXTextDisplayItem() : QzXDisplayListItem(kText) {}

QzXDisplayListItem* QzXTextDisplayItem::Clone() const { return new QzXTextDisplayItem(*this); }

int QzXTextDisplayItem::Draw(QzView* view, const QzXImageCoordinates& coordinates,
                             QzXDisplayContext*, const QzRect& client) {
    if (!view) return 0;
    QzRect visible = coordinates.ClientToImageRect(client);
    if (!visible.Intersect(GetRect())) return 0;
    // The text is drawn straight on the view while it is edited.
    text_.Draw(view, coordinates, GetRect(), client);
    return 0;
}

QzXDisplayList::QzXDisplayList(const QzXDisplayList& other) {
    for (const QzXDisplayListItem* item : other.items_)
        if (QzXDisplayListItem* copy = item->Clone()) items_.push_back(copy);
}

QzXDisplayList::~QzXDisplayList() {
    for (QzXDisplayListItem* item : items_) delete item;
}

QzXDisplayListItem* QzXDisplayList::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

// Ownership passes back to the caller, who deletes the item or puts it in a list; an item that is
// not here is ignored.
void QzXDisplayList::RemoveItem(QzXDisplayListItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end()) items_.erase(it);
}

QzXDisplayListItem* QzXDisplayList::FindNextItemOfType(const QzXDisplayListItem* after,
                                                       int type) const {
    size_t start = 0;
    if (after) {
        auto it = std::find(items_.begin(), items_.end(), after);
        if (it == items_.end()) return nullptr;
        // The search begins one past after, so passing each result back in walks through the items
        // of the type without repeating one.
        start = static_cast<size_t>(it - items_.begin()) + 1;
    }
    for (size_t i = start; i < items_.size(); ++i)
        if (items_[i]->GetType() == type) return items_[i];
    return nullptr;
}

QzXDisplayListItem* QzXDisplayList::FindItemById(int id) const {
    for (QzXDisplayListItem* item : items_)
        if (item->GetId() == id) return item;
    return nullptr;
}
