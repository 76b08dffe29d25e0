/*
 * Shows an index document as a scrolling table, one row per picture, and turns mouse input into
 * selection, column sizing and drags out. The columns are built first, then fitted to their texts,
 * and only then does RecalcSizes derive row height, row count and scroll state from them. The
 * view's rectangles hold that scroll state in mixed units, rows vertically and pixels
 * horizontally, and drawing and hit testing both read it back. Draw puts rows that lack a
 * thumbnail on m_pending, and OnIdleEvent works that list off a row at a time. The band and the
 * resize line are inverted straight onto the surface, so their coordinates may change only while
 * they are erased.
 */
#include "browser/index/QzXContactSheetTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <algorithm>
#include <ctime>

#include "browser/drag/QzDragOutData.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/index/QzXContactSheetGrid.h"
#include "core/base/QzString.h"
#include "core/image/QzXImage.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXScreenXDC.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/os/QzTempFolder.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDC.h"
#include "resources/QzStringIds.h"

namespace {

// QzRect is filled with 16-bit values, so each edge is clamped instead of being cut: 40000 becomes
// 32767, where a plain cast would wrap it to -25536.
QzRect TableRect(int left, int top, int right, int bottom) {
    const auto c = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    return QzRect(c(left), c(top), c(right), c(bottom));
}

// A QRect is built from a size, so its right() and bottom() name the last pixel inside: a QzRect
// from 0 to 100 gives right() 99. Code that goes back to a QzRect has to add the 1 again.
QRect TableQRect(const QzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

int64_t TableWallClock() { return static_cast<int64_t>(std::time(nullptr)); }

// Measuring in FitColumnsToTexts and painting in DrawHeader and DrawRow share this one font; if
// they differed, fitted columns would no longer match their texts.
QFont TableFont() { return QApplication::font("QMenu"); }

}  // namespace

// OnIdleEvent calls m_now without a check, so the real clock is put in here until SetClock
// replaces it.
QzXContactSheetTable::QzXContactSheetTable()
    : QzXView(kPlainView),
      m_temporary(std::make_unique<QzXContactSheetTemporaryFiles>(QzTempFolder::Path())),
      m_now(TableWallClock) {}

QzXContactSheetTable::~QzXContactSheetTable() = default;

// The document is not owned. The order of the calls matters: fitting needs the built columns, and
// the scroll range needs their fitted widths.
void QzXContactSheetTable::AttachDocument(QzXContactSheetDocument* document) {
    m_document = document;
    BuildColumns();
    FitColumnsToTexts();
    RecalcSizes();
}

void QzXContactSheetTable::OnInitialDocument() {
    // A document of another type gives null here. The table then counts no rows, and presses on it
    // do nothing.
    m_document = dynamic_cast<QzXContactSheetDocument*>(GetDocument());
    BuildColumns();
    FitColumnsToTexts();
    RecalcSizes();
}

// Unlike the document's own count, which RecalcSizes uses, this stays 0 until there is a display
// order, so Draw and the mouse code ask for no keys before then.
int QzXContactSheetTable::PictureCount() const {
    return m_document && m_document->GetDisplayOrder() ? m_document->GetCount() : 0;
}

// ---- columns and sizes ----

void QzXContactSheetTable::BuildColumns() { m_columns.Build(GetColumnTypes()); }

// RecalcSizes scrolls back to the first row and the left edge, so a rebuild loses the scroll
// position. The anchor and the pending rows are kept, since the pictures are the same.
void QzXContactSheetTable::RebuildColumns() {
    m_columns.Rebuild(GetColumnTypes());
    FitColumnsToTexts();
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
    update();
}

// top is a row and left a pixel. With 10 visible rows and a client 300 wide, top 5 and left 40
// give the visible rectangle 40, 5, 340, 15. The document rectangle reaches 50 pixels past the
// last column.
void QzXContactSheetTable::SyncScrollState(int top, int left) {
    const QzRect& client = GetClientRect();
    SetDocRect(TableRect(0, 0, m_columns.TotalWidth() + 50, m_rows));
    SetVisibleRect(TableRect(left, top, left + client.Width(), top + m_visibleRows));
}

void QzXContactSheetTable::RecalcSizes() {
    // Qt gives the menu font's metrics in the window's pixels already, so
    // they are scaled at 72 dots per inch (that is, not at all).
    const QFontMetrics metrics(TableFont(), this);
    m_rowHeight = QzXContactSheetTableColumns::RowHeight(
        metrics.ascent(), metrics.descent(), 72,
        m_columns.HasType(QzXContactSheetTableColumns::kThumbnailColumn));
    m_headerHeight = m_rowHeight;
    m_rows = m_document ? std::max(0, m_document->GetCount()) : 0;
    const QzRect& client = GetClientRect();
    // The header is as high as a row, so one row height is taken off for it. A client 410 high
    // with rows of 20 gives (410 - 20) / 20 = 19 whole rows; the half row below is not counted.
    // The minimum of 1 holds in a window too low for any row.
    m_visibleRows = std::max(1, (client.Height() - m_rowHeight) / m_rowHeight);
    // Every size change goes back to the first row and the left edge.
    SyncScrollState(0, 0);
}

// Each text column asks the document for up to kRowsFitted texts, so five such columns cost at
// most 5000 calls however large the catalog is. A wider text further down does not widen its
// column; DrawRow shortens it with an ellipsis.
void QzXContactSheetTable::FitColumnsToTexts() {
    // A cell's text sits 2 pixels inside its cell, a title 3 inside its
    // bevel; a few pixels more keep the last letter off the border.
    constexpr int kTextMargin = 10;
    const QFontMetrics metrics(TableFont(), this);
    const auto& columns = m_columns.Columns();
    // The display order is there before the document stops being busy.
    const int rows = m_document ? std::min(std::max(m_document->GetCount(), 0), kRowsFitted) : 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QzXContactSheetColumn& column = columns[i];
        // A width set by hand is left alone, and a thumbnail column has no text to measure.
        if (column.sizedByUser || column.type == QzXContactSheetTableColumns::kThumbnailColumn)
            continue;
        int widest = 0;
        if (column.titleId) {
            QzString title;
            title.LoadResourceString(column.titleId);
            widest = metrics.horizontalAdvance(QString::fromUtf8(title.GetText()));
        }
        for (int row = 0; row < rows; ++row) {
            QzString value;
            if (m_document->GetColumnText(column.type, m_document->GetKeyAt(row), &value))
                widest =
                    std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(value.GetText())));
        }
        m_columns.WidenToFit(static_cast<int>(i), widest + kTextMargin);
    }
}

