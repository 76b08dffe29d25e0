// The document of an image window. Its content is a display list: the base
// picture, pictures floating above it (a lifted selection, a pasted picture)
// and text blocks. Every change is made on a fresh snapshot (a deep copy of
// the list that shares the pictures' tiles until they are written), so undo
// and redo only move through the history. Filter commands run on the top
// picture with their flag words deciding snapshots, floating and selection
// handling; the last filters are kept for the recent-filter commands; tool
// commands go to the tool manager. The program derives its own document.
#pragma once

#include <QString>
#include <cstdint>

#include "core/base/QzRect.h"
#include "framework/documents/QzMUndoController.h"
#include "framework/documents/QzXDocument.h"
#include "resources/QzCommandIds.h"

class QzCmdUI;
class QzView;
class QzXDisplayList;
class QzXDisplayListItem;
class QzXImage;
class QzXImageDisplayItem;
class QzXImageFilePropertySet;

class QzXImageDocument : public QzXDocument, public QzMUndoController
{
public:
    // Commands of the document's own map.
    static constexpr unsigned kIdInvertColours = QzImageCmd::kInvertColours;
    static constexpr unsigned kIdRepeatFilter = QzImageCmd::kRepeatFilter;
    static constexpr unsigned kIdRecentFilterFirst = QzImageCmd::kRecentFilterFirst;
    static constexpr unsigned kIdRecentFilterLast = QzImageCmd::kRecentFilterLast;
    // The tool that moves floating pictures: the rectangle selection tool,
    // the first of the selection tools (0x20004 is the magic wand, which
    // cannot move anything).
    static constexpr uint32_t kMoverToolKind = 0x20000;
    static constexpr uint32_t kMoverToolFamily = 0x20000;

    // The history holds one empty display list.
    QzXImageDocument();
    // The property set, then every snapshot with its pictures.
    ~QzXImageDocument() override;

    // Runs the filter of command id on the top picture; parameters (may be
    // null) replace its dialog; record keeps it among the recent filters.
    // 1 when id belongs to a filter (whether it ran, failed or was
    // cancelled), else 0.
    virtual int ApplyFilter(unsigned id, const void* parameters, int record);
    // 1 when id is a filter's: the item is enabled when it accepts the top
    // picture.
    virtual int UpdateFilterCommandUI(unsigned id, QzCmdUI* ui);
    // The n-th most recent filter again, with its stored parameters; it
    // becomes the most recent.
    virtual void ApplyRecentFilter(int n);
    virtual void UpdateRecentFilterCommandUI(int n, QzCmdUI* ui);
    // 1 when id selects a tool.
    virtual int SelectToolCommand(unsigned id);
    virtual int UpdateToolCommandUI(unsigned id, QzCmdUI* ui);
    virtual QzXImageFilePropertySet* GetPropertySet() const { return properties_; }
    // Takes set (owned; the old one is deleted).
    virtual void SetPropertySet(QzXImageFilePropertySet* set);

    // ---- content ----
    QzXDisplayList* GetDisplayList() const;
    QzXImage* GetBaseImage() const;
    QzXImageDisplayItem* GetTopImageItem() const;
    QzXImage* GetTopImage() const;
    // The picture of the top item as the snapshot before this one held it.
    QzXImage* GetPreviousTopImage() const;
    QzXImageDisplayItem* FindImageItem(const QzXImage* picture) const;
    // (0, 0, 0, 0) without such an item.
    QzRect GetImageItemRect(const QzXImage* picture) const;
    void SetImageItemRect(const QzXImage* picture, const QzRect& rect);
    void OffsetImageItem(const QzXImage* picture, int dx, int dy);
    void DrawImageItemFeedbackAt(QzView* view, const QzXImage* picture, QzPoint origin,
                                 QzPoint point);
    void ResetItemFeedback(const QzXImage* picture);
    // 1 when a picture other than the base picture lies on top.
    int HasFloatingImage() const;
    // Appends item (owned by the snapshot from here on); 1.
    int AddItem(QzXDisplayListItem* item, int modified);
    // Unlinks item without deleting it; 1.
    int RemoveItem(QzXDisplayListItem* item);
    // Every view hears that the picture's size changed.
    void NotifyImageSizeChanged();
    // A deep copy of the current list becomes the current snapshot; 0 when
    // it cannot be made (the change then goes on without an undo step).
    int PushUndoSnapshot();
    void Undo();
    void Redo();

    // Lifts the selection of the top picture into a new floating picture;
    // with cutOut the lifted pixels are filled with the background colour.
    // 1, or 0 when it could not.
    int FloatSelection(int cutOut);
    // Merges the floating picture into the base picture. 0 when nothing
    // floats or it lies wholly outside (it stays floating then); otherwise
    // the copy's status.
    int DropFloatingItem();
    // Removes every floating item, in one undo step.
    void ClearFloatingItems();
    void InvertColours();

    // The picture the next new document takes (owned by it).
    static void SetPendingImage(QzXImage* picture);
    static QzXImage* GetPendingImage();
    // The document that ran a filter last.
    static QzXImageDocument* GetFilterTargetDocument();

    // QzXDocument
    int LoadDocument() override;
    int InitNewDocument() override;
    int SaveToFile(QzXDocumentFile* file) override;
    QzXSaveAsDialog* CreateSaveAsDialog() override;
    int NextUntitledNumber() override;
    QString GetUntitledBaseName() override { return QStringLiteral("Image"); }
    // Filters and tools first, then the document's own map.
    bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) override;

    int GetStoredWidth() const { return storedWidth_; }
    int GetStoredHeight() const { return storedHeight_; }

private:
    // Undo or redo, then the views learn of a changed size.
    void StepHistory(bool back);
    void CancelActiveTool();
    // The part of the base picture the first view shows; empty without a view.
    QzRect FirstViewImageRect() const;
    // True when an item of the current snapshot holds picture.
    bool IsHeld(const QzXImage* picture) const;

    int16_t storedHeight_ = 0;
    int16_t storedWidth_ = 0;
    QzXImageFilePropertySet* properties_ = nullptr;  // owned
};
