#!/usr/bin/env python3
"""Writes a binary STL of a wavy height-field grid with a given number of
triangles (rounded to whole quads), for the translation benchmark. Every
inner vertex is shared by six triangles, as in a real mesh, so welding has
work to do.  Usage: make_stl.py OUT.stl [TRIANGLES]"""
import math
import struct
import sys


def main():
    out = sys.argv[1]
    triangles = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    quads = max(1, triangles // 2)
    nx = max(1, int(math.sqrt(quads)))
    while quads % nx:
        nx -= 1
    ny = quads // nx
    count = nx * ny * 2

    def height(i, j):
        return 0.1 * math.sin(i * 0.05) * math.cos(j * 0.07)

    heights = [[height(i, j) for j in range(ny + 1)] for i in range(nx + 1)]
    facet = struct.Struct("<12fH")
    with open(out, "wb") as f:
        f.write(b"vx benchmark grid".ljust(80, b"\0"))
        f.write(struct.pack("<I", count))
        for i in range(nx):
            row0, row1 = heights[i], heights[i + 1]
            x0, x1 = i * 0.01, (i + 1) * 0.01
            chunk = []
            for j in range(ny):
                y0, y1 = j * 0.01, (j + 1) * 0.01
                a = (x0, y0, row0[j])
                b = (x1, y0, row1[j])
                c = (x1, y1, row1[j + 1])
                d = (x0, y1, row0[j + 1])
                chunk.append(facet.pack(0.0, 0.0, 1.0, *a, *b, *c, 0))
                chunk.append(facet.pack(0.0, 0.0, 1.0, *a, *c, *d, 0))
            f.write(b"".join(chunk))
    print(f"{out}: {count} triangles")


if __name__ == "__main__":
    main()