// Pending keys, failed keys and the anchor position all refer to the previous catalog, so they are
// dropped before anything is measured or drawn for the new one. With the anchor at -1, the next
// press on a row sets it even when shift is held.
void QzXContactSheetTable::ResetForCatalog() {
    m_pending.clear();
    m_noThumbnail.clear();
    m_anchor = -1;
    FitColumnsToTexts();
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

void QzXContactSheetTable::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const QzRect& visible = GetVisibleRect();
    // The scroll state changes before any pixels move, because the repaint below works out row
    // positions from it.
    SyncScrollState(visible.top + dy, visible.left + dx);
    UpdateScrollBars();
    QRect area = TableQRect(GetClientRect());
    // A vertical scroll leaves the header in place; a horizontal one moves
    // it with the rows.
    if (dy != 0) area.setTop(m_headerHeight);
    // The pixels move against the scroll: dy 1 with rows of 20 shifts them up by 20.
    GetSurface().Scroll(-dx, -dy * m_rowHeight, area);
    // repaint acts at once, so the strip uncovered by the shift is filled before this returns.
    repaint(TableQRect(GetClientRect()));
}

void QzXContactSheetTable::wheelEvent(QWheelEvent* e) {
    // One row per wheel message, whatever its size.
    const int delta = e->angleDelta().y();
    // A purely sideways turn has no vertical delta; ignoring the event lets the parent widget have
    // it.
    if (delta == 0) return e->ignore();
    OnScroll(Qt::Vertical, delta > 0 ? kLineUp : kLineDown, 0);
    e->accept();
}

