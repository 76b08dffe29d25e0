#include "editing/masks/QzSpanFiller.h"

#include <new>
#include <vector>

#include "core/image/QzImageTypes.h"

namespace {

// A span of a row whose neighbour row in direction dir is to be filled.
struct Segment {
    int16_t y;
    int16_t left;
    int16_t right;
    int16_t dir;
};

class SegmentStack
{
public:
    SegmentStack(const QzRect& window) : window_(window) {}
    bool Allocate() {
        try {
            segments_.reserve(QzSpanFiller::kMaxSegments);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Grows as the region needs: a shape with thousands of separate runs
    // (a comb, a fine lasso) keeps them all. Only a failure to grow loses
    // one, and that is remembered.
    void Push(int y, int left, int right, int dir) {
        if (y + dir < window_.top || y + dir >= window_.bottom) return;
        try {
            segments_.push_back({int16_t(y), int16_t(left), int16_t(right), int16_t(dir)});
        } catch (const std::bad_alloc&) {
            lost_ = true;
        }
    }
    bool Pop(Segment& out) {
        if (segments_.empty()) return false;
        out = segments_.back();
        segments_.pop_back();
        return true;
    }
    bool Lost() const { return lost_; }

private:
    QzRect window_;
    std::vector<Segment> segments_;
    bool lost_ = false;
};

}  // namespace

int QzSpanFiller::Fill(ReadRow read, WriteRow write, void* user, QzPoint seed, const QzRect& window,
                       uint8_t fillMask, uint8_t newValue) {
    if (!window.Contains(seed.x, seed.y)) return kQzOk;
    SegmentStack stack(window);
    if (!stack.Allocate()) return kQzOutOfMemory;
    stack.Push(seed.y, seed.x, seed.x, 1);
    stack.Push(seed.y + 1, seed.x, seed.x, -1);
    Segment s;
    while (stack.Pop(s)) {
        const int row = s.y + s.dir;
        uint8_t* bytes = read(int16_t(row), user);
        auto fillable = [bytes, fillMask](int x) { return (bytes[x] & fillMask) != 0; };
        int x = s.left;
        int l = 0;
        // Leftwards from the segment's left end.
        while (x >= window.left && fillable(x)) bytes[x--] = newValue;
        bool skip = x >= s.left;
        if (!skip) {
            l = x + 1;
            // What leaked out on the left is looked at from the other side.
            if (l < s.left) stack.Push(row, l, s.left - 1, -s.dir);
            x = s.left + 1;
        } else {
            x = s.left;
        }
        for (;;) {
            if (!skip) {
                while (x < window.right && fillable(x)) bytes[x++] = newValue;
                stack.Push(row, l, x - 1, s.dir);
                if (x > s.right + 1) stack.Push(row, s.right + 1, x - 1, -s.dir);
            }
            skip = false;
            // On to the next fillable byte below the parent span.
            for (++x; x <= s.right && !fillable(x); ++x) {
            }
            l = x;
            if (x > s.right) break;
        }
        if (const int status = write(int16_t(row), user)) return status;
    }
    return stack.Lost() ? kQzOutOfMemory : kQzOk;
}
