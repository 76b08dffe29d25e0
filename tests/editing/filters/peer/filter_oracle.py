#!/usr/bin/python3
"""Reference results of the tone and neighbourhood filters, written out from
their formulas with numpy, for the peer tests to hold our filters against.

usage: filter_oracle.py PICTURE.rgb WIDTH HEIGHT MASK|- LEFT TOP RIGHT BOTTOM CASE...
A case is NAME or NAME:v1,v2,... (the filter's parameter words). The results,
one RGB picture per case, are written one after the other to standard output.
Pixels beyond the picture read as 255 (sharpen and emboss repeat the edge
pixels there instead); the rectangle is the selection's
bounds: the filter's result replaces the pixels inside it, blended by the
mask when there is one.
"""
import math
import sys

import numpy as np


def trunc_div(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def table_of(levels):
    return np.array(levels, dtype=np.int64)


def point(rgb, tables):
    out = np.empty_like(rgb)
    for c in range(3):
        out[..., c] = np.asarray(tables[c], dtype=np.uint8)[rgb[..., c]]
    return out


def brightness(rgb, amount):
    shift = trunc_div(amount * 60, 100)
    t = np.clip(np.arange(256) + shift, 0, 255)
    return point(rgb, [t, t, t])


def contrast(rgb, amount):
    v = np.arange(256, dtype=np.float64)
    t = np.clip(np.trunc(150.0 + (v - 150.0) * (1.0 + amount * 0.01)), 0, 255).astype(np.int64)
    return point(rgb, [t, t, t])


def colour_balance(rgb, first, second, third):
    offsets = [trunc_div(25 * first - 20 * second - 5 * third, 100),
               trunc_div(20 * second - 5 * third - 15 * first, 100),
               trunc_div(20 * third - 20 * second, 100)]
    return point(rgb, [np.clip(np.arange(256) + o, 0, 255) for o in offsets])


def gamma(rgb, tenths):
    g = tenths * 0.1
    if g == 0:
        t = np.arange(256)
    else:
        t = [0] + [math.trunc(255.0 * math.pow((i + 1) / 256.0, 1.0 / g)) for i in range(1, 256)]
    return point(rgb, [t, t, t])


def auto_levels(rgb, rect):
    left, top, right, bottom = rect
    area = rgb[top:bottom, left:right]
    n = area.shape[0] * area.shape[1]
    t = n * 25 // 1000
    lows, highs = [], []
    for c in range(3):
        counts = np.bincount(area[..., c].ravel(), minlength=256)
        up = np.cumsum(counts)
        hits = np.nonzero(up >= t)[0]
        lows.append(int(hits[0]) if len(hits) and hits[0] < 255 else 0)
        down = np.cumsum(counts[::-1])[::-1]
        hits = np.nonzero(down >= t)[0]
        highs.append(int(hits[-1]) if len(hits) and hits[-1] > 0 else 255)
    low, high = min(lows), max(highs)
    if high <= low:
        return None
    table = [0] * 256
    step = 32768 // (high - low)
    acc = 0
    for v in range(256):
        if v > high:
            table[v] = 255
        elif v >= low:
            table[v] = acc >> 7
            acc = min(acc + step, 32640)
    return point(rgb, [table, table, table])


def sepia(rgb):
    r, g, b = (rgb[..., c].astype(np.int64) for c in range(3))
    y = (77 * r + 150 * g + 29 * b) >> 8
    # Level i is i x c, c the double nearest 1/255. The powers go through
    # libm one by one: numpy's vectorised power is not correctly rounded.
    c = 1.0 / 255.0
    out = np.empty_like(rgb)
    for k, e in enumerate((0.8333333333333334, 1.0, 1.25)):
        curve = [i * c if e == 1.0 else math.pow(i * c, e) for i in range(256)]
        out[..., k] = np.array([math.trunc(255.0 * v) for v in curve], dtype=np.uint8)[y]
    return out


def padded(rgb, m, edge=False):
    if edge:
        return np.pad(rgb.astype(np.int64), ((m, m), (m, m), (0, 0)), mode='edge')
    return np.pad(rgb.astype(np.int64), ((m, m), (m, m), (0, 0)), constant_values=255)


def weight_tables(taps):
    v = np.arange(256, dtype=np.int64)
    return [np.trunc((v * 65536).astype(np.float64) * w).astype(np.int64) for w in taps]


def two_pass(rgb, taps, amount, threshold, edge=False):
    """Vertical then horizontal pass of 16.16 table sums, each shifted down;
    then the threshold rule on the change and the blend by amount."""
    n = len(taps)
    m = n // 2
    h, w = rgb.shape[:2]
    tables = weight_tables(taps)
    src = padded(rgb, m, edge)
    vert = sum(tables[k][src[k:k + h]] for k in range(n)) >> 16
    out = sum(tables[k][vert[:, k:k + w]] for k in range(n)) >> 16
    o = rgb.astype(np.int64)
    if threshold != 0:
        d = out - o
        t = threshold
        if t >= 0:
            keep = (d < -t) | (d >= t)
        else:
            keep = ~((d < t) | (d >= -t))
        out = o + np.where(keep, d, 0)
    if amount != 100:
        out = o * (100 - amount) // 100 + out * amount // 100
    return out


def blur(rgb, amount, threshold):
    taps = (0.0147, 0.0832, 0.2355, 0.3332, 0.2355, 0.0832, 0.0147)
    return two_pass(rgb, taps, amount, threshold).astype(np.uint8)


def sharpen(rgb, amount, threshold):
    taps = (0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14)
    # Sharpen repeats the edge pixels beyond the picture: a white rim there
    # would come back as a dark line along the border.
    smooth = two_pass(rgb, taps, amount, threshold, edge=True)
    return np.clip(2 * rgb.astype(np.int64) - smooth, 0, 255).astype(np.uint8)


# Emboss kernel by angle: the (dx, dy) of its +1 neighbour; -1 sits opposite.
EMBOSS_PLUS = {0: (1, 0), 45: (1, -1), 90: (0, -1), 135: (-1, -1),
               180: (-1, 0), 225: (-1, 1), 270: (0, 1)}


def emboss(rgb, angle, depth):
    dx, dy = EMBOSS_PLUS.get(angle, (1, 1))
    h, w = rgb.shape[:2]
    src = padded(rgb, 1, edge=True)
    at = lambda ox, oy: src[1 + oy:1 + oy + h, 1 + ox:1 + ox + w]
    bias = 128 + trunc_div(depth * 64, 100)
    per_channel = np.clip(bias + at(dx, dy) - at(-dx, -dy), 0, 255)
    grey = per_channel.max(axis=2)  # no saturation: the value channel is left
    return np.repeat(grey[..., None], 3, axis=2).astype(np.uint8)


def outline(rgb, upper, lower, gain, mode, invert):
    del upper, lower, mode  # mode 1 has no threshold tables
    h, w = rgb.shape[:2]
    src = padded(rgb, 1)
    at = lambda ox, oy: src[1 + oy:1 + oy + h, 1 + ox:1 + ox + w]
    gx = (at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1))
    gy = (at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1))
    edge = np.clip((np.abs(gx) + np.abs(gy)) * gain, 0, 255)
    if invert:
        edge = 255 - edge
    return edge.astype(np.uint8)