// ---- rows ----

QzRect QzXContactSheetTable::GetRowRect(int position) const {
    const int first = GetVisibleRect().top;
    int top = (position - first) * m_rowHeight;
    // Rows scrolled past get no header offset, so they end above the client area instead of lying
    // under the header. With rows and header of 20 and first row 5, position 5 starts at 20, while
    // position 4 spans -20 to 0.
    if (position >= first) top += m_headerHeight;
    return TableRect(0, top, GetClientRect().Width(), top + m_rowHeight);
}

// True means that the key has a display position, not that its row is on screen: the rectangle may
// lie outside the client area, so callers that care must test it.
bool QzXContactSheetTable::GetKeyRowRect(int32_t key, QzRect* rect) const {
    const int position = m_document ? m_document->FindKeyPosition(key) : -1;
    if (position < 0) return false;
    *rect = GetRowRect(position);
    return true;
}

void QzXContactSheetTable::RedrawKey(int32_t key) {
    // Forgetting an earlier failure lets the row wait for a thumbnail again.
    m_noThumbnail.erase(key);
    QzRect row;
    if (!GetKeyRowRect(key, &row)) return;
    QzRect shown;
    // A row out of view is neither drawn nor queued, because Draw deals with it when it is
    // scrolled in.
    if (!shown.SetIntersection(row, GetClientRect()) || row.top < m_headerHeight) return;
    // The row is queued only if it could not be completed now, and only once, since Draw may have
    // queued it already.
    if (!DrawRowNow(key) && std::find(m_pending.begin(), m_pending.end(), key) == m_pending.end())
        m_pending.push_back(key);
}

bool QzXContactSheetTable::DrawRowNow(int32_t key) {
    QzRect row;
    // With no row or no surface there is nothing to draw, and that counts as drawn, so the caller
    // does not queue the key.
    if (!GetKeyRowRect(key, &row) || !GetDC()) return true;
    QzXScreenXDC dc;
    dc.Attach(GetDC());
    DrawRowBackground(key, row, &dc);
    const bool drawn = DrawRow(key, row, &dc);
    dc.Detach();
    return drawn;
}

