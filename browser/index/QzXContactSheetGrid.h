// The geometry of the sheet of thumbnails, kept apart from the window so it
// can be reasoned about as numbers: equal cells in rows, scrolled by whole
// rows, and what clicks and rubber bands select in it.
//
// Rectangles here are half-open: left and top inside, right and bottom not.
#pragma once

#include <cstdint>

class QzXContactSheetDocument;

struct QzXContactSheetGridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Intersects(const QzXContactSheetGridRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool operator==(const QzXContactSheetGridRect&) const = default;
};

class QzXContactSheetGrid
{
public:
    // Mouse modifiers as the view template passes them.
    static constexpr int kShift = 0x400, kControl = 0x1000;
    static constexpr int kMargin = 10;

    // The plain cells: option 1 a 96 x 96 box in a 202 x 202 pitch, any
    // other a 48 x 48 box in 138 x 138.
    void SetCellSize(int option);
    // The program's cells, with two caption lines under the picture: option
    // 1 a 160 x 120 box in 200 x (10 + 2 lines + 121), any other 80 x 60 in
    // 126 x (10 + 2 lines + 61).
    void SetCaptionedCellSize(int option, int lineHeight);
    // A font of pointSize points at dpiY dots per inch, in pixels, rounded.
    static int LineHeight(int pointSize, int dpiY);

    // Columns, visible rows and rows for a client area and picture count;
    // answers rows.
    int ComputeGrid(int clientWidth, int clientHeight, int count);
    // ComputeGrid, keeping the first visible picture near the top.
    void RecalcSizes(int clientWidth, int clientHeight, int count);
    // Scrolls by rows (clamped to the grid); answers the rows moved.
    int ScrollRows(int rows);

    QzXContactSheetGridRect CellRect(int position) const;
    // The first and last positions whose cells meet rect among those shown.
    bool HitTest(const QzXContactSheetGridRect& rect, int* first, int* last) const;

    // A press on the picture at position: control toggles it, shift selects
    // the range from the anchor, a plain press selects it alone unless it is
    // already selected.
    void PressOnPicture(QzXContactSheetDocument* document, int position, int modifiers);
    // A press on empty space: without shift the selection is cleared and the
    // anchor goes back to 0.
    void PressOnEmpty(QzXContactSheetDocument* document, int modifiers);
    // A rubber band let go (client coordinates, either corner order): every
    // picture whose cell meets it, rows scrolled past included, is selected,
    // or with shift toggled.
    void ReleaseBand(QzXContactSheetDocument* document, QzXContactSheetGridRect band,
                     int modifiers);

    // The rubber band, in client coordinates. A move within 2 pixels of the
    // top or bottom edge scrolls one row when rows remain that way, and the
    // band's start moves with the pictures; else the point is clamped into
    // the client area. MoveBand answers the rows scrolled (-1, 0 or 1).
    void BeginBand(int x, int y);
    int MoveBand(int x, int y, int clientWidth, int clientHeight);
    // Ends the band and selects with it (ReleaseBand).
    void EndBand(QzXContactSheetDocument* document, int modifiers);
    bool BandActive() const { return m_bandActive; }
    QzXContactSheetGridRect Band() const;

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int VisibleRows() const { return m_visibleRows; }
    int Top() const { return m_top; }
    int Bottom() const { return m_bottom; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    int BoxWidth() const { return m_boxWidth; }
    int BoxHeight() const { return m_boxHeight; }
    int Count() const { return m_count; }
    int Anchor() const { return m_anchor; }
    // The picture box centred in a cell.
    QzXContactSheetGridRect BoxIn(const QzXContactSheetGridRect& cell) const;

private:
    int m_boxWidth = 96, m_boxHeight = 96;
    int m_cellWidth = 202, m_cellHeight = 202;
    int m_columns = 1, m_visibleRows = 0, m_rows = 0, m_count = 0;
    int m_top = 0, m_bottom = 0;
    int m_anchor = 0;
    bool m_bandActive = false;
    int m_bandStartX = 0, m_bandStartY = 0, m_bandEndX = 0, m_bandEndY = 0;
};
