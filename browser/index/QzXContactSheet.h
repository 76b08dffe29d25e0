// The sheet of thumbnails of an index document: equal cells in the
// document's display order, scrolled by whole rows, selected by click,
// shift-click, control-click and rubber band, opened by double click.
// Thumbnails the catalog server has not made yet are drawn one per idle
// pass, so the window answers while they arrive.
//
// VelmoraContactSheet is the program's sheet: cells with two caption lines
// sized by the menu font, and a frame of the highlight colour around the
// selected pictures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetGrid.h"
#include "browser/index/QzXThumbnailWait.h"
#include "framework/windows/QzXView.h"

class QMimeData;
class QzXContactSheetDocument;
class QzXImage;
class QzXPrintDialog;
struct QzXContactSheetPrintOptions;

class QzXContactSheet : public QzXView, public QzMContactSheetView
{
public:
    QzXContactSheet();
    ~QzXContactSheet() override;

    // The document, for views used without a document template.
    void AttachDocument(QzXContactSheetDocument* document);
    QzXContactSheetDocument* GetContactSheetDocument() const { return m_document; }
    const QzXContactSheetGrid& GetGrid() const { return m_grid; }
    const std::vector<int32_t>& GetPendingKeys() const { return m_pending; }
    bool IsRepaintPending() const { return m_repaintPending; }
    int GetDisplayOption() const { return m_displayOption; }

    // ---- the index document's requests ----
    void ResetForCatalog() override;
    void ShowSelectionChange(int32_t key) override;
    void RedrawKey(int32_t key) override;
    void InvalidateAll() override { InvalidateRect(nullptr); }
    bool IsShownView() const override { return isVisible(); }
    void TakePlaceOf(QzMContactSheetView* other) override;
    void SetDisplayOption(int option) override;

    // ---- the view template's hooks ----
    void OnInitialDocument() override;
    void OnDoubleClick(QPoint point, int message, int modifiers) override;
    int OnButtonDown(QPoint point, int message, int modifiers) override;
    void OnMouseMove(QPoint point, int modifiers) override;
    void OnButtonUp(QPoint point, int modifiers) override;
    void Draw(QzXDisplayContext* dc, const QzRect& rect) override;
    void RecalcSizes() override;
    // dy in rows.
    void ScrollBy(int dx, int dy) override;
    uint32_t GetDocumentKind() override { return 0x100000; }
    // One of: a queued catalog change, a pending repaint, the one
    // background thumbnail request after a load, one pending thumbnail.
    void OnIdleEvent() override;
    // Whether an idle pass has work to do.
    bool HasIdleWork() const;
    // After a pass that did something while more is left.
    bool WantsIdlePasses() const override { return m_moreIdle; }
    const QzXThumbnailWait& GetThumbnailWait() const { return m_wait; }

    // ---- dragging out ----
    // The drag of the selected pictures: their files and sound files with
    // the folder index's marker; null when there is nothing to drag.
    virtual QMimeData* MakeDragOutData();
    // Runs the drag until the drop or cancel; the first move after a press
    // on a picture starts it.
    virtual void StartDragOut();

    // ---- printing ----
    // The framework's print command with its own dialog and layouts (the
    // program's windows run the same command with the application's dialog
    // and page fill): 0 printed, -1 nothing printed, else the job's status
    // code.
    int PrintContactSheet();
    // The dialog the command runs. [the framework's]
    virtual std::unique_ptr<QzXPrintDialog> CreatePrintDialog();
    // The layout chosen in dialog after it ran. [the grid of four]
    virtual QzXContactSheetPrintOptions GetPrintOptions(const QzXPrintDialog& dialog);

    // ---- cells ----
    virtual void SetCellSize(int option) { m_grid.SetCellSize(option); }
    // True when the catalog makes no thumbnails by itself, so waiting cells
    // have theirs made on demand at once, one per idle pass, without first
    // waiting for the server.
    virtual bool MakesThumbnailsOnDemand() const { return false; }
    virtual bool DrawThumbnail(int32_t key, const QzRect& box, QzXDisplayContext* dc);
    virtual void DrawCellBackground(const QzRect& rect, QzXDisplayContext* dc);
    virtual bool DrawCellContent(int32_t key, const QzRect& cell, QzXDisplayContext* dc);
    virtual bool DrawCellFrame(int32_t key, const QzRect& cell, QzXDisplayContext* dc);
    QzRect CellRect(int position) const;
    // False (rect untouched) when the key is not shown.
    bool GetKeyCellRect(int32_t key, QzRect* rect) const;

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // The picture drawn for a thumbnail smaller than the box: enlarged and
    // sharpened, kept per key and size until the key is redrawn or the
    // catalog reloaded.
    QzXImage* Enlarged(int32_t key, QzXImage* thumbnail);
    QzXContactSheetGrid m_grid;

private:
    struct EnlargedPicture;
    // The rubber band, drawn inverted on the window's surface: drawing it
    // twice erases it. With clip, only inside it.
    void DrawBand(const QzXContactSheetGridRect* clip = nullptr);
    void SyncScrollState();

    QzXContactSheetDocument* m_document = nullptr;
    std::vector<int32_t> m_pending;
    // Keys whose thumbnail was made on demand and did not come: their cells
    // keep an empty box and wait no more until the picture changes.
    std::set<int32_t> m_noThumbnail;
    std::map<std::pair<int32_t, int>, std::unique_ptr<EnlargedPicture>> m_enlarged;
    int m_displayOption = 1;
    bool m_repaintPending = false;
    bool m_thumbnailsAsked = false;
    bool m_dragPending = false;
    QPoint m_dragFrom;
    bool m_moreIdle = false;
    QzXThumbnailWait m_wait;
};

class VelmoraContactSheet : public QzXContactSheet
{
public:
    // The caption line: the menu font's point size at the screen's vertical
    // dots per inch.
    int CaptionLineHeight() const;
    void SetCellSize(int option) override;
    void ShowSelectionChange(int32_t key) override;
    bool DrawCellFrame(int32_t key, const QzRect& cell, QzXDisplayContext* dc) override;
    // The key of the cell at point, -1 for none.
    int32_t KeyAt(QPoint point) const;
};
