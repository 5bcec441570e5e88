#!/usr/bin/env python3
"""The scanline and z-buffer renderers against POV-Ray on the same scene
(tests/fixtures/render/make_render_scene.py: a textured sphere on a plane,
a directional and a spot light): wall time and peak memory
(/usr/bin/time -v) of `vx -i=lm_scr -o=stl sphere.scr` and of
`povray +WT1 -D -A`, run in turn in the same session (vx, povray, vx, ...),
the median of several runs and the two ratios, per render mode (--modes:
zscanline, zbuffer, painters). Then vx alone on spheres of about 10^4,
10^5 and 10^6 triangles at 640 x 480: time per triangle. Last, a spot
light's shadow map of 2048 x 2048 (--map): the frame with the map made and
written, with the map read from its file, and without shadows; the
differences per written tile of the map (16 x 32 texels each).

  bench/render_vs_povray.py --vx build/release/translator/frontend/vx
  bench/render_vs_povray.py --runs 5 --cpus 6 --sizes 640x480,1920x1080
  bench/render_vs_povray.py --modes zbuffer,painters --map 2048

The scene file is Lumscript text, so the large spheres time the script
reader as well as the renderer.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MAKE = os.path.join(ROOT, "tests", "fixtures", "render", "make_render_scene.py")


def measure(argv, cwd, cpus, env=None):
    prefix = ["taskset", "-c", cpus] if cpus else []
    r = subprocess.run(prefix + ["/usr/bin/time", "-v"] + argv, cwd=cwd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), r.stderr[-2000:]))
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    h, m, s = wall.groups()
    return (int(h or 0) * 3600 + int(m) * 60 + float(s)), int(rss.group(1)) / 1024.0


def make_scene(work, width, height, slices):
    subprocess.run(["/usr/bin/python3", MAKE, work, str(width), str(height), str(slices)], check=True)
    stacks = max(2, slices // 2)
    return slices * (2 * stacks - 2) + 2 + 12


def set_mode(work, mode, extra=""):
    path = os.path.join(work, "sphere.scr")
    with open(path) as f:
        text = f.read()
    text = re.sub(r"renderlevel = \w+", "renderlevel = " + mode, text)
    if extra:
        text = text.replace("outputdriver", extra + "outputdriver", 1)
    with open(os.path.join(work, "mode.scr"), "w") as f:
        f.write(text)


def shadow_map_rows(vx, work, runs, cpus, env, size):
    make_scene(work, 640, 480, 32)
    spot = ("shadowtype = shadowmap, shadowmap default (enabled = on, shadowmapsize = %d, useglobalvalues = off, "
            "shadowmapfilename = \"lamp.map\"));\n" % size)
    with open(os.path.join(work, "sphere.scr")) as f:
        base = f.read()
    lamp = base.index("light lamp")
    end = base.index("shadowtype = off);", lamp)
    shadowed = base[:end] + spot + base[end + len("shadowtype = off);\n"):]
    rows = []
    for label, text in (("made and written", shadowed.replace("option (renderlevel",
                                                             "option (confirm (shadowmaps = off));\noption (renderlevel")),
                        ("read from its file", shadowed.replace("option (renderlevel",
                                                                "option (confirm (shadowmaps = on));\noption (renderlevel")),
                        ("no shadows", base)):
        with open(os.path.join(work, "map.scr"), "w") as f:
            f.write(text.replace("renderlevel = zscanline", "renderlevel = zbuffer"))
        runs_of = [measure([vx, "-i=lm_scr", "-o=stl", "map.scr"], work, cpus, env) for _ in range(runs)]
        rows.append((label, statistics.median(r[0] for r in runs_of), statistics.median(r[1] for r in runs_of)))
    tiles = max(1, (os.path.getsize(os.path.join(work, "lamp.map")) - 12 - 176) // (4 * 513 + 1))
    print()
    print("%-28s %10s %10s %14s" % ("zbuffer, map %d" % size, "s", "MB", "us/tile"))
    none = rows[2][1]
    for label, t, m in rows:
        extra = "" if label == "no shadows" else "%14.1f" % ((t - none) / tiles * 1e6)
        print("%-28s %10.3f %10.1f %s" % (label, t, m, extra), flush=True)
    print("(about %d written tiles)" % tiles)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vx", default=os.path.join(ROOT, "build", "release", "translator", "frontend", "vx"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpus", default="")
    p.add_argument("--sizes", default="640x480,1920x1080")
    p.add_argument("--linearity", default="100,317,1000", help="sphere slices (about 10^4, 10^5, 10^6 triangles)")
    p.add_argument("--modes", default="zscanline", help="our render modes: zscanline, zbuffer, painters")
    p.add_argument("--map", type=int, default=0, help="shadow-map size for the map rows (0: none)")
    a = p.parse_args()
    vx = os.path.abspath(a.vx)
    env = dict(os.environ)
    print("%-28s %10s %10s %10s %10s %8s %8s" % ("scene", "vx s", "vx MB", "povray s", "povray MB", "faster", "memory"))
    with tempfile.TemporaryDirectory() as work:
        env["LM_SEARCHPATH_DEFAULT"] = work
        for mode, size in ((m, s) for m in a.modes.split(",") for s in a.sizes.split(",")):
            w, h = (int(v) for v in size.split("x"))
            triangles = make_scene(work, w, h, 32)
            set_mode(work, mode)
            ours, theirs = [], []
            for _ in range(a.runs):
                ours.append(measure([vx, "-i=lm_scr", "-o=stl", "mode.scr"], work, a.cpus, env))
                theirs.append(measure(["povray", "+Isphere.pov", "+Opov.png", "+W%d" % w, "+H%d" % h, "-D", "-A",
                                       "+WT1"], work, a.cpus))
            vt, vm = statistics.median(t for t, _ in ours), statistics.median(m for _, m in ours)
            pt, pm = statistics.median(t for t, _ in theirs), statistics.median(m for _, m in theirs)
            print("%-28s %10.3f %10.1f %10.3f %10.1f %7.1fx %7.2f" % (
                "%s %dx%d, %d tri." % (mode, w, h, triangles), vt, vm, pt, pm, pt / vt, vm / pm), flush=True)
        print()
        for mode in a.modes.split(","):
            print("%-28s %10s %10s %14s" % ("vx %s at 640x480" % mode, "s", "MB", "us/triangle"))
            for slices in (int(s) for s in a.linearity.split(",") if s):
                triangles = make_scene(work, 640, 480, slices)
                set_mode(work, mode)
                runs = [measure([vx, "-i=lm_scr", "-o=stl", "mode.scr"], work, a.cpus, env) for _ in range(a.runs)]
                t, m = statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)
                print("%-28s %10.3f %10.1f %14.3f" % ("%d triangles" % triangles, t, m, t / triangles * 1e6),
                      flush=True)
        if a.map:
            shadow_map_rows(vx, work, a.runs, a.cpus, env, a.map)


if __name__ == "__main__":
    main()
