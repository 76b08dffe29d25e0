#!/usr/bin/python3
"""Reference selection masks of closed polygons, written from the mask
builder's rules: hard edges drawn, the outside filled from a margin, the
edges drawn again anti-aliased when asked, then feathered by a two-pass blur.

usage: mask_oracle.py WIDTH HEIGHT CASE...
A case is SMOOTH:FEATHER:X0,Y0;X1,Y1;... For each case the picture's new mask
channel (WIDTH x HEIGHT bytes) is written to standard output, one after the
other. The polygons must lie inside the picture.
"""
import math
import sys
from collections import deque

import numpy as np

OUTER = [127, 122, 117, 112, 107, 102, 97, 92, 87, 82, 77, 72, 68, 63, 58, 54,
         49, 45, 41, 37, 33, 29, 25, 21, 18, 15, 12, 9, 6, 4, 2, 0]
INNER = [127, 119, 109, 100, 92, 85, 78, 72, 66, 61, 46, 42, 38, 35, 32, 29,
         26, 23, 21, 19, 17, 15, 13, 11, 9, 7, 6, 4, 3, 2, 1, 0]
FEATHER_TAPS = {1: (0.33, 0.34, 0.33), 2: (0.2,) * 5,
                3: (0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14),
                4: (0.11, 0.11, 0.11, 0.11, 0.12, 0.11, 0.11, 0.11, 0.11)}


class Mask:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = np.full((h, w), 255, dtype=np.int64)

    def put(self, x, y, v):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y, x] = v

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.px[y, x] != 0


def hard_line(m, x0, y0, x1, y1, value):
    if y0 == y1:
        for x in range(min(x0, x1), max(x0, x1) + 1):
            m.put(x, y0, value)
        return
    if x0 == x1:
        for y in range(min(y0, y1), max(y0, y1) + 1):
            m.put(x0, y, value)
        return
    dx, dy = abs(x1 - x0), abs(y1 - y0)
    sx, sy = (1 if x1 > x0 else -1), (1 if y1 > y0 else -1)
    major, minor = max(dx, dy), min(dx, dy)
    e = 2 * minor - major
    x, y = x0, y0
    for i in range(major + 1):
        m.put(x, y, value)
        if e >= 0:
            x, y = x + sx, y + sy
            e += 2 * (minor - major)
        else:
            if dx >= dy:
                x += sx
            else:
                y += sy
            e += 2 * minor


def smooth_line(m, x0, y0, x1, y1):
    if y0 == y1 or x0 == x1:
        hard_line(m, x0, y0, x1, y1, 255)
        return
    if x0 > x1:
        x0, y0, x1, y1 = x1, y1, x0, y0
    dx, dy = x1 - x0, y1 - y0
    octant = 0
    if dy < 0:
        octant, dy = 2, -dy
    if dy > dx:
        octant += 1
    major, minor = max(dx, dy), min(dx, dy)
    straight = {0: (1, 0), 2: (1, 0), 1: (0, 1), 3: (0, -1)}[octant]
    diagonal = (1, 1) if octant in (0, 1) else (1, -1)
    k = minor / major
    u = math.trunc(math.sqrt(1.0 / (k * k + 1.0)) * 16384)
    v = (math.trunc(k * 16384) * u) >> 14
    outer_first, outer_last = {
        0: (((-1, 0), (0, 1)), ((1, 0), (0, -1))),
        2: (((-1, 0), (0, -1)), ((1, 0), (0, 1))),
        1: (((0, -1), (1, 0)), ((0, 1), (-1, 0))),
        3: (((0, 1), (1, 0)), ((0, -1), (-1, 0))),
    }[octant]

    def plot_run(run):
        (fx, fy, _), (lx, ly, _) = run[0], run[-1]
        bits = 0
        if all(m.inside(fx + ox, fy + oy) for ox, oy in outer_first):
            bits |= 1
        if all(m.inside(lx + ox, ly + oy) for ox, oy in outer_last):
            bits |= 2
        for x, y, d in run:
            if d > 0:
                inner = bits & 2
            else:
                d = -d
                inner = bits & 1
            i = (d >> 9) & 31
            m.put(x, y, 255 - INNER[i] if inner else OUTER[i])

    e = 2 * minor - major
    x, y, d = x0, y0, 0
    run = []
    for i in range(major + 1):
        run.append((x, y, d))
        if i == major:
            break
        if e < 0:
            e += 2 * minor
            d += v
            x, y = x + straight[0], y + straight[1]
        else:
            plot_run(run)
            run = []
            e += 2 * (minor - major)
            d += v - u
            x, y = x + diagonal[0], y + diagonal[1]
    plot_run(run)


def shape_mask(points, smooth):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    left, top = min(xs), min(ys)
    w, h = max(xs) + 1 - left, max(ys) + 1 - top
    pts = [(x - left, y - top) for x, y in points]
    m = Mask(w, h)
    edges = [(pts[i - 1], pts[i]) for i in range(1, len(pts))] + [(pts[-1], pts[0])]
    for a, b in edges:
        hard_line(m, a[0], a[1], b[0], b[1], 2)
    # Everything reachable from the margin through odd bytes is outside.
    grid = np.ones((h + 2, w + 2), dtype=np.int64)
    grid[1:-1, 1:-1] = m.px
    seen = np.zeros_like(grid, dtype=bool)
    todo = deque([(0, 0)])
    seen[0, 0] = True
    while todo:
        x, y = todo.popleft()
        grid[y, x] = 0
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w + 2 and 0 <= ny < h + 2 and not seen[ny, nx] and grid[ny, nx] & 1:
                seen[ny, nx] = True
                todo.append((nx, ny))
    m.px = np.where(grid[1:-1, 1:-1] >= 2, 255, 0)
    for a, b in edges:
        if a[0] == b[0] or a[1] == b[1]:
            hard_line(m, a[0], a[1], b[0], b[1], 255)
    for a, b in edges:
        if smooth:
            smooth_line(m, a[0], a[1], b[0], b[1])
        else:
            hard_line(m, a[0], a[1], b[0], b[1], 255)
    return left, top, m.px


def feather_blur(canvas, f):
    taps = FEATHER_TAPS[min(f, 4)]
    n, half = len(taps), len(taps) // 2
    h, w = canvas.shape
    v = np.arange(256, dtype=np.int64)
    tables = [np.trunc((v * 65536).astype(np.float64) * t).astype(np.int64) for t in taps]
    src = np.pad(canvas, half)  # clear beyond the ground
    # Each pass rounds its 16.16 sum: the truncated tables alone would leave
    # a fully selected inside at 253 instead of 255.
    half_level = 1 << 15
    vert = (sum(tables[k][src[k:k + h]] for k in range(n)) + half_level) >> 16
    return (sum(tables[k][vert[:, k:k + w]] for k in range(n)) + half_level) >> 16


def main(argv):
    w, h = int(argv[1]), int(argv[2])
    for case in argv[3:]:
        smooth, feather, corners = case.split(':')
        smooth, feather = int(smooth), int(feather)
        points = [tuple(int(c) for c in p.split(',')) for p in corners.split(';')]
        left, top, shape = shape_mask(points, smooth)
        canvas = np.zeros((h, w), dtype=np.int64)
        canvas[top:top + shape.shape[0], left:left + shape.shape[1]] = shape
        if feather > 0:
            canvas = feather_blur(canvas, feather)
        sys.stdout.buffer.write(canvas.astype(np.uint8).tobytes())


if __name__ == '__main__':
    main(sys.argv)
