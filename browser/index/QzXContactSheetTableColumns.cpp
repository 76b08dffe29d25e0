/*
 * Holds the index table's column list and works out in pixels which border the mouse is on and
 * what a drag does to it. An index from BorderAt goes to BeginResize, moves go to MoveResize, and
 * EndResize applies the result. m_resizing, the dragged index or -1, links these calls; Build and
 * Rebuild reset it because the index need not fit the new list. The second class records temporary
 * files with their times and deletes them on expiry or destruction.
 */
#include "browser/index/QzXContactSheetTableColumns.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "resources/QzStringIds.h"

QzXContactSheetColumn QzXContactSheetTableColumns::MakeColumn(int type) {
    struct Kind {
        int type;
        unsigned title;
        int width;
        bool right;
    };
    static constexpr Kind kKinds[] = {
        {0, kIdsTableHeadType, 150, false},       {1, kIdsTableHeadColours, 150, false},
        {2, kIdsTableHeadPixelSize, 75, false},   {3, kIdsTableHeadSize, 75, true},
        {4, kIdsTableHeadModified, 75, false},    {5, kIdsTableHeadShotDate, 75, false},
        {7, kIdsTableHeadCameraId, 50, false},    {8, kIdsTableHeadMaker, 75, false},
        {9, kIdsTableHeadComment, 200, false},    {10, kIdsTableHeadName, 150, false},
        {11, kIdsTableHeadPanorama, 50, true},    {12, kIdsTableHeadSequence, 50, true},
        {13, kIdsTableHeadFolder, 150, false},    {14, kIdsTableHeadFlash, 50, false},
        {15, kIdsTableHeadMacro, 50, false},      {16, kIdsTableHeadQuality, 75, false},
        {17, kIdsTableHeadProtection, 75, false}, {18, kIdsTableHeadThumbnail, 40, false},
    };
    // A type that is not in the table, such as 6, keeps the struct's defaults: width 150, left
    // aligned, title 0.
    QzXContactSheetColumn column;
    column.type = type;
    for (const Kind& kind : kKinds) {
        if (kind.type != type) continue;
        column.titleId = kind.title;
        column.width = kind.width;
        column.alignRight = kind.right;
    }
    return column;
}

int QzXContactSheetTableColumns::RowHeight(int fontAscent, int fontDescent, int dpiY,
                                           bool hasThumbnails) {
    // Adding 36, half of 72, rounds the division to the nearest pixel: (10 + 2 + 1) * 96 is 1248,
    // plus 36 is 1284, which gives 17, so the row is 21 high.
    const int height = ((fontAscent + fontDescent + 1) * dpiY + 36) / 72 + 4;
    return hasThumbnails ? std::max(height, 36) : height;
}

void QzXContactSheetTableColumns::Build(const std::vector<int>& types) {
    m_columns.clear();
    for (int type : types) m_columns.push_back(MakeColumn(type));
    m_resizing = -1;
}

void QzXContactSheetTableColumns::Rebuild(const std::vector<int>& types) {
    std::vector<QzXContactSheetColumn> columns;
    for (int type : types) {
        const auto kept = std::find_if(m_columns.begin(), m_columns.end(),
                                       [type](const auto& c) { return c.type == type; });
        columns.push_back(kept != m_columns.end() ? *kept : MakeColumn(type));
    }
    m_columns = std::move(columns);
    m_resizing = -1;
}

void QzXContactSheetTableColumns::WidenToFit(int index, int width) {
    if (index < 0 || index >= static_cast<int>(m_columns.size())) return;
    auto& column = m_columns[static_cast<size_t>(index)];
    if (column.sizedByUser) return;
    // The cap comes before the maximum, so a wanted 500 gives 360, while a column already wider
    // than the cap keeps its width.
    column.width = std::max(column.width, std::min(width, kWidestFitted));
}

bool QzXContactSheetTableColumns::HasType(int type) const {
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [type](const auto& c) { return c.type == type; });
}

int QzXContactSheetTableColumns::TotalWidth() const {
    int total = 0;
    for (const auto& column : m_columns) total += column.width;
    return total;
}

