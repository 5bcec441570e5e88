#!/usr/bin/env python3
"""Prints the box a LightWave scene's objects fill, as a LightWave reader
places them, in the y-up right-handed axes of the scene that was written.

osgconv reads every LWOB object file the scene loads (Debian's osgconv
does not place LWSC scenes, and assimp 5.2.5 reads no LWOB); each point is
then carried through the first key of its object's motion and of every
parent named by ParentObject, as LightWave places items: scale, then bank
about z, pitch about x and heading about y, then the position, in
LightWave's left-handed axes (z into the screen).

Output: "x0 x1 y0 y1 z0 z1" with %.4f; with --obj, also the placed faces
(in osgconv's corner order) as an OBJ file.
Usage: lw_scene_box.py SCENE.lws [--obj OUT.obj]
"""
import math
import os
import subprocess
import sys
import tempfile


def fail(message):
    print("lw_scene_box: " + message, file=sys.stderr)
    sys.exit(1)


def read_items(path):
    """Items in scene order: (object file or None, nine motion values, parent number)."""
    with open(path, newline="") as f:
        lines = [line.strip() for line in f.read().splitlines()]
    items = []
    at = 0
    while at < len(lines):
        words = lines[at].split(None, 1)
        at += 1
        if not words:
            continue
        if words[0] in ("LoadObject", "AddNullObject"):
            name = words[1].replace("\\", "/") if words[0] == "LoadObject" else None
            items.append({"file": name and os.path.join(os.path.dirname(path), name), "key": None, "parent": 0})
        elif words[0] == "ObjectMotion" and items:
            # "9", the key count, then the first key's nine values.
            items[-1]["key"] = [float(v) for v in lines[at + 2].split()[:9]]
            at += 3
        elif words[0] == "ParentObject" and items:
            items[-1]["parent"] = int(words[1])
    return items


def motion(key):
    """The 4x4 row-vector matrix of one key: scale, bank, pitch, heading, position."""
    x, y, z, h, p, b, sx, sy, sz = key
    h, p, b = (math.radians(v) for v in (h, p, b))
    scale = [[sx, 0, 0], [0, sy, 0], [0, 0, sz]]
    bank = [[math.cos(b), math.sin(b), 0], [-math.sin(b), math.cos(b), 0], [0, 0, 1]]
    pitch = [[1, 0, 0], [0, math.cos(p), math.sin(p)], [0, -math.sin(p), math.cos(p)]]
    heading = [[math.cos(h), 0, -math.sin(h)], [0, 1, 0], [math.sin(h), 0, math.cos(h)]]
    m = scale
    for r in (bank, pitch, heading):
        m = [[sum(m[i][k] * r[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return m, (x, y, z)


def place(point, items, number):
    while number:
        m, t = motion(items[number - 1]["key"])
        point = [sum(point[k] * m[k][j] for k in range(3)) + t[j] for j in range(3)]
        number = items[number - 1]["parent"]
    return point


def object_points(lwo, scratch):
    """The object's points and its faces (lists of 0-based point numbers)."""
    converted = os.path.join(scratch, "%d.obj" % len(os.listdir(scratch)))
    result = subprocess.run(["osgconv", lwo, converted], capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(converted):
        fail("osgconv cannot read %s:\n%s" % (lwo, result.stderr[-1000:]))
    points, faces = [], []
    with open(converted) as f:
        for line in f:
            if line.startswith("v "):
                x, y, z = (float(v) for v in line.split()[1:4])
                points.append([x, z, y])  # osgconv turns LightWave's y-up axes to z-up
            elif line.startswith("f "):
                faces.append([int(c.split("/")[0]) - 1 for c in line.split()[1:]])
    return points, faces


def main():
    arguments = sys.argv[1:]
    obj = None
    if len(arguments) == 3 and arguments[1] == "--obj":
        obj = arguments[2]
        arguments = arguments[:1]
    if len(arguments) != 1:
        fail("usage: lw_scene_box.py SCENE.lws [--obj OUT.obj]")
    items = read_items(arguments[0])
    lo, hi = [math.inf] * 3, [-math.inf] * 3
    placed, faces = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for number, item in enumerate(items, 1):
            if not item["file"]:
                continue
            points, own_faces = object_points(item["file"], scratch)
            first = len(placed)
            for p in points:
                w = place(p, items, number)
                w = [w[0], w[1], -w[2]]  # back to the scene's right-handed axes
                placed.append(w)
                for k in range(3):
                    lo[k], hi[k] = min(lo[k], w[k]), max(hi[k], w[k])
            faces += [[first + c for c in f] for f in own_faces]
    if lo[0] > hi[0]:
        fail("no points")
    print(" ".join("%.4f %.4f" % (lo[k], hi[k]) for k in range(3)))
    if obj:
        with open(obj, "w") as f:
            f.writelines("v %.6f %.6f %.6f\n" % tuple(p) for p in placed)
            f.writelines("f %s\n" % " ".join(str(c + 1) for c in face) for face in faces)


if __name__ == "__main__":
    main()
