// The table of an index document: one row per picture in the display order
// under a header of columns, each column one text of the picture or a small
// thumbnail. Borders of the header are dragged to widen, narrow or remove a
// column. Rows select like the sheet of thumbnails; a double click in the
// name column opens the selection. Rows whose thumbnail the server has not
// made yet are drawn again at idle passes until it comes.
//
// Scrolling: vertically by whole rows below a header that stays in place,
// horizontally by pixels with the header moving along.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetTableColumns.h"
#include "browser/index/QzXThumbnailWait.h"
#include "framework/windows/QzXView.h"

class QMimeData;
class QzXContactSheetDocument;
class QzXImage;

class QzXContactSheetTable : public QzXView, public QzMContactSheetView
{
public:
    // The edge zone of a band that scrolls, in pixels.
    static constexpr int kBandEdge = 4;
    // How far right of the window a border may be dragged.
    static constexpr int kResizeReach = 20;

    QzXContactSheetTable();
    // Files made for drags from this table that still exist are deleted.
    ~QzXContactSheetTable() override;

    // The document, for tables used without a document template.
    void AttachDocument(QzXContactSheetDocument* document);
    QzXContactSheetDocument* GetContactSheetDocument() const { return m_document; }
    const QzXContactSheetTableColumns& GetColumns() const { return m_columns; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetHeaderHeight() const { return m_headerHeight; }
    int GetVisibleRows() const { return m_visibleRows; }
    int GetFirstRow() const { return GetVisibleRect().top; }
    int GetScrollX() const { return GetVisibleRect().left; }
    int GetAnchor() const { return m_anchor; }
    const std::vector<int32_t>& GetPendingKeys() const { return m_pending; }
    bool IsBandActive() const { return m_band; }
    bool IsResizing() const { return m_columns.Resizing(); }
    // Where the resize line is drawn while a border is dragged.
    int GetResizeX() const { return m_currentX; }
    QzXContactSheetTemporaryFiles* GetTemporaryFiles() { return m_temporary.get(); }

    // ---- the index document's requests ----
    void ResetForCatalog() override;
    void ShowSelectionChange(int32_t key) override { RedrawKey(key); }
    void RedrawKey(int32_t key) override;
    void InvalidateAll() override { InvalidateRect(nullptr); }
    bool IsShownView() const override { return isVisible(); }
    void TakePlaceOf(QzMContactSheetView* other) override;

    // ---- the view template's hooks ----
    void OnInitialDocument() override;
    void OnDoubleClick(QPoint point, int message, int modifiers) override;
    int OnButtonDown(QPoint point, int message, int modifiers) override;
    void OnMouseMove(QPoint point, int modifiers) override;
    void OnButtonUp(QPoint point, int modifiers) override;
    int OnSetCursor(QPoint point, int modifiers) override;
    void Draw(QzXDisplayContext* dc, const QzRect& rect) override;
    void RecalcSizes() override;
    // dx in pixels, dy in rows.
    void ScrollBy(int dx, int dy) override;
    uint32_t GetDocumentKind() override { return 0x100000; }
    // One pending row drawn, else the temporary files looked after.
    void OnIdleEvent() override;
    // Whether rows wait for their thumbnails.
    bool HasIdleWork() const { return !m_pending.empty(); }
    bool WantsIdlePasses() const override { return m_moreIdle; }
    const QzXThumbnailWait& GetThumbnailWait() const { return m_wait; }

    // ---- dragging out ----
    // The drag of the selected pictures' files (no sound files) with the
    // folder index's marker; null when there is nothing to drag.
    virtual QMimeData* MakeDragOutData();
    // Runs the drag; it starts when the pointer leaves the table with the
    // button still down after a press on a row.
    virtual void StartDragOut();

    // ---- the table's own operations ----
    void BuildColumns();
    // Kept types keep their width; then sizes, and everything drawn again.
    void RebuildColumns();
    // Widens the columns the user has not sized to the widest of their
    // title and the texts of the pictures shown (the first kRowsFitted).
    void FitColumnsToTexts();
    static constexpr int kRowsFitted = 1000;
    // The column types of the table, left to right. [none]
    virtual std::vector<int> GetColumnTypes() const { return {}; }
    // A column dragged away. [nothing]
    virtual void OnColumnRemoved(int /*type*/) {}
    // True when the catalog makes no thumbnails by itself, so waiting cells
    // have theirs made on demand at once, one per idle pass, without first
    // waiting for the server.
    virtual bool MakesThumbnailsOnDemand() const { return false; }
    virtual bool DrawThumbnail(int32_t key, const QzRect& rect, QzXDisplayContext* dc);
    virtual void DrawHeader(const QzRect& rect, QzXDisplayContext* dc);
    virtual bool DrawRow(int32_t key, const QzRect& row, QzXDisplayContext* dc);
    virtual bool DrawRowBackground(int32_t, const QzRect&, QzXDisplayContext*) { return true; }
    // The row of a display position (client coordinates).
    QzRect GetRowRect(int position) const;
    // False (rect untouched) when the key is not shown.
    bool GetKeyRowRect(int32_t key, QzRect* rect) const;
    // A file made for a drag out of this table; deleted a minute later.
    bool AddTemporaryFile(const std::string& path, int64_t madeAt);
    // The clock of the temporary files, in seconds (tests set their own).
    void SetClock(int64_t (*now)()) { m_now = now; }

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    // Draws the row of key at once on the window's surface; false when a
    // cell could not be drawn.
    bool DrawRowNow(int32_t key);
    // The band or the resize line, inverted on the window's surface:
    // drawing either twice erases it. With clip, only inside it.
    void DrawBand(const QRect* clip = nullptr);
    void DrawResizeLine(const QRect* clip = nullptr);
    QRect BandRect() const;
    void SyncScrollState(int top, int left);
    // Rows of the catalog, 0 while it is loading.
    int PictureCount() const;

    QzXContactSheetDocument* m_document = nullptr;
    QzXContactSheetTableColumns m_columns;
    std::unique_ptr<QzXContactSheetTemporaryFiles> m_temporary;
    std::vector<int32_t> m_pending;
    // Keys whose thumbnail was made on demand and did not come: their rows
    // keep an empty thumbnail cell and wait no more until the picture
    // changes.
    std::set<int32_t> m_noThumbnail;
    int m_rowHeight = 20;
    int m_headerHeight = 20;
    int m_visibleRows = 1;
    int m_rows = 0;
    int m_anchor = -1;
    // A band, or a border drag: where it began and where it is now.
    bool m_band = false;
    int m_pressX = 0, m_pressY = 0, m_currentX = 0, m_currentY = 0;
    bool m_dragPending = false;
    int64_t (*m_now)() = nullptr;
    bool m_moreIdle = false;
    QzXThumbnailWait m_wait;
};