void QzXContactSheetTable::TakePlaceOf(QzMContactSheetView* other) {
    // The cast goes from the interface across to the widget behind it. A null view, or one that is
    // no widget, gives null, and this table is then shown where it already is.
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

void QzXContactSheetTable::Draw(QzXDisplayContext* dc, const QzRect& rect) {
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return;
    const QRect area = TableQRect(rect);
    // The whole area is cleared first, since the rows cover neither the space below the last one
    // nor the space right of the last column.
    painter->fillRect(area, palette().color(QPalette::Base));
    hdc->MarkDrawn(area);
    if (rect.top < m_headerHeight)
        DrawHeader(TableRect(rect.left, 0, rect.right, m_headerHeight), dc);
    const int count = PictureCount();
    if (count > 0) {
        const int firstVisible = GetVisibleRect().top;
        // Turns pixels into display positions. With header and rows of 20 and first row 5, an area
        // from y 60 to 95 gives 40 / 20 + 5 = 7 and 75 / 20 + 5 = 8.
        int first = (rect.top - m_headerHeight) / m_rowHeight + firstVisible;
        int last = (rect.bottom - m_headerHeight) / m_rowHeight + firstVisible;
        // An area that starts below the last row draws none: first then exceeds the clamped last,
        // or this test fails outright.
        if (last >= 0 && first <= count) {
            first = std::max(first, 0);
            last = std::min(last, count - 1);
            for (int position = first; position <= last; ++position) {
                const int32_t key = m_document->GetKeyAt(position);
                const QzRect row = GetRowRect(position);
                // An area that begins in the header computes one row too early: with the numbers
                // above, y 0 gives -20 / 20 + 5 = 4, a row scrolled out of view, which is skipped
                // here.
                if (row.bottom <= m_headerHeight) continue;
                DrawRowBackground(key, row, dc);
                // A paint of part of the window settles only the rows it drew.
                const auto pending = std::find(m_pending.begin(), m_pending.end(), key);
                // The iterator was found before DrawRow runs and is used after it, so an override
                // of DrawRow must not change m_pending, for instance through RedrawKey.
                if (DrawRow(key, row, dc)) {
                    if (pending != m_pending.end()) m_pending.erase(pending);
                } else if (pending == m_pending.end() && m_noThumbnail.count(key) == 0) {
                    // Keys in m_noThumbnail are kept out. Their rows come back incomplete from
                    // each paint, and queueing them would make the idle pass request the same
                    // failed thumbnail again and again.
                    m_pending.push_back(key);
                }
            }
        }
    }
    if (!m_pending.empty()) m_wait.Soon();
    // The band or the line goes over what was just painted, so that the
    // next inversion erases it.
    if (m_band) DrawBand(&area);
    // The clip matters: outside the painted area the old line still stands, and inverting it there
    // would erase it.
    if (m_columns.Resizing()) DrawResizeLine(&area);
}

void QzXContactSheetTable::DrawHeader(const QzRect& rect, QzXDisplayContext* dc) {
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return;
    const QPalette& colours = palette();
    const int scrollX = GetVisibleRect().left;
    painter->save();
    painter->setFont(TableFont());
    const auto& columns = m_columns.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int left = m_columns.LeftEdge(static_cast<int>(i)) - scrollX;
        const int right = left + columns[i].width;
        // Columns lie left to right, so those ending before the area are skipped and the first one
        // starting beyond it ends the loop.
        if (right < rect.left) continue;
        if (left >= rect.right) break;
        const QRect cell(left, rect.top, right - left, rect.Height());
        painter->setPen(Qt::black);
        painter->setBrush(colours.color(QPalette::Button));
        // With a pen one pixel wide, drawRect covers one pixel more than the rectangle's size each
        // way. A cell of 100 by 20 is therefore passed as 99 by 19, which keeps the border off the
        // neighbouring cell.
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        const QRect inner = cell.adjusted(1, 1, -1, -1);
        painter->setPen(colours.color(QPalette::Light));
        // Light lines at the top and left and dark ones at the bottom and right make the cell look
        // raised.
        painter->drawLine(inner.topLeft(), inner.topRight());
        painter->drawLine(inner.topLeft(), inner.bottomLeft());
        painter->setPen(colours.color(QPalette::Dark));
        painter->drawLine(inner.bottomLeft(), inner.bottomRight());
        painter->drawLine(inner.topRight(), inner.bottomRight());
        QString title;
        if (columns[i].titleId) {
            QzString text;
            text.LoadResourceString(columns[i].titleId);
            title = QString::fromUtf8(text.GetText());
        }
        // Border and bevel take two pixels on each side, so a column of 60 leaves 56 for its
        // title.
        const QRect textArea = inner.adjusted(1, 1, -1, -1);
        painter->setPen(colours.color(QPalette::WindowText));
        const QString shown =
            painter->fontMetrics().elidedText(title, Qt::ElideRight, textArea.width());
        painter->drawText(textArea,
                          Qt::AlignVCenter | Qt::TextSingleLine |
                              (columns[i].alignRight ? Qt::AlignRight : Qt::AlignLeft),
                          shown);
        hdc->MarkDrawn(cell);
    }
    painter->restore();
}

