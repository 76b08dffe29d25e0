/*
 * Shows a catalog as a sheet of thumbnail cells, with m_grid holding the layout, the scrolled rows
 * and the selection band. Draw paints the cells in view from thumbnails that exist already and
 * notes the others in m_pending; OnIdleEvent applies the document's queued changes, asks for
 * thumbnails once and then works off that list, a cell per pass. Mouse presses go through the grid
 * to the document's selection, or start a drag out of the selected files. After the grid is laid
 * out or scrolled, SyncScrollState must run so that the view's scroll rectangles agree with it.
 * VelmoraContactSheet adds room for captions and a frame that shows the selection.
 */
#include "browser/index/QzXContactSheet.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "browser/drag/QzDragOutData.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/printing/QzXContactSheetPrint.h"
#include "core/filters/QzImagePipeline.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/image/QzXImage.h"
#include "core/views/QzXResizedImage.h"
#include "framework/drawing/QzCursor.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/printing/QzXPrintDialog.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDC.h"
#include "resources/QzStringIds.h"

namespace {

// Grid rectangles hold int, the view's rectangles take 16-bit values. Clamping keeps a far cell
// far away, where a plain cast could wrap it back into view: a top of 40000 becomes 32767 and not
// -25536.
QzRect SheetRect(const QzXContactSheetGridRect& r) {
    return QzRect(static_cast<int16_t>(std::clamp(r.left, -32768, 32767)),
                  static_cast<int16_t>(std::clamp(r.top, -32768, 32767)),
                  static_cast<int16_t>(std::clamp(r.right, -32768, 32767)),
                  static_cast<int16_t>(std::clamp(r.bottom, -32768, 32767)));
}

// Built from a size and not from two corners, because QRect counts its bottom right corner as
// inside and would come out one pixel too wide and too high.
QRect SheetQRect(const QzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

// A thumbnail enlarged to the box and sharpened, drawn through wrapper
// pictures without copying the thumbnail's pixels.
struct QzXContactSheet::EnlargedPicture {
    QzXResizedImage resized;
    // Owns the sharpening filter pushed into it.
    QzImagePipeline pipeline;
    // Declared after resized and pipeline, which it is attached to, so that it is destroyed before
    // them.
    QzXFilteredImage filtered;
    // The thumbnail this was built from, not owned; Enlarged compares it to see whether the entry
    // still fits.
    QzXImage* source = nullptr;
    // Points at filtered, resized or source, whichever was the last step to succeed. As it may
    // point into this very object, the object must not be copied or moved.
    QzXImage* shown = nullptr;
};

QzXContactSheet::QzXContactSheet() : QzXView(kPlainView) {}

QzXContactSheet::~QzXContactSheet() = default;

void QzXContactSheet::AttachDocument(QzXContactSheetDocument* document) {
    m_document = document;
    RecalcSizes();
}

void QzXContactSheet::OnInitialDocument() {
    // A document of another type gives null; the sheet then lays out no pictures and draws only
    // its background.
    m_document = dynamic_cast<QzXContactSheetDocument*>(GetDocument());
    RecalcSizes();
}

void QzXContactSheet::showEvent(QShowEvent* e) {
    // A shown sheet takes the configured size (the other index windows may
    // have changed it).
    if (m_document) {
        const int mode = m_document->GetViewMode();
        if (mode == QzXContactSheetDocument::kViewLarge ||
            mode == QzXContactSheetDocument::kViewSmall) {
            // Setting the same size again would throw away the enlarged pictures for nothing.
            if (mode != m_displayOption) SetDisplayOption(mode);
        }
    }
    QzXView::showEvent(e);
}

// ---- geometry ----

void QzXContactSheet::SyncScrollState() {
    // Scrolling counts in cells, not pixels. With 4 columns, 30 rows, Top 5 and Bottom 8 the
    // document is (0, 0, 4, 30) and the visible part (0, 5, 4, 8). Row numbers are cut at 32767 to
    // fit 16 bits.
    SetDocRect(QzRect(0, 0, static_cast<int16_t>(m_grid.Columns()),
                      static_cast<int16_t>(std::min(m_grid.Rows(), 32767))));
    SetVisibleRect(QzRect(0, static_cast<int16_t>(m_grid.Top()),
                          static_cast<int16_t>(m_grid.Columns()),
                          static_cast<int16_t>(std::min(m_grid.Bottom(), 32767))));
}

// Lays the grid out for the present client area and picture count. It neither updates the scroll
// bars nor repaints; SetDisplayOption and ResetForCatalog do both after it.
void QzXContactSheet::RecalcSizes() {
    const QzRect& client = GetClientRect();
    m_grid.RecalcSizes(client.Width(), client.Height(), m_document ? m_document->GetCount() : 0);
    SyncScrollState();
}

void QzXContactSheet::ScrollBy(int, int dy) {
    if (m_grid.ScrollRows(dy) == 0) return;
    SyncScrollState();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

QzRect QzXContactSheet::CellRect(int position) const {
    return SheetRect(m_grid.CellRect(position));
}

// Answers false and leaves rect untouched when the key has no position, so callers must test the
// answer before using rect.
bool QzXContactSheet::GetKeyCellRect(int32_t key, QzRect* rect) const {
    const int position = m_document ? m_document->FindKeyPosition(key) : -1;
    if (position < 0) return false;
    *rect = CellRect(position);
    return true;
}

void QzXContactSheet::SetDisplayOption(int option) {
    m_displayOption = option;
    // The cell size has to be set before RecalcSizes, which lays out with it, and the scroll bars
    // come after the rows are known.
    SetCellSize(option);
    m_enlarged.clear();
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

// ---- the document's requests ----

void QzXContactSheet::ResetForCatalog() {
    StopSound();
    // What is kept by key belongs to the old catalog, where the same key may have meant another
    // picture. Clearing m_thumbnailsAsked lets an idle pass ask for the new catalog's thumbnails.
    m_pending.clear();
    m_noThumbnail.clear();
    m_enlarged.clear();
    m_thumbnailsAsked = false;
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

// The plain sheet shows no selection; VelmoraContactSheet repaints the cell here.
void QzXContactSheet::ShowSelectionChange(int32_t) {}

void QzXContactSheet::RedrawKey(int32_t key) {
    // Entries are kept by key and display option, so the whole map is walked to drop the picture
    // at each size.
    for (auto it = m_enlarged.begin(); it != m_enlarged.end();)
        it = it->first.first == key ? m_enlarged.erase(it) : std::next(it);
    QzRect cell;
    // The answer that no thumbnail can be made was final only for the old picture. It is dropped
    // before the position is looked up, so also for a key that has no cell now.
    m_noThumbnail.erase(key);
    if (!GetKeyCellRect(key, &cell)) return;
    InvalidateRect(&cell);
    // The search keeps a key from standing in the list twice.
    if (std::find(m_pending.begin(), m_pending.end(), key) == m_pending.end())
        m_pending.push_back(key);
}

void QzXContactSheet::TakePlaceOf(QzMContactSheetView* other) {
    // The other view is known only by its interface; if it is null or no widget, this sheet keeps
    // its own placement.
    if (auto* widget = dynamic_cast<QWidget*>(other)) {
        setGeometry(widget->geometry());
        widget->setEnabled(false);
        widget->hide();
    }
    setEnabled(true);
    show();
    // The frame lays out and routes commands to the shown view.
    if (QzChildFrame* frame = GetParentFrame()) frame->SetActiveView(this);
    setFocus();
}

// ---- drawing ----

void QzXContactSheet::DrawCellBackground(const QzRect& rect, QzXDisplayContext* dc) {
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return;
    const QRect area = SheetQRect(rect);
    painter->fillRect(area, palette().color(QPalette::Button));
    // Painting through the QPainter is followed by a report of the area touched, here as in
    // DrawBand and the cell frame.
    hdc->MarkDrawn(area);
}

bool QzXContactSheet::DrawCellFrame(int32_t, const QzRect&, QzXDisplayContext*) { return true; }

bool QzXContactSheet::DrawCellContent(int32_t key, const QzRect& cell, QzXDisplayContext* dc) {
    QzXContactSheetGridRect gridCell{cell.left, cell.top, cell.right, cell.bottom};
    return DrawThumbnail(key, SheetRect(m_grid.BoxIn(gridCell)), dc);
}

// Answers what to draw for a thumbnail smaller than its box, kept by key and display option for
// later paints. The entry is rebuilt when the thumbnail is another object. Each step that fails
// falls back on the one before it: the filtered picture, the resized one, the thumbnail itself.
QzXImage* QzXContactSheet::Enlarged(int32_t key, QzXImage* thumbnail) {
    auto& slot = m_enlarged[{key, m_displayOption}];
    if (slot && slot->source == thumbnail) return slot->shown;
    slot = std::make_unique<EnlargedPicture>();
    slot->source = thumbnail;
    if (slot->resized.Attach(thumbnail, m_grid.BoxWidth(), m_grid.BoxHeight(), 1) != 0) {
        slot->shown = thumbnail;
        return thumbnail;
    }
    auto sharpen = std::make_unique<QzSharp2Pass5x5>();
    sharpen->SetAmount(50);
    sharpen->SetThreshold(0);
    // The pipeline owns the filter once Push has accepted it, so the unique_ptr must let go or it
    // would be deleted twice; a refused filter is deleted here.
    if (slot->pipeline.Push(sharpen.get()) == kQzOk) sharpen.release();
    slot->shown = slot->filtered.Attach(&slot->resized, &slot->pipeline) == 0
                      ? static_cast<QzXImage*>(&slot->filtered)
                      : static_cast<QzXImage*>(&slot->resized);
    return slot->shown;
}

bool QzXContactSheet::DrawThumbnail(int32_t key, const QzRect& box, QzXDisplayContext* dc) {
    // With 0 a paint takes only a thumbnail that is already there; OnIdleEvent passes 1 to have
    // one made.
    QzXImage* thumbnail = QzCS_ThumbnailImage(key, 0);
    if (!thumbnail) return false;
    QzXImage* shown = thumbnail;
    // Enlarged only when smaller in both directions: for a box of 100 by 100, a thumbnail of 80 by
    // 60 is enlarged, one of 100 by 60 is drawn as it is.
    if (thumbnail->GetWidth() < box.Width() && thumbnail->GetHeight() < box.Height())
        shown = Enlarged(key, thumbnail);
    QzRect fitted = box;
    thumbnail->FitRectToAspect(fitted);
    return dc->DrawImage(fitted, shown, nullptr) == 0;
}

void QzXContactSheet::Draw(QzXDisplayContext* dc, const QzRect& rect) {
    // A repaint of the whole sheet is due already; the idle pass clears the flag and invalidates,
    // so painting now would be wasted.
    if (m_repaintPending) return;
    DrawCellBackground(rect, dc);
    if (!m_document) return;
    const int32_t* order = m_document->GetDisplayOrder();
    if (!order) {
        // There are pictures but no order yet, so the idle pass has to paint the sheet again
        // later.
        if (m_document->GetCount() > 0) m_repaintPending = true;
        return;
    }
    const int count = m_document->GetCount();
    const int first = m_grid.Top() * m_grid.Columns();
    // Reaches past Bottom to take in rows partly in view: with 4 columns, Top 5 and Bottom 8 the
    // positions run from 20 up to but not including 40, which is rows 5 to 9, cut at the picture
    // count.
    const int end =
        std::min(count, first + m_grid.Columns() * (m_grid.Bottom() - m_grid.Top() + 2));
    const QzXContactSheetGridRect paint{rect.left, rect.top, rect.right, rect.bottom};
    for (int position = first; position < end; ++position) {
        const QzXContactSheetGridRect gridCell = m_grid.CellRect(position);
        if (!gridCell.Intersects(paint)) {
            continue;
        }
        const QzRect cell = SheetRect(gridCell);
        const int32_t key = order[position];
        DrawCellFrame(key, cell, dc);
        // A paint of part of the window settles only the cells it drew.
        const auto pending = std::find(m_pending.begin(), m_pending.end(), key);
        // A cell that was drawn leaves the waiting list. One that was not joins it, unless it
        // stands there already or is known to have no thumbnail, which would be waited for in
        // vain.
        if (DrawCellContent(key, cell, dc)) {
            if (pending != m_pending.end()) m_pending.erase(pending);
        } else if (pending == m_pending.end() && m_noThumbnail.count(key) == 0) {
            m_pending.push_back(key);
        }
    }
    if (!m_pending.empty()) m_wait.Soon();
    // The band is drawn over what was just painted, so that the next
    // inversion erases it.
    if (m_grid.BandActive()) DrawBand(&paint);
}

// Inverts the outline of the band, so a second call with the same band erases it. The mouse
// methods therefore call it before and after each change of the band; without clip the whole
// outline is inverted.
void QzXContactSheet::DrawBand(const QzXContactSheetGridRect* clip) {
    QzDC* dc = GetDC();
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter) return;
    const QzXContactSheetGridRect band = m_grid.Band();
    const QRect area(band.left, band.top, band.right - band.left, band.bottom - band.top);
    painter->save();
    // Only the part just painted afresh is inverted; elsewhere the band is
    // already there.
    if (clip)
        painter->setClipRect(
            QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    // A pen of one pixel draws a rectangle one pixel wider and higher than its size, so it is
    // shrunk to stay inside the area reported below.
    painter->drawRect(area.adjusted(0, 0, -1, -1));
    painter->restore();
    dc->MarkDrawn(area);
}

// ---- mouse ----

void QzXContactSheet::wheelEvent(QWheelEvent* e) {
    // One row per wheel message, whatever its size.
    const int delta = e->angleDelta().y();
    // A wheel message without a vertical part is left for the parent widget.
    if (delta == 0) return e->ignore();
    OnScroll(Qt::Vertical, delta > 0 ? kLineUp : kLineDown, 0);
    e->accept();
}

int QzXContactSheet::OnButtonDown(QPoint point, int, int modifiers) {
    if (!m_document) return 0;
    int first = -1, last = -1;
    const QzXContactSheetGridRect at{point.x(), point.y(), point.x() + 1, point.y() + 1};
    if (m_grid.HitTest(at, &first, &last)) {
        m_grid.PressOnPicture(m_document, first, modifiers);
        // The drag out waits for OnMouseMove to see the pointer go far enough, so a plain click
        // only selects.
        m_dragPending = true;
        m_dragFrom = point;
        return 0;
    }
    m_grid.PressOnEmpty(m_document, modifiers);
    m_grid.BeginBand(point.x(), point.y());
    DrawBand();
    return 1;
}

void QzXContactSheet::OnMouseMove(QPoint point, int) {
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 4 down starts the drag. The flag is cleared first, so one press starts one drag.
    if (m_dragPending && !m_grid.BandActive() && (QApplication::mouseButtons() & Qt::LeftButton) &&
        (point - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragPending = false;
        StartDragOut();
        return;
    }
    if (!m_grid.BandActive()) return;
    // Erases the band where it was drawn, which must come before MoveBand changes its rectangle.
    DrawBand();
    const QzRect& client = GetClientRect();
    if (m_grid.MoveBand(point.x(), point.y(), client.Width(), client.Height()) != 0) {
        SyncScrollState();
        UpdateScrollBars();
        // The sheet is drawn again at once so that the band inverts what
        // is shown now.
        m_repaintPending = false;
        // Draw returns at once while m_repaintPending is set, which is why the flag is cleared
        // first; otherwise the erased band would not come back.
        OnDraw();
        return;  // Draw put the band back
    }
    DrawBand();
}

void QzXContactSheet::OnButtonUp(QPoint, int modifiers) {
    m_dragPending = false;
    if (!m_grid.BandActive() || !m_document) return;
    // The outline is erased while the grid still has the band, before EndBand finishes it.
    DrawBand();
    m_grid.EndBand(m_document, modifiers);
}

QMimeData* QzXContactSheet::MakeDragOutData() {
    const QStringList paths = QzSelectedFilePaths(m_document, true);
    return paths.isEmpty() ? nullptr : new QzDragOutData(paths, kIdsFolderDragMarker);
}

void QzXContactSheet::StartDragOut() { QzDragSelectedOut(this, m_document, MakeDragOutData()); }

void QzXContactSheet::OnDoubleClick(QPoint, int, int) {
    if (m_document) m_document->OpenSelected();
}

// ---- idle passes ----

bool QzXContactSheet::HasIdleWork() const {
    if (!m_document) return false;
    // The same four kinds of work as in OnIdleEvent; a new kind has to be added in both places, or
    // the passes may end before it is done.
    return m_document->GetQueueKind() != QzXContactSheetDocument::kQueueNone || m_repaintPending ||
           !m_pending.empty() || !m_thumbnailsAsked;
}

// Does one piece of work per pass, in a fixed order: queued changes, a full repaint, the request
// for thumbnails, then one waiting cell. m_moreIdle tells whether work is left for another pass;
// it stays false when the pass can only wait for a thumbnail.
void QzXContactSheet::OnIdleEvent() {
    m_moreIdle = false;
    if (!m_document) return;
    if (m_document->GetQueueKind() != QzXContactSheetDocument::kQueueNone) {
        m_document->ApplyQueuedChanges();
        // Set here too, so a pass that applied queued changes is not followed by a request of the
        // sheet's own.
        m_thumbnailsAsked = true;
    } else if (m_repaintPending) {
        m_repaintPending = false;
        InvalidateRect(nullptr);
    } else if (!m_thumbnailsAsked) {
        // Asked before the pending cells are worked off: their thumbnails
        // come from this background work, so a pending list waiting for it
        // would wait for ever.
        m_document->GenerateThumbnails(1);
        m_thumbnailsAsked = true;
    } else if (!m_pending.empty()) {
        // The first pending cell whose thumbnail has come is drawn by a
        // paint of its own; the server makes them in its own order.
        for (size_t i = 0; i < m_pending.size(); ++i) {
            const int32_t key = m_pending[i];
            QzRect cell;
            if (!GetKeyCellRect(key, &cell)) {
                // A key without a position has no cell to draw and would wait for ever. The pass
                // ends here, as the erase has shifted the indexes behind it.
                m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
                m_moreIdle = HasIdleWork();
                return;
            }
            if (!QzCS_ThumbnailImage(key, 0)) continue;
            // Taken off before its paint; should the drawing fail, Draw puts the key back.
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            InvalidateRect(&cell);
            m_wait.Arrived();
            m_moreIdle = HasIdleWork();
            return;
        }
        if (MakesThumbnailsOnDemand() || m_wait.WaitedLong()) {
            // The server has made nothing for a while: its work has ended, or
            // never runs for this catalog, and a picture whose thumbnail it
            // could not make would be waited for without end. The first
            // cell's thumbnail is made now, one cell per pass; the answer is
            // final.
            const int32_t key = m_pending.front();
            m_pending.erase(m_pending.begin());
            QzRect cell;
            // A key that gets no thumbnail even now is noted, and Draw no longer queues it until
            // RedrawKey or ResetForCatalog forgets the note.
            if (!QzCS_ThumbnailImage(key, 1))
                m_noThumbnail.insert(key);
            else if (GetKeyCellRect(key, &cell))
                InvalidateRect(&cell);
            if (m_pending.empty()) m_wait.Stop();
            m_moreIdle = HasIdleWork();
            return;
        }
        m_wait.Wait();
        return;
    } else {
        m_wait.Stop();
        return;
    }
    m_moreIdle = HasIdleWork();
}

// ---- the program's cells ----

int QzXContactSheet::PrintContactSheet() {
    std::unique_ptr<QzXPrintDialog> dialog = CreatePrintDialog();
    if (!dialog) return -1;
    // The callback holds the dialog by reference, so it may be called only while this call runs.
    return QzXPrintContactSheet(m_document, *dialog,
                                [this, &dialog] { return GetPrintOptions(*dialog); });
}

std::unique_ptr<QzXPrintDialog> QzXContactSheet::CreatePrintDialog() {
    return std::make_unique<QzXPrintDialog>();
}

QzXContactSheetPrintOptions QzXContactSheet::GetPrintOptions(const QzXPrintDialog& dialog) {
    (void)dialog;
    return QzXContactSheetPrintOptions{};
}

// Answers -1 without a document or beside the pictures, which QzIndexContextMenuFor takes as no
// picture hit.
int32_t VelmoraContactSheet::KeyAt(QPoint point) const {
    QzXContactSheetDocument* document = GetContactSheetDocument();
    int first = -1, last = -1;
    const QzXContactSheetGridRect at{point.x(), point.y(), point.x() + 1, point.y() + 1};
    if (!document || !m_grid.HitTest(at, &first, &last)) return -1;
    return document->GetKeyAt(first);
}

int VelmoraContactSheet::CaptionLineHeight() const {
    const QFont menu = QApplication::font("QMenu");
    // A font whose size was set in pixels answers -1 for its point size; QFontInfo then gives the
    // size in points.
    const int points = menu.pointSize() > 0 ? menu.pointSize() : QFontInfo(menu).pointSize();
    return QzXContactSheetGrid::LineHeight(points, logicalDpiY());
}

void VelmoraContactSheet::SetCellSize(int option) {
    m_grid.SetCaptionedCellSize(option, CaptionLineHeight());
}

void VelmoraContactSheet::ShowSelectionChange(int32_t key) {
    QzRect cell;
    if (!GetKeyCellRect(key, &cell)) return;
    // The frame is painted 2 pixels beyond the cell, so the area to repaint grows by as much, or
    // the old frame would stay behind.
    cell.Inflate(2, 2);
    const QzRect& client = GetClientRect();
    QzRect shown;
    if (!shown.SetIntersection(cell, client)) return;
    InvalidateRect(&cell);
}

bool VelmoraContactSheet::DrawCellFrame(int32_t key, const QzRect& cell, QzXDisplayContext* dc) {
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter || !GetContactSheetDocument()) return true;
    const QRect frame = SheetQRect(cell).adjusted(-2, -2, 2, 2);
    const bool selected = GetContactSheetDocument()->IsSelected(key);
    painter->save();
    // An unselected cell is framed too, in the colour of the background, which wipes out the frame
    // of an earlier selection.
    painter->setPen(QPen(palette().color(selected ? QPalette::Highlight : QPalette::Button), 2));
    painter->setBrush(Qt::NoBrush);
    // The frame lies just outside the cell. For a cell from 10 to 110 the area is 8 to 112; the
    // line runs at 9 and 111, and its 2-pixel pen covers 8 to 10 and 110 to 112.
    painter->drawRect(frame.adjusted(1, 1, -1, -1));
    painter->restore();
    hdc->MarkDrawn(frame);
    return true;
}
