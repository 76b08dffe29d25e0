// The seed fill: everything reachable through fillable bytes changes, walls
// stop it, and it stays inside its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editing/masks/QzSpanFiller.h"

namespace {

// A grid of text rows: '.' fillable (1), '#' a wall (2), filled bytes
// become 0 and read back as 'o'.
struct TextGrid {
    explicit TextGrid(std::vector<std::string> lines) {
        for (const std::string& line : lines) {
            std::vector<uint8_t> row;
            for (char c : line) row.push_back(c == '#' ? 2 : 1);
            rows.push_back(row);
        }
    }
    std::vector<std::string> Text() const {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            std::string line;
            for (uint8_t b : row) line += b == 0 ? 'o' : b == 2 ? '#' : '.';
            out.push_back(line);
        }
        return out;
    }
    static uint8_t* Read(int16_t y, void* user) {
        auto* grid = static_cast<TextGrid*>(user);
        ++grid->reads;
        grid->buffer = grid->rows[size_t(y)];
        return grid->buffer.data();
    }
    static int Write(int16_t y, void* user) {
        auto* grid = static_cast<TextGrid*>(user);
        grid->rows[size_t(y)] = grid->buffer;
        return 0;
    }
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> buffer;
    int reads = 0;
};

TEST(QzSpanFillerTest, TheFillReachesWhatIsConnectedAndStopsAtWalls) {
    struct Case {
        std::vector<std::string> grid;
        QzPoint seed;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        // A ring: outside filled, inside kept.
        {{".......", ".#####.", ".#...#.", ".#####.", "......."},
         {0, 0},
         {"ooooooo", "o#####o", "o#...#o", "o#####o", "ooooooo"}},
        // A U that opens downwards: the fill goes up into it.
        {{".#.#.", ".#.#.", ".#.#.", "....."}, {0, 0}, {"o#o#o", "o#o#o", "o#o#o", "ooooo"}},
        // Walls diagonal to each other do not let it through.
        {{"..#..", ".#...", "#....", "....."}, {0, 0}, {"oo#..", "o#...", "#....", "....."}},
    };
    for (const Case& c : cases) {
        TextGrid grid(c.grid);
        const QzRect window(0, 0, int16_t(c.grid[0].size()), int16_t(c.grid.size()));
        EXPECT_EQ(
            QzSpanFiller::Fill(&TextGrid::Read, &TextGrid::Write, &grid, c.seed, window, 1, 0), 0);
        EXPECT_EQ(grid.Text(), c.want) << c.grid[0];
    }
}

TEST(QzSpanFillerTest, ASeedOutsideTheWindowDoesNothing) {
    TextGrid grid({"...", "..."});
    EXPECT_EQ(QzSpanFiller::Fill(&TextGrid::Read, &TextGrid::Write, &grid, QzPoint{3, 0},
                                 QzRect(0, 0, 3, 2), 1, 0),
              0);
    EXPECT_EQ(grid.reads, 0);
}

}  // namespace

TEST(QzSpanFillerTest, ARaggedRegionIsFilledExactlyAsAFloodFillReachesIt) {
    // Walls at random on 30 % of a 700 x 700 grid: the fill holds far more
    // pending spans at once than its first stack, and must still reach
    // exactly the 4-connected region a plain flood fill finds.
    const int size = 700;
    std::vector<std::string> lines(size_t(size), std::string(size_t(size), '.'));
    uint32_t seed = 20261217;
    for (auto& line : lines)
        for (char& c : line) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 100 < 30) c = '#';
        }
    lines[0][0] = '.';
    TextGrid grid(lines);
    ASSERT_EQ(QzSpanFiller::Fill(&TextGrid::Read, &TextGrid::Write, &grid, QzPoint{0, 0},
                                 QzRect(0, 0, int16_t(size), int16_t(size)), 1, 0),
              0);
    std::vector<std::string> want = lines;
    std::vector<std::pair<int, int>> todo{{0, 0}};
    want[0][0] = 'o';
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= size || ny >= size || want[size_t(ny)][size_t(nx)] != '.')
                continue;
            want[size_t(ny)][size_t(nx)] = 'o';
            todo.push_back({nx, ny});
        }
    }
    const std::vector<std::string> got = grid.Text();
    int reached = 0;
    for (const auto& line : want) reached += int(std::count(line.begin(), line.end(), 'o'));
    EXPECT_GT(reached, size * size / 10);  // the region is large, not a pocket
    for (int y = 0; y < size; ++y) ASSERT_EQ(got[size_t(y)], want[size_t(y)]) << "row " << y;
}