bool QzXContactSheetTable::DrawThumbnail(int32_t key, const QzRect& rect, QzXDisplayContext* dc) {
    // The 0 asks only for a thumbnail that is already there; OnIdleEvent passes 1 to have one
    // made. False tells DrawRow that the row is incomplete and has to come back.
    QzXImage* thumbnail = QzCS_ThumbnailImage(key, 0);
    if (!thumbnail) return false;
    // FitRectToAspect changes the rectangle it is given, so it works on a copy, and the bevel
    // below follows the fitted picture rather than the cell.
    QzRect fitted = rect;
    thumbnail->FitRectToAspect(fitted);
    if (dc->DrawImage(fitted, thumbnail, nullptr) != 0) return false;
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return true;
    // The light edges run one pixel outside the picture, while the dark ones cover its last column
    // and row. A picture spanning 10 to 49 gets a bevel from 9 to 49. DrawRow insets the cell by
    // two pixels, which leaves room for this.
    const QRect bevel = TableQRect(fitted).adjusted(-1, -1, 0, 0);
    painter->save();
    painter->setPen(palette().color(QPalette::Light));
    painter->drawLine(bevel.topLeft(), bevel.topRight());
    painter->drawLine(bevel.topLeft(), bevel.bottomLeft());
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(bevel.bottomLeft(), bevel.bottomRight());
    painter->drawLine(bevel.topRight(), bevel.bottomRight());
    painter->restore();
    hdc->MarkDrawn(bevel.adjusted(0, 0, 1, 1));
    return true;
}

bool QzXContactSheetTable::DrawRow(int32_t key, const QzRect& row, QzXDisplayContext* dc) {
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    // Without a painter or a document a later try would have nothing to add here, so the row
    // counts as drawn.
    if (!painter || !m_document) return true;
    const bool selected = m_document->IsSelected(key);
    const QPalette& colours = palette();
    const QColor text = colours.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor fill = colours.color(selected ? QPalette::Highlight : QPalette::Base);
    const int scrollX = GetVisibleRect().left;
    const QRect client = TableQRect(GetClientRect());
    bool drawn = true;
    const auto& columns = m_columns.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int left = m_columns.LeftEdge(static_cast<int>(i)) - scrollX;
        const int right = left + columns[i].width;
        if (right < client.left()) continue;
        if (left > client.right()) break;
        const QRect cell(left, row.top, right - left, row.Height());
        // Filling the cell wipes its old content, so DrawRowNow can redraw a row without a full
        // paint. The highlight ends at the last column because only cells are filled.
        painter->fillRect(cell, fill);
        hdc->MarkDrawn(cell);
        const QRect inner = cell.adjusted(2, 2, -2, -2);
        // A column narrowed to 4 pixels or less has no room inside the margins and shows just the
        // fill. A thumbnail cell that narrow does not hold the row back either.
        if (inner.isEmpty()) continue;
        if (columns[i].type == QzXContactSheetTableColumns::kThumbnailColumn) {
            // Only a thumbnail not made yet keeps the row coming back: a
            // text the picture does not have never arrives.
            if (!DrawThumbnail(
                    key,
                    TableRect(inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1),
                    dc))
                drawn = false;
            // DrawThumbnail can be overridden and draws through the context, so the painter is
            // fetched again instead of reusing the pointer from before the call.
            painter = hdc->GetPainter();
            if (!painter) return drawn;
            continue;
        }
        QzString value;
        if (!m_document->GetColumnText(columns[i].type, key, &value)) continue;
        painter->save();
        painter->setFont(TableFont());
        painter->setPen(text);
        const QString shown = painter->fontMetrics().elidedText(QString::fromUtf8(value.GetText()),
                                                                Qt::ElideRight, inner.width());
        painter->drawText(inner,
                          Qt::AlignVCenter | Qt::TextSingleLine |
                              (columns[i].alignRight ? Qt::AlignRight : Qt::AlignLeft),
                          shown);
        painter->restore();
    }
    return drawn;
}

