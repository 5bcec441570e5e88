#!/usr/bin/env python3
"""Writes a Wavefront OBJ height field of shared vertices with no normals
(`v` and `f` lines only, as scanners, CAD tessellators and mesh tools
write them), for the benchmark of the normals a reader computes.

  make_height_field.py OUT.obj [--triangles N]   N triangles (default 1,000,000)
  make_height_field.py OUT.obj --quads N         N quads instead
  make_height_field.py OUT.obj --groups G        triangles in G x G tiles, each
                                                 its own smoothing group ("s"),
                                                 every fifth tile "s off"

The grid is twice as long as it is wide: 1,000,000 triangles share
501,501 vertices. Its heights are a gentle wave with a ridge along every
64th row, steeper than the default smoothing angle, so that both smooth
corners and creases are met."""
import argparse
import math


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--triangles", type=int, default=1_000_000)
    parser.add_argument("--quads", type=int, default=0)
    parser.add_argument("--groups", type=int, default=0)
    args = parser.parse_args()

    cells = args.quads if args.quads else max(1, args.triangles // 2)
    ny = max(1, int(math.sqrt(cells / 2)))
    nx = max(1, cells // ny)

    def height(i, j):
        ridge = 0.02 if j % 64 == 32 else 0.0
        return 0.1 * math.sin(i * 0.05) * math.cos(j * 0.07) + ridge

    with open(args.out, "w", buffering=1 << 20) as f:
        f.write("# vx benchmark height field: %d x %d cells\n" % (nx, ny))
        for j in range(ny + 1):
            f.write("".join("v %.5f %.5f %.5f\n" % (i * 0.01, j * 0.01, height(i, j)) for i in range(nx + 1)))
        row = nx + 1
        tile_x = max(1, nx // args.groups) if args.groups else 0
        tile_y = max(1, ny // args.groups) if args.groups else 0
        group = None
        for j in range(ny):
            lines = []
            for i in range(nx):
                if args.groups:
                    tile = (j // tile_y) * args.groups + i // tile_x
                    wanted = "off" if tile % 5 == 4 else str(tile % 32 + 1)
                    if wanted != group:
                        lines.append("s %s\n" % wanted)
                        group = wanted
                a = j * row + i + 1
                b, c, d = a + 1, a + row + 1, a + row
                if args.quads:
                    lines.append("f %d %d %d %d\n" % (a, b, c, d))
                else:
                    lines.append("f %d %d %d\nf %d %d %d\n" % (a, b, c, a, c, d))
            f.write("".join(lines))


if __name__ == "__main__":
    main()
