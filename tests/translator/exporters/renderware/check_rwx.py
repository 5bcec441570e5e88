#!/usr/bin/env python3
"""Checks a RenderWare script written by `vx -o=rw` from an OBJ file.

No Debian program reads RWX, so this reader checks what a viewer relies on:
every ClumpBegin has its ClumpEnd, every face index lies within the
vertices of its own clump, and the triangles of all faces add up to the
face count that `assimp info` gives for the source OBJ (assimp
triangulates on import).

Usage: check_rwx.py VX_PROGRAM [OBJ_FILE]
Without an OBJ file, a small one with several groups, quads, a triangle and
a pentagon is written to a scratch directory first.
"""
import os
import re
import subprocess
import sys
import tempfile

SAMPLE_OBJ = """\
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
v 0.5 1.5 0.5
vt 0.25 1
vt 0 0
vt 1 0
vt 1 1
g box
f 1/1 2/2 3/3 4/4
f 5 8 7 6
f 1 5 6 2
g roof
f 4 3 9
f 8 4 9
g gable
f 2 6 7 9 3
"""


def fail(message):
    print("check_rwx: " + message, file=sys.stderr)
    sys.exit(1)


def check_rwx(text):
    """Returns the triangle total; fails on an unbalanced or bad index."""
    depth = 0
    vertex_counts = []  # vertices of each open clump
    triangles = 0
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        word = line.split()[0]
        if word == "ClumpBegin":
            depth += 1
            vertex_counts.append(0)
        elif word == "ClumpEnd":
            depth -= 1
            if depth < 0:
                fail("line %d: ClumpEnd without ClumpBegin" % number)
            vertex_counts.pop()
        elif word in ("Vertex", "VertexExt"):
            if not vertex_counts:
                fail("line %d: vertex outside a clump" % number)
            vertex_counts[-1] += 1
        elif word in ("Triangle", "Quad", "Polygon"):
            fields = line.split()[1:]
            if word == "Polygon":
                count, fields = int(fields[0]), fields[1:]
            else:
                count = 3 if word == "Triangle" else 4
            indices = [int(f) for f in fields]
            if len(indices) != count:
                fail("line %d: %d indices for %d corners" % (number, len(indices), count))
            for i in indices:
                if i < 1 or i > vertex_counts[-1]:
                    fail("line %d: index %d outside the clump's %d vertices" % (number, i, vertex_counts[-1]))
            triangles += count - 2
    if depth != 0:
        fail("%d clumps left open" % depth)
    return triangles


def assimp_faces(obj_path):
    result = subprocess.run(["assimp", "info", obj_path], capture_output=True, text=True)
    match = re.search(r"^Faces:\s+(\d+)", result.stdout, re.M)
    if result.returncode != 0 or not match:
        fail("assimp info could not read %s" % obj_path)
    return int(match.group(1))


def main():
    if len(sys.argv) < 2:
        fail("usage: check_rwx.py VX_PROGRAM [OBJ_FILE]")
    vx = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        if len(sys.argv) > 2:
            obj = os.path.abspath(sys.argv[2])
        else:
            obj = os.path.join(scratch, "sample.obj")
            with open(obj, "w") as f:
                f.write(SAMPLE_OBJ)
        out = os.path.join(scratch, "out")
        os.mkdir(out)
        run = subprocess.run([vx, "-o=rw", "-od=" + out, obj], cwd=scratch, capture_output=True, text=True)
        name = os.path.splitext(os.path.basename(obj))[0] + ".rwx"
        path = os.path.join(out, name)
        if not os.path.exists(path):
            path = os.path.join(os.path.dirname(obj), name)
        if run.returncode != 0 or not os.path.exists(path):
            fail("vx -o=rw failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
        with open(path, newline="") as f:
            text = f.read()
        triangles = check_rwx(text)
        expected = assimp_faces(obj)
        if triangles != expected:
            fail("%d triangles written, assimp reads %d from the OBJ" % (triangles, expected))
        print("check_rwx: clumps balance, indices within their clumps, %d triangles" % triangles)


if __name__ == "__main__":
    main()