// ---- feedback drawn inverted ----

QRect QzXContactSheetTable::BandRect() const {
    // The pointer may move in any direction from the press, so the corners are put in order. Both
    // end pixels belong to the band: a press at 30 with the pointer at 10 gives left 10 and width
    // 21, and a press without movement gives a single pixel.
    const int left = std::min(m_pressX, m_currentX), right = std::max(m_pressX, m_currentX);
    const int top = std::min(m_pressY, m_currentY), bottom = std::max(m_pressY, m_currentY);
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

// The place is worked out afresh from the press and current points, so callers must erase the band
// before they change either of them.
void QzXContactSheetTable::DrawBand(const QRect* clip) {
    QzDC* dc = GetDC();
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter) return;
    const QRect area = BandRect();
    painter->save();
    if (clip) painter->setClipRect(*clip);
    // This mode inverts what is on the surface and disregards the pen's colour; black merely
    // supplies opaque pixels.
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area.adjusted(0, 0, -1, -1));
    painter->restore();
    dc->MarkDrawn(area);
}

void QzXContactSheetTable::DrawResizeLine(const QRect* clip) {
    QzDC* dc = GetDC();
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter) return;
    // m_currentX also serves the band, and a press starts either a border drag or a band.
    const QRect line(m_currentX, 0, 1, GetClientRect().Height());
    painter->save();
    if (clip) painter->setClipRect(*clip);
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->fillRect(line, Qt::black);
    painter->restore();
    dc->MarkDrawn(line);
}

// ---- mouse ----

int QzXContactSheetTable::OnSetCursor(QPoint point, int) {
    // During a border drag the split cursor stays even when the pointer strays from the border or
    // out of the header.
    const bool onBorder =
        m_columns.Resizing() ||
        m_columns.BorderAt(point.x(), point.y(), GetVisibleRect().left, m_headerHeight) >= 0;
    if (onBorder)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
    return 1;
}

int QzXContactSheetTable::OnButtonDown(QPoint point, int, int modifiers) {
    if (!m_document) return 0;
    const int scrollX = GetVisibleRect().left;
    // Borders are tested before rows. A press elsewhere in the header gets position -1 below and
    // ends up starting a band.
    const int border = m_columns.BorderAt(point.x(), point.y(), scrollX, m_headerHeight);
    if (border >= 0) {
        m_columns.BeginResize(border, point.x(), scrollX);
        // The line is drawn at m_currentX, so this has to be set before DrawResizeLine is called.
        m_pressX = m_currentX = point.x();
        m_pressY = m_currentY = point.y();
        setCursor(Qt::SplitHCursor);
        DrawResizeLine();
        return 1;
    }
    const int count = PictureCount();
    const int position = point.y() >= m_headerHeight
                             ? (point.y() - m_headerHeight) / m_rowHeight + GetVisibleRect().top
                             : -1;
    if (position >= 0 && position < count) {
        const bool shift = modifiers & QzXContactSheetGrid::kShift;
        const bool control = modifiers & QzXContactSheetGrid::kControl;
        // A shift press keeps the anchor, so successive ones stretch or shrink the range from the
        // same row. Any other press on a row moves it, one with control included.
        if (!shift || m_anchor < 0) m_anchor = position;
        const int32_t key = m_document->GetKeyAt(position);
        // Control wins over shift: with both held the row is toggled and the anchor stays.
        if (control) {
            if (m_document->IsSelected(key))
                m_document->RemoveFromSelection(key);
            else
                m_document->AddToSelection(key);
        } else if (shift) {
            // The range replaces the selection: with the anchor at 8, a press on 5 selects 5 to 8
            // and deselects all other rows.
            const int low = std::min(m_anchor, position), high = std::max(m_anchor, position);
            for (int p = 0; p < count; ++p) {
                const int32_t other = m_document->GetKeyAt(p);
                if (p >= low && p <= high)
                    m_document->SelectKey(other);
                else
                    m_document->RemoveFromSelection(other);
            }
        } else if (!m_document->IsSelected(key)) {
            // A press on a selected row keeps the selection, so that several
            // pictures can be dragged.
            m_document->ClearSelection();
            m_document->SelectKey(key);
        }
        m_dragPending = true;
        // The drag starts when the pointer leaves the window: the view holds
        // the mouse so that it hears the moves outside.
        return 1;
    }
    // Shift keeps the selection, and the band then toggles the rows it crosses when the button is
    // released.
    if (!(modifiers & QzXContactSheetGrid::kShift)) m_document->ClearSelection();
    m_band = true;
    m_pressX = m_currentX = point.x();
    m_pressY = m_currentY = point.y();
    DrawBand();
    return 1;
}

