// The content of an image document: pictures and text blocks placed at
// rectangles of the document's picture coordinates, bottom first. The first
// picture is the base picture; later ones float above it (a pasted picture,
// a lifted selection) and texts lie on top. One list is one undo snapshot: a
// snapshot is a copy whose items are deep copies with the same ids, so an
// item is found again by its id in every snapshot.
#pragma once

#include <memory>
#include <vector>

#include "core/base/QzRect.h"
#include "framework/documents/QzMUndoController.h"
#include "framework/text/QzXText.h"

class QzView;
class QzXDisplayContext;
class QzXImage;
class QzXMaskOutline;

// What an item needs of the view it draws in: its mapping between client
// and picture coordinates at the view's zoom and scroll position.
class QzXImageCoordinates
{
public:
    virtual ~QzXImageCoordinates() = default;
    // Client to picture coordinates, the bottom-right corner rounded up.
    virtual QzRect ClientToImageRect(const QzRect& client) const = 0;
    virtual QzRect ImageToClientRect(const QzRect& image) const = 0;
};

class QzXDisplayListItem
{
public:
    enum Type { kPicture = 0, kText = 1 };

    // A new item of the type with the next id.
    explicit QzXDisplayListItem(int type);
    // The same item: id, rectangle, floating flag and type.
    QzXDisplayListItem(const QzXDisplayListItem& other) = default;
    QzXDisplayListItem& operator=(const QzXDisplayListItem&) = delete;
    virtual ~QzXDisplayListItem() = default;

    // A deep copy (the caller's), or null.
    virtual QzXDisplayListItem* Clone() const = 0;
    // Draws the part of the item inside client (client coordinates); 0 or a
    // picture status.
    virtual int Draw(QzView* view, const QzXImageCoordinates& coordinates, QzXDisplayContext* dc,
                     const QzRect& client) = 0;
    virtual void DrawFeedback(QzView* view) { (void)view; }
    virtual void ResetFeedback() {}
    // 1 when the point lies in the item's rectangle.
    int HitTest(int16_t x, int16_t y) const { return rect_.Contains(x, y); }

    int GetType() const { return type_; }
    int GetId() const { return id_; }
    const QzRect& GetRect() const { return rect_; }
    void SetRect(const QzRect& rect) { rect_ = rect; }
    int IsFloating() const { return floating_; }
    void SetFloating(int flag) { floating_ = flag; }

    // The id the next new item takes; tests start the count where they
    // need it.
    static uint32_t PeekNextId();
    static void SetNextId(uint32_t id);

private:
    QzRect rect_{0, 0, 0, 0};
    int floating_ = 0;
    int type_;
    int id_;
};

class QzXImageDisplayItem : public QzXDisplayListItem
{
public:
    // Takes picture (owned; may be null).
    explicit QzXImageDisplayItem(QzXImage* picture);
    // A clone of the picture and a renderer of its own: outline caches are
    // not shared.
    QzXImageDisplayItem(const QzXImageDisplayItem& other);
    ~QzXImageDisplayItem() override;

    QzXDisplayListItem* Clone() const override;
    int Draw(QzView* view, const QzXImageCoordinates& coordinates, QzXDisplayContext* dc,
             const QzRect& client) override;
    void DrawFeedback(QzView* view) override;
    void ResetFeedback() override;
    void DrawFeedbackAt(QzView* view, int dx, int dy);
    void EraseFeedback(QzView* view);

    QzXImage* GetImage() const { return picture_; }
    // Replaces the picture (the old one is deleted).
    void SetImage(QzXImage* picture);
    QzXMaskOutline* GetOutline() const { return outline_; }

private:
    bool CanShowOutline() const;

    QzXImage* picture_;        // owned
    QzXMaskOutline* outline_;  // owned; null without a renderer
};

class QzXTextDisplayItem : public QzXDisplayListItem
{
public:
    QzXTextDisplayItem();
    // Copies the text block too: the next edit of a snapshot works on the
    // text that was there.
    QzXTextDisplayItem(const QzXTextDisplayItem& other) = default;

    QzXDisplayListItem* Clone() const override;
    // Draws the text on the view when the item meets client.
    int Draw(QzView* view, const QzXImageCoordinates& coordinates, QzXDisplayContext* dc,
             const QzRect& client) override;

    QzXText& GetText() { return text_; }
    const QzXText& GetText() const { return text_; }

private:
    QzXText text_;
};

class QzXDisplayList : public QzMUndoObject
{
public:
    QzXDisplayList() = default;
    // Clones of other's items, in order; an item that fails to clone is left
    // out.
    QzXDisplayList(const QzXDisplayList& other);
    // Deletes the items.
    ~QzXDisplayList() override;

    void AddItem(QzXDisplayListItem* item) { items_.push_back(item); }
    void Append(QzXDisplayListItem* item) { items_.push_back(item); }
    QzXDisplayListItem* GetItem(int index) const;
    int GetCount() const { return static_cast<int>(items_.size()); }
    // Takes the item out without deleting it.
    void RemoveItem(QzXDisplayListItem* item);
    // The first item of the type after after (from the start when null);
    // null when there is none or after is not in the list.
    QzXDisplayListItem* FindNextItemOfType(const QzXDisplayListItem* after, int type) const;
    QzXDisplayListItem* FindItemById(int id) const;

private:
    std::vector<QzXDisplayListItem*> items_;  // owned, bottom first
};
