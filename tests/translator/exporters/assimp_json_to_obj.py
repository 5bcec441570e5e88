#!/usr/bin/env python3
"""Turns the scene assimp exports as JSON ("assimp export IN OUT.json
-fassjson") into an OBJ file and its MTL, every point carried through the
transformations of the nodes above its mesh, every material under a name
of its own ("m0", "m1"...): assimp's own OBJ export names every material
of some formats (binary DirectX) alike.

Usage: assimp_json_to_obj.py IN.json OUT.obj"""
import json
import os
import sys


def product(a, b):
    """a * b of row-major 4x4 matrices (assimp's, for column vectors)."""
    return [sum(a[4 * r + k] * b[4 * k + c] for k in range(4)) for r in range(4) for c in range(4)]


def main():
    if len(sys.argv) != 3:
        print("usage: assimp_json_to_obj.py IN.json OUT.obj", file=sys.stderr)
        sys.exit(2)
    scene = json.load(open(sys.argv[1], encoding="latin-1"))
    out = sys.argv[2]
    mtl = os.path.splitext(out)[0] + ".mtl"
    with open(mtl, "w") as f:
        for i, material in enumerate(scene["materials"]):
            p = {q["key"]: q["value"] for q in material["properties"]}
            f.write("newmtl m%d\nKd %g %g %g\n" % ((i,) + tuple(p.get("$clr.diffuse", [0.8, 0.8, 0.8])[:3])))
            if "$tex.file" in p:
                f.write("map_Kd %s\n" % p["$tex.file"])
    lines = ["mtllib %s" % os.path.basename(mtl)]
    count = 0

    def walk(node, parent):
        nonlocal count
        world = product(parent, node["transformation"])
        for m in node.get("meshes", []):
            mesh = scene["meshes"][m]
            v = mesh["vertices"]
            first = count
            for i in range(0, len(v), 3):
                x, y, z = v[i:i + 3]
                lines.append("v %.6f %.6f %.6f" % tuple(world[4 * r] * x + world[4 * r + 1] * y +
                                                         world[4 * r + 2] * z + world[4 * r + 3] for r in range(3)))
                count += 1
            lines.append("usemtl m%d" % mesh["materialindex"])
            for face in mesh["faces"]:
                lines.append("f " + " ".join(str(first + c + 1) for c in face))
        for child in node.get("children", []):
            walk(child, world)

    walk(scene["rootnode"], [1.0 if r == c else 0.0 for r in range(4) for c in range(4)])
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
