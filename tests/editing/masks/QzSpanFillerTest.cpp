// The seed fill: everything reachable through fillable bytes changes, walls
// stop it, and it stays inside its window.
#include <gtest/gtest.h>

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
