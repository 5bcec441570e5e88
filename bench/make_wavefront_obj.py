#!/usr/bin/env python3
"""Writes a Wavefront OBJ test model for the import benchmarks: a wavy grid
of quads with texture coordinates and normals, split into groups that use
a few materials (with the MTL library beside it).

  make_wavefront_obj.py OUT.obj --megabytes 50
  make_wavefront_obj.py OUT.obj --quads 500000
"""
import argparse
import math
import os


def grid_size(args):
    if args.quads:
        side = int(math.ceil(math.sqrt(args.quads)))
        return side, int(math.ceil(args.quads / side))
    # Each quad costs about 159 bytes of text with its share of points.
    quads = int(args.megabytes * 1024 * 1024 / 159)
    side = int(math.sqrt(quads))
    return side, side


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--megabytes", type=float, default=50.0)
    parser.add_argument("--quads", type=int, default=0)
    parser.add_argument("--groups", type=int, default=8)
    args = parser.parse_args()

    nx, ny = grid_size(args)
    quads = nx * ny if not args.quads else args.quads
    base = os.path.splitext(os.path.basename(args.out))[0]
    mtl = base + ".mtl"
    with open(os.path.join(os.path.dirname(args.out) or ".", mtl), "w") as m:
        for i in range(4):
            m.write("newmtl mat%d\nKa 0.1 0.1 0.1\nKd %.2f 0.5 %.2f\nKs 0.3 0.3 0.3\nNs 40\n\n" % (i, i / 4.0, 1 - i / 4.0))

    with open(args.out, "w", buffering=1 << 20) as f:
        f.write("# benchmark grid %d x %d quads\nmtllib %s\n" % (nx, ny, mtl))
        out = []
        for j in range(ny + 1):
            for i in range(nx + 1):
                x, y = i * 0.01, j * 0.01
                z = 0.05 * math.sin(x * 3.1) * math.cos(y * 2.3)
                out.append("v %.6f %.6f %.6f\n" % (x, y, z))
            if len(out) > 4096:
                f.write("".join(out))
                out = []
        for j in range(ny + 1):
            for i in range(nx + 1):
                out.append("vt %.6f %.6f\n" % (i / nx, j / ny))
            if len(out) > 4096:
                f.write("".join(out))
                out = []
        for j in range(ny + 1):
            for i in range(nx + 1):
                out.append("vn %.4f %.4f %.4f\n" % (0.0, math.sin(i * 0.01), math.cos(j * 0.01)))
            if len(out) > 4096:
                f.write("".join(out))
                out = []
        f.write("".join(out))
        out = []
        row = nx + 1
        written = 0
        rows_per_group = max(1, ny // args.groups)
        for j in range(ny):
            if j % rows_per_group == 0:
                g = j // rows_per_group
                out.append("g part%d\nusemtl mat%d\ns %d\n" % (g, g % 4, g % 3))
            for i in range(nx):
                if written == quads:
                    break
                a = j * row + i + 1
                b, c, d = a + 1, a + row + 1, a + row
                out.append("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, b, b, b, c, c, c, d, d, d))
                written += 1
            if len(out) > 4096:
                f.write("".join(out))
                out = []
        f.write("".join(out))


if __name__ == "__main__":
    main()
