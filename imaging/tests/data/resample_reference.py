#!/usr/bin/env python3
"""Independent float32 model of the resampler, written from the algorithm's
description; it prints the expected hex grids used by resample_test.cpp.

Run with Debian's python3 and python3-numpy: python3 resample_reference.py
"""
import math
import numpy as np

f32 = np.float32
PI = f32(3.1415927)


def lanczos(x, a):
    x = f32(x)
    if x == 0:
        return f32(1)
    ax = abs(x)
    if ax >= a:
        return f32(0)
    t = f32(PI * ax)
    return f32(f32(f32(a * np.sin(t)) * np.sin(f32(t / a))) / f32(t * t))


def mirror(j, size):
    if j < 0:
        j = -j
    if j >= size:
        j = 2 * size - 1 - j
    assert 0 <= j < size
    return j


def table(dst, src, a):
    s = f32(f32(dst - 1) / f32(src - 1))
    d = f32(f32(1) / s)
    enlarge = s >= 1
    r = f32(a) if enlarge else f32(f32(a) * d)
    cols = []
    for i in range(dst):
        c = f32(f32(i) * d)
        taps = []
        for j in range(math.floor(c - r), math.ceil(c + r) + 1):
            x = f32(c - f32(j))
            w = lanczos(x, a) if enlarge else f32(s * lanczos(f32(s * x), a))
            if w != 0:
                taps.append((mirror(j, src), w))
        total = f32(0)
        for _, w in taps:
            total = f32(total + w)
        if total != 0 and total != 1:
            f = f32(f32(1) / total)
            taps = [(j, f32(w * f)) for j, w in taps]
        cols.append(taps)
    return cols


def to_byte(v):
    return int(min(max(np.rint(f32(v)), 0), 255))


def resample(img, w, h, a):
    """img: list of rows of single-channel values."""
    sh, sw = len(img), len(img[0])
    ht, vt = table(w, sw, a), table(h, sh, a)
    mid = []
    for row in img:
        out = []
        for taps in ht:
            acc = f32(0)
            for j, wt in taps:
                acc = f32(acc + f32(wt * f32(row[j])))
            out.append(to_byte(acc))
        mid.append(out)
    res = []
    for taps in vt:
        out = []
        for x in range(w):
            acc = f32(0)
            for j, wt in taps:
                acc = f32(acc + f32(wt * f32(mid[j][x])))
            out.append(to_byte(acc))
        res.append(out)
    return res


def grid(rows):
    return "\n".join(" ".join("%02X" % v for v in r) for r in rows)


PATTERN = [[(x * 37 + y * 23 + x * y * 5) % 256 for x in range(8)] for y in range(8)]
STEP = [[0x00 if x < 4 else 0xFF for x in range(8)] for y in range(8)]
SPOT = [[0xFF if (x, y) == (3, 4) else 0x20 for x in range(8)] for y in range(8)]

print("pattern 8x8 -> 5x4, radius 3\n" + grid(resample(PATTERN, 5, 4, 3)) + "\n")
print("pattern 8x8 -> 11x9, radius 3\n" + grid(resample(PATTERN, 11, 9, 3)) + "\n")
print("step 8x8 -> 16x4, radius 3\n" + grid(resample(STEP, 16, 4, 3)) + "\n")
print("spot 8x8 -> 6x6, radius 2\n" + grid(resample(SPOT, 6, 6, 2)) + "\n")
RAMP = [[x * 30 for x in range(8)] for y in range(8)]
print("ramp 8x8 -> 5x6, radius 3 (the alpha test)\n" + grid(resample(RAMP, 5, 6, 3)) + "\n")
