#!/usr/bin/python3
"""Writes a binary trueSpace (.cob) benchmark model: a wavy grid of
triangles with texture vertices, cut into a few polygon objects, each with
two materials, by the chunk layouts of tests/fixtures/truespace/cob_writer.py.

  make_truespace_cob.py OUT.cob --triangles 1000000
"""
import argparse
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "truespace"))
from cob_writer import chunk, end_chunk, floats, header, material_data, name_field, IDENTITY_AXES  # noqa: E402


def grid_object(name, columns, rows, x0):
    """A grid of columns x rows quads, two triangles each, as polygon data."""
    out = bytearray(name_field(name) + floats(*IDENTITY_AXES) + floats(1, 0, 0, x0, 0, 1, 0, 0, 0, 0, 1, 0))
    out += struct.pack("<i", (columns + 1) * (rows + 1))
    vertex = struct.Struct("<3f")
    for j in range(rows + 1):
        for i in range(columns + 1):
            out += vertex.pack(i * 0.01, j * 0.01, 0.05 * math.sin(i * 0.1) * math.cos(j * 0.1))
    out += struct.pack("<i", (columns + 1) * (rows + 1))
    uv = struct.Struct("<2f")
    for j in range(rows + 1):
        for i in range(columns + 1):
            out += uv.pack(i / columns, j / rows)
    out += struct.pack("<i", 2 * columns * rows)
    triangle = struct.Struct("<BHH6i")
    row = columns + 1
    for j in range(rows):
        material = j % 2
        for i in range(columns):
            a = j * row + i
            b, c, d = a + 1, a + row + 1, a + row
            out += triangle.pack(0, 3, material, a, a, b, b, c, c)
            out += triangle.pack(0, 3, material, a, a, c, c, d, d)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--triangles", type=int, default=1000000)
    parser.add_argument("--objects", type=int, default=4)
    args = parser.parse_args()
    per_object = args.triangles // args.objects
    rows = max(1, int(math.sqrt(per_object / 4)))
    columns = max(1, per_object // (2 * rows))
    with open(args.out, "wb") as f:
        f.write(header())
        for n in range(args.objects):
            chunk_id = 10 * (n + 1)
            f.write(chunk("Mat1", material_data(0, colour=(0.8, 0.2, 0.2)), chunk_id=chunk_id + 1, parent=chunk_id,
                          minor=5))
            f.write(chunk("Mat1", material_data(1, colour=(0.2, 0.2, 0.8)), chunk_id=chunk_id + 2, parent=chunk_id,
                          minor=5))
            f.write(chunk("PolH", grid_object("grid%d" % n, columns, rows, n * columns * 0.01), chunk_id=chunk_id,
                          minor=4))
        f.write(end_chunk())
    print("%s: %d objects of %d x %d quads, %d triangles" % (args.out, args.objects, columns, rows,
                                                              2 * args.objects * columns * rows))


if __name__ == "__main__":
    main()