FILTERS = {
    'brightness': brightness, 'contrast': contrast, 'balance': colour_balance,
    'gamma': gamma, 'sepia': sepia, 'blur': blur, 'sharpen': sharpen,
    'emboss': emboss, 'outline': outline,
}


def blend(old, new, mask):
    mask = mask.astype(np.int64)
    weight = np.where(mask < 128, mask, mask + 1)[..., None]
    return ((256 - weight) * old.astype(np.int64) + weight * new.astype(np.int64)) >> 8


def main(argv):
    path, width, height, mask_path = argv[1], int(argv[2]), int(argv[3]), argv[4]
    rect = tuple(int(v) for v in argv[5:9])
    rgb = np.fromfile(path, dtype=np.uint8).reshape(height, width, 3)
    mask = None
    if mask_path != '-':
        mask = np.fromfile(mask_path, dtype=np.uint8).reshape(height, width)
    left, top, right, bottom = rect
    for case in argv[9:]:
        name, _, values = case.partition(':')
        words = [int(v) for v in values.split(',')] if values else []
        if name == 'autolevels':
            result = auto_levels(rgb, rect)
        else:
            result = FILTERS[name](rgb, *words)
        out = rgb.copy()
        if result is not None:
            inside = result[top:bottom, left:right]
            if mask is not None:
                inside = blend(rgb[top:bottom, left:right], inside, mask[top:bottom, left:right])
            out[top:bottom, left:right] = inside
        sys.stdout.buffer.write(out.astype(np.uint8).tobytes())


if __name__ == '__main__':
    main(sys.argv)