int QzXContactSheetTableColumns::LeftEdge(int index) const {
    int edge = -1;
    for (int i = 0; i < index; ++i) edge += m_columns[static_cast<size_t>(i)].width;
    return edge;
}

int QzXContactSheetTableColumns::BorderAt(int x, int y, int scrollX, int headerHeight) const {
    if (y > headerHeight + 1) return -1;
    int sum = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        sum += m_columns[i].width;
        // With widths 150 and 75 and a scroll of 20, the first border is at x 130 and is hit from
        // 127 to 133. Where two borders are both in reach, the left column wins.
        const int off = sum - (x + scrollX);
        if (off >= -kBorderSlop && off <= kBorderSlop) return static_cast<int>(i);
    }
    return -1;
}

void QzXContactSheetTableColumns::BeginResize(int index, int pressX, int scrollX) {
    m_resizing = index;
    m_pressX = m_currentX = pressX;
    // The limit is kept in client coordinates like pressX, hence the scroll is taken off. index
    // must name an existing column.
    m_minimumX = LeftEdge(index) - scrollX;
    if (m_columns[static_cast<size_t>(index)].type == kNameColumn) m_minimumX += kNameMinimum;
}

int QzXContactSheetTableColumns::MoveResize(int x, int maxX) {
    if (m_resizing < 0) return x;
    // The minimum is applied last, so it wins should maxX lie left of it.
    m_currentX = std::max(std::min(x, maxX), m_minimumX);
    return m_currentX;
}

QzXContactSheetTableColumns::Result QzXContactSheetTableColumns::EndResize(int* removedType) {
    const int index = m_resizing;
    m_resizing = -1;
    if (index < 0) return kNothing;
    const int moved = m_currentX - m_pressX;
    if (moved >= -kDragThreshold && moved <= kDragThreshold) return kNothing;
    auto& column = m_columns[static_cast<size_t>(index)];
    // At a width of 100, a drag of 96 to the left leaves a column of 4, and one of 97 removes it.
    if (m_pressX - m_currentX < column.width - kBorderSlop) {
        column.width += moved;
        column.sizedByUser = true;
        return kResized;
    }
    // The type is read before the erase, which invalidates the reference.
    if (removedType) *removedType = column.type;
    m_columns.erase(m_columns.begin() + index);
    return kRemoved;
}

bool QzXContactSheetTableColumns::InNameColumn(int x) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].type != kNameColumn) continue;
        const int left = LeftEdge(static_cast<int>(i));
        return x > left && x < left + m_columns[i].width;
    }
    return false;
}

// ---- temporary files ----

QzXContactSheetTemporaryFiles::~QzXContactSheetTemporaryFiles() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    for (const std::string& path : m_paths) std::filesystem::remove(path, error);
}

bool QzXContactSheetTemporaryFiles::Inside(const std::string& path) const {
    if (m_folder.empty()) return false;
    std::error_code error;
    const auto folder = std::filesystem::weakly_canonical(m_folder, error);
    if (error) return false;
    const auto file = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    // Links and ".." in the existing parts of both paths are resolved before this comparison. A
    // file directly in the folder passes, one in a subfolder does not.
    const auto parent = file.parent_path();
    return parent == folder;
}

bool QzXContactSheetTemporaryFiles::Add(const std::string& path, int64_t madeAt) {
    if (!Inside(path)) return false;
    m_paths.push_back(path);
    m_madeAt.push_back(madeAt);
    return true;
}

void QzXContactSheetTemporaryFiles::Expire(int64_t now) {
    std::error_code error;
    for (size_t i = 0; i < m_paths.size();) {
        const bool gone = !std::filesystem::exists(m_paths[i], error);
        // A file made at 100 stays at 160 and goes at 161. After an erase i stays put, as the next
        // entry moves into its place, and both vectors lose the same index so that paths and times
        // stay paired.
        if (gone || m_madeAt[i] + kLifetimeSeconds < now) {
            if (!gone) std::filesystem::remove(m_paths[i], error);
            m_paths.erase(m_paths.begin() + static_cast<std::ptrdiff_t>(i));
            m_madeAt.erase(m_madeAt.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}
