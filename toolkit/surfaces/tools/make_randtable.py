#!/usr/bin/env python3
"""Writes randtable.h, the fixed table of 512 floats in [-1, 1) that the
procedural solid textures (board offsets and shades) and the shadow sampler
read.

The first eight entries are fixed values that stored scenes' patterns rely
on; the rest are drawn once from Python's Mersenne Twister with a fixed seed
and rounded to single precision, so running the script again writes the
same file.

Usage: make_randtable.py [randtable.h]
"""
import random
import struct
import sys

FIXED = [-0.648392, -0.689932, 0.731353, -0.14181, -0.590272, 0.0172531, 0.471492, 0.479273]
COUNT = 512
SEED = 20261214


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def table():
    rng = random.Random(SEED)
    values = list(FIXED)
    while len(values) < COUNT:
        v = single(rng.uniform(-1.0, 1.0))
        if -1.0 <= v < 1.0:
            values.append(v)
    return values


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "randtable.h"
    values = table()
    lines = [
        "// The fixed table of 512 floats in [-1, 1) that the procedural solid",
        "// textures and the shadow sampler read. Written by",
        "// toolkit/surfaces/tools/make_randtable.py; do not edit by hand.",
        "#pragma once",
        "",
        "inline constexpr int LX_RANDTABLE_SIZE = 512;",
        "",
        "inline constexpr float randtable[LX_RANDTABLE_SIZE] = {",
    ]
    for i in range(0, COUNT, 6):
        row = ", ".join(f"{v:.9g}f" if i + k >= len(FIXED) else f"{v}f" for k, v in enumerate(values[i:i + 6]))
        lines.append("    " + row + ",")
    lines.append("};")
    with open(target, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
