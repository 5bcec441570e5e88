#!/usr/bin/env python3
"""Automatic environment maps against POV-Ray, and extrusion in direct
delivery.

1. The mirror scene of tests/fixtures/render/make_envmap_scene.py with the
   sphere given an automatic cubical map (64) as well as the floor's
   automatic planar map (512), rendered by vx in zscanline at 640 x 480
   (both maps made before the frame), against `povray +WT1 -D -A` tracing
   the same two reflections (the sphere and the floor both
   `reflection 1`): wall time and peak memory (/usr/bin/time -v), in turn
   in the same session, the median of several runs and the two ratios.
2. vx alone exporting (Wavefront, through direct delivery) a triangle mesh
   of about 10^4, 10^5 and 10^6 triangles whose surface extrudes every
   triangle (back, three sides, front): time per triangle. The mesh is
   Lumscript text, so the times include the script reader.

  bench/envmap_vs_povray.py --vx build/test/translator/frontend/vx --runs 3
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
MAKE = os.path.join(ROOT, "tests", "fixtures", "render", "make_envmap_scene.py")


def measure(argv, cwd, cpus, env=None):
    prefix = ["taskset", "-c", cpus] if cpus else []
    r = subprocess.run(prefix + ["/usr/bin/time", "-v"] + argv, cwd=cwd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), r.stderr[-2000:]))
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    h, m, s = wall.groups()
    return (int(h or 0) * 3600 + int(m) * 60 + float(s)), int(rss.group(1)) / 1024.0


def mirror_scene(work):
    subprocess.run(["/usr/bin/python3", MAKE, work], check=True)
    with open(os.path.join(work, "mirror.scr")) as f:
        scr = f.read()
    # The sphere reflects as well, through its automatic cubical map.
    scr = scr.replace("surface red (colour = (1, 0, 0), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0, "
                      "luminous = 1));",
                      "surface red (colour = (1, 0, 0), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0, "
                      "luminous = 0.5), cubicalenvmap(enabled = on, automatic = on, reflectcoeff = 0.5));")
    scr = scr.replace("resolution = (320, 240)", "resolution = (640, 480), autocubenvmap(imageresolution = 64)")
    scr = scr.replace('makeplanarreflectmap (instance = slab1, filename = "maps/Mirror.TGA");\n', "")
    with open(os.path.join(work, "bench.scr"), "w") as f:
        f.write(scr)
    with open(os.path.join(work, "mirror.pov")) as f:
        pov = f.read()
    pov = pov.replace("finish { ambient 1 diffuse 0 }", "finish { ambient 0.5 diffuse 0 reflection 0.5 }", 1)
    with open(os.path.join(work, "bench.pov"), "w") as f:
        f.write(pov)


def extrude_scene(work, side):
    """A side x side grid of squares, two triangles each, extruded."""
    lines = ["surface ext (colour = (1, 0, 0), rendermodel(extrude(enabled = on, depth = 0.1, "
             "faceenables = (1, 1, 1))));",
             "define object plate {", "  surface = ext;"]
    n = side + 1
    points = ", ".join("(%d, %d, 0)" % (i % n, i // n) for i in range(n * n))
    indices = []
    for y in range(side):
        for x in range(side):
            a = y * n + x + 1
            indices.append("3, (%d, %d, %d), 3, (%d, %d, %d)" % (a, a + 1, a + n + 1, a, a + n + 1, a + n))
    lines.append("  indexedpolygons(numpolygons = %d, numindices = %d, numvertices = %d,\n  vertices = (%s),\n"
                 "  indices = (%s));" % (2 * side * side, 6 * side * side, n * n, points, ", ".join(indices)))
    lines += ["}", "add instance (plate1, plate);", "attach (childinstance = plate1);"]
    with open(os.path.join(work, "grid.scr"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 2 * side * side


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vx", default=os.path.join(ROOT, "build", "test", "translator", "frontend", "vx"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpus", default="")
    p.add_argument("--sides", default="71,224,708", help="grid sides (about 10^4, 10^5, 10^6 triangles)")
    a = p.parse_args()
    vx = os.path.abspath(a.vx)
    env = dict(os.environ)
    with tempfile.TemporaryDirectory() as work:
        env["LM_SEARCHPATH_DEFAULT"] = work
        mirror_scene(work)
        ours, theirs = [], []
        for _ in range(a.runs):
            ours.append(measure([vx, "-i=lm_scr", "-o=stl", "bench.scr"], work, a.cpus, env))
            theirs.append(measure(["povray", "+Ibench.pov", "+Obench.png", "+W640", "+H480", "-D", "-A", "+WT1"],
                                  work, a.cpus))
        vt, vm = statistics.median(t for t, _ in ours), statistics.median(m for _, m in ours)
        pt, pm = statistics.median(t for t, _ in theirs), statistics.median(m for _, m in theirs)
        print("%-36s %8s %8s %10s %10s %7s %7s" % ("scene", "vx s", "vx MB", "povray s", "povray MB", "faster",
                                                   "memory"))
        print("%-36s %8.3f %8.1f %10.3f %10.1f %6.1fx %7.2f" % (
            "mirror + cube map, 640x480", vt, vm, pt, pm, pt / vt, vm / pm), flush=True)
        print()
        print("%-36s %8s %8s %12s" % ("extrude, Wavefront export", "s", "MB", "us/triangle"))
        for side in (int(s) for s in a.sides.split(",")):
            triangles = extrude_scene(work, side)
            runs = [measure([vx, "-i=lm_scr", "-o=wave", "grid.scr"], work, a.cpus, env) for _ in range(a.runs)]
            t, m = statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)
            print("%-36s %8.3f %8.1f %12.3f" % ("%d triangles" % triangles, t, m, t / triangles * 1e6), flush=True)


if __name__ == "__main__":
    main()
