#!/usr/bin/env python3
"""The Z-scanline renderer against POV-Ray on the same scene
(tests/fixtures/render/make_render_scene.py: a textured sphere on a plane,
a directional and a spot light): wall time and peak memory
(/usr/bin/time -v) of `vx -i=lm_scr -o=stl sphere.scr` and of
`povray +WT1 -D -A`, run in turn in the same session (vx, povray, vx, ...),
the median of several runs and the two ratios. Then vx alone on spheres of
about 10^4, 10^5 and 10^6 triangles at 640 x 480: time per triangle.

  bench/render_vs_povray.py --vx build/release/translator/frontend/vx
  bench/render_vs_povray.py --runs 5 --cpus 6 --sizes 640x480,1920x1080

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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vx", default=os.path.join(ROOT, "build", "release", "translator", "frontend", "vx"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpus", default="")
    p.add_argument("--sizes", default="640x480,1920x1080")
    p.add_argument("--linearity", default="100,317,1000", help="sphere slices (about 10^4, 10^5, 10^6 triangles)")
    a = p.parse_args()
    vx = os.path.abspath(a.vx)
    env = dict(os.environ)
    print("%-28s %10s %10s %10s %10s %8s %8s" % ("scene", "vx s", "vx MB", "povray s", "povray MB", "faster", "memory"))
    with tempfile.TemporaryDirectory() as work:
        env["LM_SEARCHPATH_DEFAULT"] = work
        for size in a.sizes.split(","):
            w, h = (int(v) for v in size.split("x"))
            triangles = make_scene(work, w, h, 32)
            ours, theirs = [], []
            for _ in range(a.runs):
                ours.append(measure([vx, "-i=lm_scr", "-o=stl", "sphere.scr"], work, a.cpus, env))
                theirs.append(measure(["povray", "+Isphere.pov", "+Opov.png", "+W%d" % w, "+H%d" % h, "-D", "-A",
                                       "+WT1"], work, a.cpus))
            vt, vm = statistics.median(t for t, _ in ours), statistics.median(m for _, m in ours)
            pt, pm = statistics.median(t for t, _ in theirs), statistics.median(m for _, m in theirs)
            print("%-28s %10.3f %10.1f %10.3f %10.1f %7.1fx %7.2f" % (
                "%dx%d, %d triangles" % (w, h, triangles), vt, vm, pt, pm, pt / vt, vm / pm), flush=True)
        print()
        print("%-28s %10s %10s %14s" % ("vx at 640x480", "s", "MB", "us/triangle"))
        for slices in (int(s) for s in a.linearity.split(",")):
            triangles = make_scene(work, 640, 480, slices)
            runs = [measure([vx, "-i=lm_scr", "-o=stl", "sphere.scr"], work, a.cpus, env) for _ in range(a.runs)]
            t, m = statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)
            print("%-28s %10.3f %10.1f %14.3f" % ("%d triangles" % triangles, t, m, t / triangles * 1e6), flush=True)


if __name__ == "__main__":
    main()
