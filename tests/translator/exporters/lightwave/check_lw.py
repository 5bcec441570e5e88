#!/usr/bin/env python3
"""Checks the LightWave scene and objects `vx -o=lw` writes for an OBJ file.

The OBJ (three objects, three materials, a Targa map) is written by
tests/fixtures/lightwave_export/make_lw_export_obj.py. Debian's osgconv
reads every LWOB object file written; their triangles must add up to the
faces `assimp info` reads from the OBJ, their box must have the OBJ's
sizes, and each object must give one geometry per surface it lists.
osgconv does not read LWSC scene files, so a small reader here checks the
scene: its header, every LoadObject naming a file that exists, every
ParentObject naming an item loaded or added before it.
Then an export whose third object cannot be put in place must fail and
leave none of its files. vx's own LightWave importer reads the scene back
as one more check.

Usage: check_lw.py VX_PROGRAM FIXTURE_SCRIPT
"""
import os
import re
import struct
import subprocess
import sys
import tempfile


def fail(message):
    print("check_lw: " + message, file=sys.stderr)
    sys.exit(1)


def read_lwsc(path):
    """Returns the object files the scene loads; fails on a bad scene."""
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    if len(lines) < 2 or lines[0] != "LWSC" or lines[1] != "1":
        fail("%s: no LWSC header" % path)
    items = 0
    objects = []
    seen = set()
    for number, line in enumerate(lines, 1):
        words = line.split(None, 1)
        if not words:
            continue
        if words[0] in ("LoadObject", "AddNullObject"):
            if len(words) < 2:
                fail("%s:%d: %s without a name" % (path, number, words[0]))
            items += 1
            if words[0] == "LoadObject":
                name = words[1]
                if os.path.isabs(name) or ".." in name.replace("\\", "/").split("/"):
                    fail("%s:%d: object path %r leaves the scene's directory" % (path, number, name))
                file = os.path.join(os.path.dirname(path), name)
                if not os.path.isfile(file):
                    fail("%s:%d: LoadObject %s: no such file" % (path, number, name))
                if name in seen:
                    fail("%s:%d: %s loaded twice" % (path, number, name))
                seen.add(name)
                objects.append(file)
        elif words[0] == "ParentObject":
            parent = int(words[1])
            if parent < 1 or parent >= items:
                fail("%s:%d: ParentObject %d is not an item before item %d" % (path, number, parent, items))
        elif words[0] in ("FirstFrame", "LastFrame", "FrameStep", "FramesPerSecond"):
            int(words[1])
    if not objects:
        fail("%s: no LoadObject" % path)
    return objects


def lwob_surfaces(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"FORM" or data[8:12] != b"LWOB":
        fail("%s: not an LWOB file" % path)
    if struct.unpack(">I", data[4:8])[0] != len(data) - 8:
        fail("%s: FORM length %d for %d bytes" % (path, struct.unpack(">I", data[4:8])[0], len(data)))
    at = 12
    while at + 8 <= len(data):
        chunk, length = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
        if chunk == b"SRFS":
            names = [n for n in data[at + 8:at + 8 + length].split(b"\0") if n]
            return len(names)
        at += 8 + length + (length & 1)
    fail("%s: no SRFS chunk" % path)


def assimp_faces(path):
    result = subprocess.run(["assimp", "info", path], capture_output=True, text=True)
    match = re.search(r"^Faces:\s+(\d+)", result.stdout, re.M)
    if result.returncode != 0 or not match:
        fail("assimp info could not read %s" % path)
    return int(match.group(1))


def vertices(obj_path):
    points = []
    with open(obj_path) as f:
        for line in f:
            if line.startswith("v "):
                points.append([float(x) for x in line.split()[1:4]])
    return points


def sizes(points):
    return sorted(max(p[k] for p in points) - min(p[k] for p in points) for k in range(3))


def export(vx, obj, out, cwd):
    return subprocess.run([vx, "-o=lw", "-od=" + out, obj], cwd=cwd, capture_output=True, text=True)


def main():
    if len(sys.argv) != 3:
        fail("usage: check_lw.py VX_PROGRAM FIXTURE_SCRIPT")
    vx = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([sys.executable, sys.argv[2], scratch], check=True)
        obj = os.path.join(scratch, "scene.obj")
        out = os.path.join(scratch, "out")
        os.mkdir(out)
        run = export(vx, obj, out, scratch)
        scene = os.path.join(out, "scene.lws")
        if run.returncode != 0 or not os.path.exists(scene):
            fail("vx -o=lw failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
        objects = read_lwsc(scene)
        if len(objects) != 3:
            fail("%d objects loaded, 3 expected" % len(objects))
        triangles = 0
        points = []
        for lwo in objects:
            converted = os.path.join(scratch, os.path.basename(lwo) + ".obj")
            result = subprocess.run(["osgconv", lwo, converted], capture_output=True, text=True)
            if result.returncode != 0 or not os.path.exists(converted):
                fail("osgconv cannot read %s:\n%s" % (lwo, result.stderr[-1000:]))
            with open(converted) as f:
                geometries = sum(1 for line in f if line.startswith("o "))
            surfaces = lwob_surfaces(lwo)
            if geometries != surfaces:
                fail("%s: osgconv reads %d geometries for %d surfaces" % (lwo, geometries, surfaces))
            triangles += assimp_faces(converted)
            points += vertices(converted)
        expected = assimp_faces(obj)
        if triangles != expected:
            fail("%d triangles in the objects, assimp reads %d from the OBJ" % (triangles, expected))
        got, wanted = sizes(points), sizes(vertices(obj))
        if any(abs(a - b) > 1e-4 for a, b in zip(got, wanted)):
            fail("box sizes %s, the OBJ's are %s" % (got, wanted))

        # vx reads the scene back through its LightWave importer.
        back = os.path.join(scratch, "back")
        os.mkdir(back)
        run = subprocess.run([vx, "-i", "lw", "-o", "wave", "-od=" + back, scene], cwd=scratch, capture_output=True,
                             text=True)
        reread = os.path.join(back, "scene.obj")
        if run.returncode != 0 or not os.path.exists(reread):
            fail("vx cannot read the scene back (%d):\n%s" % (run.returncode, run.stdout[-2000:]))
        if assimp_faces(reread) != expected:
            fail("read back through vx: %d triangles, %d expected" % (assimp_faces(reread), expected))

        # The third object (in scene order) cannot be put in place.
        again = os.path.join(scratch, "again")
        os.mkdir(again)
        os.mkdir(os.path.join(again, os.path.basename(objects[2])))
        run = export(vx, obj, again, scratch)
        left = sorted(n for n in os.listdir(again) if n != os.path.basename(objects[2]))
        if run.returncode == 0 or left:
            fail("a failed export returned %d and left %s" % (run.returncode, left))
        print("check_lw: %d objects, %d triangles, box %s; a failed export leaves nothing" %
              (len(objects), triangles, got))


if __name__ == "__main__":
    main()
