/*
 * Lays pictures out by position, row after row in cells of one size, and turns presses and dragged
 * bands into selection calls on the document. The cell size and client area give the columns and
 * rows; m_top and m_bottom bound the whole rows shown, and cell rectangles are measured from
 * m_top. After a change of cell size, RecalcSizes must run before positions are right again. The
 * selection itself lives in the document, which maps positions to keys; only the shift anchor is
 * kept here. A band goes through BeginBand, MoveBand and EndBand, which passes it to ReleaseBand.
 */
#include "browser/index/QzXContactSheetGrid.h"

#include <algorithm>

#include "browser/index/QzXContactSheetDocument.h"

void QzXContactSheetGrid::SetCellSize(int option) {
    if (option == 1) {
        m_boxWidth = m_boxHeight = 96;
        m_cellWidth = m_cellHeight = 202;
    } else {
        m_boxWidth = m_boxHeight = 48;
        m_cellWidth = m_cellHeight = 138;
    }
}

void QzXContactSheetGrid::SetCaptionedCellSize(int option, int lineHeight) {
    if (option == 1) {
        m_boxWidth = 160;
        m_boxHeight = 120;
        m_cellWidth = kMargin + 190;
        // CellRect takes the margin off again: with 12-pixel lines the pitch is 155 and the cell
        // itself 145 high.
        m_cellHeight = kMargin + 2 * lineHeight + 120 + 1;
    } else {
        m_boxWidth = 80;
        m_boxHeight = 60;
        m_cellWidth = kMargin + 116;
        m_cellHeight = kMargin + 2 * lineHeight + 60 + 1;
    }
}

int QzXContactSheetGrid::LineHeight(int pointSize, int dpiY) {
    // Adding 36, half of 72, rounds to nearest: 8 points at 96 dpi give 804 / 72 = 11.
    return (pointSize * dpiY + 36) / 72;
}

int QzXContactSheetGrid::ComputeGrid(int clientWidth, int clientHeight, int count) {
    m_count = std::max(0, count);
    // At least one column, even in a window narrower than a cell, because later code divides by
    // m_columns.
    m_columns = std::max(1, clientWidth / std::max(1, m_cellWidth));
    m_visibleRows = std::max(1, clientHeight / std::max(1, m_cellHeight));
    // Rounds up so that a part-filled last row counts: 10 pictures in 4 columns make 13 / 4 = 3
    // rows.
    m_rows = (m_count + m_columns - 1) / m_columns;
    m_visibleRows = std::min(m_visibleRows, m_rows);
    return m_rows;
}

void QzXContactSheetGrid::RecalcSizes(int clientWidth, int clientHeight, int count) {
    const int oldTop = m_top;
    const int oldColumns = m_columns;
    ComputeGrid(clientWidth, clientHeight, count);
    // Everything fits, or there are no pictures, so no scroll offset may remain.
    if (m_visibleRows == m_rows) {
        m_top = 0;
        m_bottom = m_visibleRows;
        return;
    }
    // The first visible picture stays in the first visible row.
    m_top = static_cast<int>(static_cast<int64_t>(oldTop) * oldColumns / m_columns);
    m_bottom = m_top + m_visibleRows;
    // After a resize the kept row can lie too near the end; the window of rows is pulled back so
    // that it ends at the last row.
    if (m_bottom > m_rows) {
        m_bottom = m_rows;
        m_top = m_rows - m_visibleRows;
    }
}

int QzXContactSheetGrid::ScrollRows(int rows) {
    const int top = std::clamp(m_top + rows, 0, std::max(0, m_rows - m_visibleRows));
    const int moved = top - m_top;
    m_top = top;
    m_bottom = m_top + m_visibleRows;
    return moved;
}

// Rows above m_top get negative coordinates, which ReleaseBand relies on for rows scrolled past.
// With 202-pixel cells, 3 columns and m_top 0, position 5 starts at left 414, top 212.
QzXContactSheetGridRect QzXContactSheetGrid::CellRect(int position) const {
    const int row = position / m_columns;
    const int column = position % m_columns;
    QzXContactSheetGridRect cell;
    cell.top = (row - m_top) * m_cellHeight + kMargin;
    cell.left = column * m_cellWidth + kMargin;
    cell.bottom = cell.top + m_cellHeight - kMargin;
    cell.right = cell.left + m_cellWidth - kMargin;
    return cell;
}

QzXContactSheetGridRect QzXContactSheetGrid::BoxIn(const QzXContactSheetGridRect& cell) const {
    QzXContactSheetGridRect box;
    box.left = cell.left + (cell.right - cell.left - m_boxWidth) / 2;
    box.top = cell.top + (cell.bottom - cell.top - m_boxHeight) / 2;
    box.right = box.left + m_boxWidth;
    box.bottom = box.top + m_boxHeight;
    return box;
}

bool QzXContactSheetGrid::HitTest(const QzXContactSheetGridRect& rect, int* first,
                                  int* last) const {
    const int from = std::max(0, m_top * m_columns);
    // Takes in one row past m_bottom, since a partly visible row may show below the whole ones.
    const int to = std::min(m_count - 1, m_columns * (m_bottom + 1) - 1);
    bool hit = false;
    for (int position = from; position <= to; ++position) {
        if (!CellRect(position).Intersects(rect)) continue;
        // The outputs are written only on a hit. Positions between them need not meet rect when it
        // covers just some columns.
        if (!hit) *first = position;
        *last = position;
        hit = true;
    }
    return hit;
}

