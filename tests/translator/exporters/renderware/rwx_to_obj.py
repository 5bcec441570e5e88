#!/usr/bin/env python3
"""Turns a RenderWare script (".rwx") written by `vx -o=rw` into an OBJ
file with its MTL, so that the tests can measure it as they measure what
other programs read back; no Debian program reads RWX.

A clump's vertices are numbered from 1 within the clump and placed by the
clump's transform ("Identity", "Translate", "Transform" with sixteen
numbers, rows of a row-vector matrix) followed by those of the clumps
around it. "Color" and "Texture" make the material of the faces after
them ("Triangle", "Quad", "Polygon n"), whose corners keep their order.

Usage: rwx_to_obj.py IN.rwx OUT.obj"""
import os
import sys


def identity():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def product(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def place(point, m):
    return [sum(point[k] * m[k][c] for k in range(3)) + m[3][c] for c in range(3)]


def main():
    if len(sys.argv) != 3:
        print("usage: rwx_to_obj.py IN.rwx OUT.obj", file=sys.stderr)
        sys.exit(2)
    clumps = []  # (local matrix, parent world, vertices)
    points, faces = [], []
    colour, texture = (1.0, 1.0, 1.0), "NULL"
    with open(sys.argv[1], encoding="latin-1") as f:
        for raw in f:
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            key, values = words[0], words[1:]
            if key == "ClumpBegin":
                parent = product(clumps[-1][0], clumps[-1][1]) if clumps else identity()
                clumps.append([identity(), parent, []])
            elif key == "ClumpEnd":
                clumps.pop()
            elif not clumps:
                continue
            elif key == "Identity":
                clumps[-1][0] = identity()
            elif key == "Translate":
                move = identity()
                move[3][:3] = [float(v) for v in values[:3]]
                clumps[-1][0] = product(move, clumps[-1][0])
            elif key == "Transform":
                v = [float(x) for x in values[:16]]
                clumps[-1][0] = [v[4 * r:4 * r + 4] for r in range(4)]
            elif key in ("Vertex", "VertexExt"):
                world = product(clumps[-1][0], clumps[-1][1])
                points.append(place([float(v) for v in values[:3]], world))
                clumps[-1][2].append(len(points))
            elif key == "Color":
                colour = tuple(float(v) for v in values[:3])
            elif key in ("Texture", "TextureExt"):
                texture = values[0] if values else "NULL"
            elif key in ("Triangle", "Quad", "Polygon"):
                corners = values[1:] if key == "Polygon" else values
                count = int(values[0]) if key == "Polygon" else (3 if key == "Triangle" else 4)
                numbers = [clumps[-1][2][int(c) - 1] for c in corners[:count]]
                faces.append(((colour, texture), numbers))
    materials = {}
    for look, _ in faces:
        materials.setdefault(look, "m%d" % len(materials))
    out = sys.argv[2]
    mtl = os.path.splitext(out)[0] + ".mtl"
    with open(mtl, "w") as f:
        for (colour, texture), name in materials.items():
            f.write("newmtl %s\nKd %g %g %g\n" % ((name,) + colour))
            if texture != "NULL":
                f.write("map_Kd %s\n" % texture)
    with open(out, "w") as f:
        f.write("mtllib %s\n" % os.path.basename(mtl))
        for p in points:
            f.write("v %.6f %.6f %.6f\n" % tuple(p))
        for look, numbers in faces:
            f.write("usemtl %s\nf %s\n" % (materials[look], " ".join(str(n) for n in numbers)))


if __name__ == "__main__":
    main()
