// The boundary of a selection mask at a view's zoom, as runs of outline
// pixels, and the one-bit picture of its visible part that the marching
// outline blits cell by cell.
//
// Zoomed out, each outline pixel is the OR of the mask pixels it stands for
// (groups follow the zoom ratio in 8.8 fixed point, so 2/3 alternates groups
// of one and two; a partial last group is folded into the last pixel), so a
// small selection stays visible. Every selected outline pixel with an
// unselected neighbour on its row or column (or the edge of the selection
// rectangle) is on the boundary; its edge flags say which sides are open,
// and consecutive pixels with the same flags make one run.
//
// Zoomed in n times, the outline runs along the borders between selected and
// unselected pixels, one screen pixel wide, on the selected side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"

class QzXImage;

class QzOutlineRuns
{
public:
    enum Edge : uint8_t { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    struct Run {
        uint8_t edges;
        int start;  // outline columns
        int end;    // exclusive
    };

    // Builds the runs of picture's mask inside selection (picture
    // coordinates) at zoom numerator / denominator. 0, 2 out of memory, or
    // a picture status.
    int Build(QzXImage* picture, const QzRect& selection, int numerator, int denominator);
    // The same from mask bytes (width x height, row by row).
    int BuildFromMask(const uint8_t* mask, int width, int height, int numerator, int denominator);

    bool IsFull() const { return full_; }
    int GetWidth() const { return width_; }    // outline pixels a row
    int GetHeight() const { return height_; }  // outline rows
    const std::vector<Run>& Row(int y) const { return rows_[size_t(y)]; }
    size_t RunCount() const;
    // How many mask pixels stand for outline column x (or row y) when zoomed
    // out, and where the group starts: the same grouping for both axes.
    static std::vector<int> GroupStarts(int sourceLength, int numerator, int denominator);
    // The outline pixel (column or row) that mask pixel p falls into.
    static int GroupIndex(int p, int numerator, int denominator);

    // The one-bit picture of the outline rows and columns that stand for
    // the mask's source rectangle (relative to the selection's corner, in
    // mask pixels): width F = ceil(w n / d), height H = ceil(h n / d) + 1,
    // rows padded to a multiple of 64 bits, most significant bit leftmost.
    // Zoomed in n times (n = numerator / denominator >= 2) each outline
    // pixel becomes n x n bits. Answers bytes a row (0 when nothing fits).
    int Render(const QzRect& source, int numerator, int denominator, std::vector<uint8_t>* bits,
               int* width, int* height) const;

private:
    std::vector<std::vector<Run>> rows_;
    int width_ = 0;
    int height_ = 0;
    bool full_ = false;
};