// The data is made with new and the table keeps no pointer to it; StartDragOut hands it, or null,
// straight to QzDragSelectedOut.
QMimeData* QzXContactSheetTable::MakeDragOutData() {
    const QStringList paths = QzSelectedFilePaths(m_document, false);
    return paths.isEmpty() ? nullptr : new QzDragOutData(paths, kIdsFolderDragMarker);
}

void QzXContactSheetTable::StartDragOut() {
    QzDragSelectedOut(this, m_document, MakeDragOutData());
}

void QzXContactSheetTable::OnMouseMove(QPoint point, int) {
    const QzRect& client = GetClientRect();
    if (m_columns.Resizing()) {
        // The old line is erased while m_currentX still holds its place, then drawn at the
        // position MoveResize returns, which need not be the pointer's.
        DrawResizeLine();
        m_currentX = m_columns.MoveResize(point.x(), GetVisibleRect().right + kResizeReach);
        DrawResizeLine();
        return;
    }
    if (m_dragPending && !m_band && (QApplication::mouseButtons() & Qt::LeftButton) &&
        !rect().contains(point)) {
        // Cleared before the drag runs, so that further moves do not start a second one.
        m_dragPending = false;
        // The drag takes the mouse over and eats the button's release.
        ReleaseCapture();
        StartDragOut();
        return;
    }
    if (!m_band) return;
    // Erases the band at its old place; nothing below may change its points before this.
    DrawBand();
    int x = std::clamp(point.x(), 0, std::max(0, client.Width() - 1));
    int y = point.y();
    const QzRect& visible = GetVisibleRect();
    int scroll = 0;
    // Near the header the band scrolls up a row per move; once the first row is reached, the
    // pointer is held at the header's lower edge instead. With a header of 20 the zone is y below
    // 24.
    if (y < m_headerHeight + kBandEdge) {
        if (visible.top > 0)
            scroll = -1;
        else
            y = std::max(y, m_headerHeight);
    } else if (y >= client.Height() - kBandEdge) {
        if (visible.top + m_visibleRows < m_rows)
            scroll = 1;
        else
            y = std::max(0, client.Height() - 1);
    }
    m_currentX = x;
    m_currentY = y;
    if (scroll != 0) {
        // The band's start moves with the rows.
        m_pressY -= scroll * m_rowHeight;
        // The scroll state is set directly rather than through ScrollBy, since the full draw below
        // makes shifting pixels pointless.
        SyncScrollState(visible.top + scroll, visible.left);
        UpdateScrollBars();
        // Drawn again at once so that the band inverts what is shown now;
        // Draw puts the band back.
        OnDraw();
        return;
    }
    DrawBand();
}