void QzXContactSheetGrid::PressOnPicture(QzXContactSheetDocument* document, int position,
                                         int modifiers) {
    const int32_t key = document->GetKeyAt(position);
    if (key == -1) return;
    // Shift leaves the anchor alone, so repeated shift presses extend or shrink the range from the
    // same picture.
    if (!(modifiers & kShift)) m_anchor = position;
    if (modifiers & kControl) {
        if (document->IsSelected(key))
            document->RemoveFromSelection(key);
        else
            document->AddToSelection(key);
    } else if (modifiers & kShift) {
        const int low = std::min(m_anchor, position), high = std::max(m_anchor, position);
        for (int p = 0; p < document->GetCount(); ++p) {
            const int32_t other = document->GetKeyAt(p);
            if (p >= low && p <= high)
                document->SelectKey(other);
            else
                document->RemoveFromSelection(other);
        }
    } else if (!document->IsSelected(key)) {
        // A press on a selected picture keeps the selection, so that several
        // pictures can be dragged.
        document->ClearSelection();
        document->SelectKey(key);
    }
}

void QzXContactSheetGrid::PressOnEmpty(QzXContactSheetDocument* document, int modifiers) {
    if (modifiers & kShift) return;
    document->ClearSelection();
    m_anchor = 0;
}

void QzXContactSheetGrid::ReleaseBand(QzXContactSheetDocument* document,
                                      QzXContactSheetGridRect band, int modifiers) {
    if (band.left > band.right) std::swap(band.left, band.right);
    if (band.top > band.bottom) std::swap(band.top, band.bottom);
    // A band of one pixel still meets the cell it lies in.
    band.right = std::max(band.right, band.left + 1);
    band.bottom = std::max(band.bottom, band.top + 1);
    // The band's corners may lie above or below the window after it
    // scrolled: the rows it covers are counted from the first visible one.
    const auto rowAt = [this](int y) {
        // Division truncates toward zero, so negative offsets are rounded down by hand: y = -50
        // with 202-pixel cells gives offset -60 and the row above m_top, not m_top itself.
        const int offset = y - kMargin;
        return m_top + (offset >= 0 ? offset / m_cellHeight
                                    : -((-offset + m_cellHeight - 1) / m_cellHeight));
    };
    const int firstRow = std::max(0, rowAt(band.top));
    // The bottom edge is exclusive, so the last covered pixel is one less.
    const int lastRow = std::min(m_rows - 1, rowAt(band.bottom - 1));
    const int first = firstRow * m_columns;
    const int last = std::min(m_count - 1, (lastRow + 1) * m_columns - 1);
    for (int position = first; position <= last; ++position) {
        // The row range is only a first cut; this test drops columns outside the band and bands
        // lying wholly in the margins.
        if (!CellRect(position).Intersects(band)) continue;
        const int32_t key = document->GetKeyAt(position);
        if ((modifiers & kShift) && document->IsSelected(key))
            document->RemoveFromSelection(key);
        else
            document->SelectKey(key);
    }
}

void QzXContactSheetGrid::BeginBand(int x, int y) {
    m_bandActive = true;
    m_bandStartX = m_bandEndX = x;
    m_bandStartY = m_bandEndY = y;
}

int QzXContactSheetGrid::MoveBand(int x, int y, int clientWidth, int clientHeight) {
    if (!m_bandActive) return 0;
    int scrolled = 0;
    x = std::clamp(x, 0, std::max(0, clientWidth - 1));
    if (y <= 2) {
        if (m_top > 0) {
            scrolled = ScrollRows(-1);
            // The pictures move down one row, so the start moves with them and stays on the same
            // picture.
            m_bandStartY += m_cellHeight;
        } else {
            y = 0;
        }
    } else if (y >= clientHeight - 3) {
        if (m_bottom < m_rows) {
            scrolled = ScrollRows(1);
            m_bandStartY -= m_cellHeight;
        } else {
            y = std::max(0, clientHeight - 1);
        }
    }
    m_bandEndX = x;
    m_bandEndY = y;
    return scrolled;
}

QzXContactSheetGridRect QzXContactSheetGrid::Band() const {
    QzXContactSheetGridRect band;
    band.left = std::min(m_bandStartX, m_bandEndX);
    band.right = std::max(m_bandStartX, m_bandEndX) + 1;
    band.top = std::min(m_bandStartY, m_bandEndY);
    // The added pixel keeps the end point inside the half-open rectangle, so a press without a
    // move gives a 1 x 1 band.
    band.bottom = std::max(m_bandStartY, m_bandEndY) + 1;
    return band;
}

void QzXContactSheetGrid::EndBand(QzXContactSheetDocument* document, int modifiers) {
    // Without a band begun, or when called twice, nothing is selected.
    if (!m_bandActive) return;
    m_bandActive = false;
    ReleaseBand(document, Band(), modifiers);
}
