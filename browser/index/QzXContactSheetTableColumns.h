// The columns of the index table as numbers: the column kinds with their
// first widths and alignment, the row height, border hits and the border
// drags that widen, narrow or remove a column.
//
// Column edges run from x = -1: column i spans from -1 + the widths before
// it to -1 + the widths up to and including it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct QzXContactSheetColumn {
    int type = 0;
    int width = 150;
    bool alignRight = false;
    unsigned titleId = 0;      // 0: no title
    bool sizedByUser = false;  // a border drag gave it its width
};

class QzXContactSheetTableColumns
{
public:
    static constexpr int kNameColumn = 10;
    static constexpr int kThumbnailColumn = 18;
    static constexpr int kNameMinimum = 150;
    static constexpr int kBorderSlop = 3;
    static constexpr int kDragThreshold = 4;

    // The column of a type with its first width and alignment.
    static QzXContactSheetColumn MakeColumn(int type);
    // Rows: the menu font's ascent + descent + 1 at dpiY, rounded, plus 4;
    // at least 36 when a thumbnail column is shown.
    static int RowHeight(int fontAscent, int fontDescent, int dpiY, bool hasThumbnails);

    void Build(const std::vector<int>& types);
    // A new list of types: kept types keep their column (width included).
    void Rebuild(const std::vector<int>& types);
    const std::vector<QzXContactSheetColumn>& Columns() const { return m_columns; }
    bool HasType(int type) const;
    int TotalWidth() const;
    // A column that is narrower than its texts need (width, in pixels)
    // grows to fit them, up to kWidestFitted, unless the user sized it;
    // columns never shrink here.
    static constexpr int kWidestFitted = 360;
    void WidenToFit(int index, int width);
    // Left and right edge of column index, without scrolling.
    int LeftEdge(int index) const;
    int RightEdge(int index) const { return LeftEdge(index) + m_columns[index].width; }

    // The column whose right border lies within 3 pixels of x (client, with
    // scrollX the horizontal scroll), in the header strip; -1 for none.
    int BorderAt(int x, int y, int scrollX, int headerHeight) const;

    // A border drag: begin on column index at pressX; moves give the x
    // where the resize line is drawn (never left of the column's left edge,
    // nor within 150 pixels of it for the name column, nor past maxX).
    void BeginResize(int index, int pressX, int scrollX);
    int MoveResize(int x, int maxX);
    bool Resizing() const { return m_resizing >= 0; }
    // What the drag did.
    enum Result { kNothing, kResized, kRemoved };
    // Ends the drag: 4 pixels or less change nothing; dragging left to
    // within 3 pixels of the whole width removes the column (its type in
    // *removedType), else the width changes by the distance.
    Result EndResize(int* removedType);

    // Whether a double click at x (without scrolling) lies strictly inside
    // the name column.
    bool InNameColumn(int x) const;

private:
    std::vector<QzXContactSheetColumn> m_columns;
    int m_resizing = -1;
    int m_pressX = 0, m_currentX = 0, m_minimumX = 0;
};

// Files a drag out of a table made for the receiver: each is deleted a
// minute after it was made (at idle passes) or when the table goes. Only
// files inside the given private folder are ever deleted.
class QzXContactSheetTemporaryFiles
{
public:
    explicit QzXContactSheetTemporaryFiles(std::string privateFolder)
        : m_folder(std::move(privateFolder)) {}
    ~QzXContactSheetTemporaryFiles();
    QzXContactSheetTemporaryFiles(const QzXContactSheetTemporaryFiles&) = delete;
    QzXContactSheetTemporaryFiles& operator=(const QzXContactSheetTemporaryFiles&) = delete;

    // Files outside the private folder are not taken.
    bool Add(const std::string& path, int64_t madeAt);
    // Deletes every expired file and forgets it; entries whose file has
    // vanished are forgotten too. now in seconds.
    void Expire(int64_t now);
    const std::vector<std::string>& Paths() const { return m_paths; }

    static constexpr int64_t kLifetimeSeconds = 60;

private:
    bool Inside(const std::string& path) const;
    std::string m_folder;
    std::vector<std::string> m_paths;
    std::vector<int64_t> m_madeAt;
};