void QzXContactSheetTable::OnButtonUp(QPoint, int modifiers) {
    m_dragPending = false;
    if (m_columns.Resizing()) {
        // The line is erased first, while its position still stands.
        DrawResizeLine();
        unsetCursor();
        int removedType = -1;
        const auto result = m_columns.EndResize(&removedType);
        if (result == QzXContactSheetTableColumns::kRemoved) OnColumnRemoved(removedType);
        // RecalcSizes returns to the first row, so a drag that changed nothing skips it and the
        // table stays where it was.
        if (result != QzXContactSheetTableColumns::kNothing) {
            RecalcSizes();
            UpdateScrollBars();
        }
        InvalidateRect(nullptr);
        return;
    }
    if (!m_band || !m_document) return;
    DrawBand();
    m_band = false;
    const QRect band = BandRect();
    const int firstVisible = GetVisibleRect().top;
    // Rows from the band's top to its bottom, those scrolled past included.
    const auto rowAt = [&](int y) {
        // Divides rounding down, also for rows above the first one shown. With header and rows of
        // 20, y -15 gives offset -35 and -((35 + 19) / 20) = -2, two rows above the first; plain
        // division would give -1.
        const int offset = y - m_headerHeight;
        return firstVisible +
               (offset >= 0 ? offset / m_rowHeight : -((-offset + m_rowHeight - 1) / m_rowHeight));
    };
    const int first = std::max(0, rowAt(band.top()));
    // Without pictures last is -1 and the loop does not run. Only the band's vertical extent
    // counts, so a row is taken whichever columns the band crosses.
    const int last = std::min(PictureCount() - 1, rowAt(band.bottom()));
    for (int position = first; position <= last; ++position) {
        const int32_t key = m_document->GetKeyAt(position);
        if ((modifiers & QzXContactSheetGrid::kShift) && m_document->IsSelected(key))
            m_document->RemoveFromSelection(key);
        else
            m_document->SelectKey(key);
    }
}

void QzXContactSheetTable::OnDoubleClick(QPoint point, int, int) {
    // Only the name column opens; its span is counted without scrolling.
    if (m_document && m_columns.InNameColumn(point.x())) m_document->OpenSelected();
}

// ---- idle passes ----

void QzXContactSheetTable::OnIdleEvent() {
    // Another pass is requested only by the branches below that finish or drop a row; otherwise an
    // idle loop would spin while thumbnails are being waited for.
    m_moreIdle = false;
    if (m_pending.empty()) {
        m_wait.Stop();
        m_temporary->Expire(m_now());
        return;
    }
    // A hidden table keeps its waiting rows until it is shown again.
    if (!isVisible()) return;
    // The first waiting row whose thumbnail has come is drawn.
    for (size_t i = 0; i < m_pending.size(); ++i) {
        const int32_t key = m_pending[i];
        QzRect row;
        // The key has left the display order, so its row is dropped. Returning at once avoids
        // going on with an index that the erase has shifted.
        if (!GetKeyRowRect(key, &row)) {
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            m_moreIdle = HasIdleWork();
            return;
        }
        if (!QzCS_ThumbnailImage(key, 0)) continue;
        if (DrawRowNow(key)) {
            m_pending.erase(std::find(m_pending.begin(), m_pending.end(), key));
            m_wait.Arrived();
            m_moreIdle = HasIdleWork();
            return;
        }
    }
    if (MakesThumbnailsOnDemand() || m_wait.WaitedLong()) {
        // As in the sheet: the server has made nothing for a while, so the
        // first waiting row's thumbnail is made now and the answer is final.
        const int32_t key = m_pending.front();
        // Taken off the list before the attempt, so a thumbnail that cannot be made does not hold
        // up the rows behind it.
        m_pending.erase(m_pending.begin());
        if (!QzCS_ThumbnailImage(key, 1) || !DrawRowNow(key)) m_noThumbnail.insert(key);
        if (m_pending.empty()) m_wait.Stop();
        m_moreIdle = HasIdleWork();
        return;
    }
    m_wait.Wait();
}

// madeAt must be in seconds on the clock m_now reads, since expiry is judged by that clock. Files
// expire only in idle passes that find no row waiting, so pending thumbnails put their deletion
// off.
bool QzXContactSheetTable::AddTemporaryFile(const std::string& path, int64_t madeAt) {
    return m_temporary->Add(path, madeAt);
}
