#!/usr/bin/python3
"""Writes the ray-tracing speed scene for vx and for POV-Ray: a square grid
of tessellated spheres (576 triangles each, one object instanced) on a
mirror floor under a directional light with traced shadows, 640 x 480,
anti-aliasing off (vx: no subdivision of a pixel; POV-Ray: -A).

Files: grid.scr (imports raytrace.bdf: render level ray trace, the
hierarchy switch ENAHIERBBOXES as asked), grid.pov.

Usage: make_raytrace_grid.py DIRECTORY TRIANGLES [hierarchy 0|1] [show 0|1]
(show 0 leaves the show statement out, to time the script alone).
"""
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NU, NV = 24, 12


def sphere():
    points, tris = [], []
    for j in range(NV + 1):
        for i in range(NU + 1):
            u, v = 2 * math.pi * i / NU, math.pi * j / NV
            points.append((math.sin(v) * math.cos(u), math.cos(v), math.sin(v) * math.sin(u)))
    for j in range(NV):
        for i in range(NU):
            a = j * (NU + 1) + i
            b, c = a + 1, a + NU + 1
            tris += [(a, b, c + 1), (a, c + 1, c)]
    return points, tris


def main(directory, triangles, hierarchy=0, show=1):
    points, tris = sphere()
    count = max(1, triangles // len(tris))
    side = math.ceil(math.sqrt(count))
    half = side * 1.5 + 2
    centres = [(3.0 * (k % side) - 1.5 * (side - 1), 0.0, 3.0 * (k // side) - 1.5 * (side - 1)) for k in range(count)]
    eye = (0.0, 1.2 * half, -1.6 * half)
    sun = (1.0, 3.0, -2.0)
    fmt = lambda v: "(%.6f, %.6f, %.6f)" % tuple(v)
    scr = "camera cam (lookfrom = %s, lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n" % fmt(eye)
    scr += "option (resolution = (640, 480));\nimport (bdf, filename = \"raytrace.bdf\", option);\n"
    scr += "surface ball (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.2, diffuse = 0.8, specular = 0));\n"
    scr += "surface mirror (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.2, diffuse = 0.3, specular = 0, " \
           "reflect = 0.5));\n"
    scr += "define object ball {\n  surface = ball;\n  indexedpolygons(numpolygons = %d, numindices = %d, " \
           "numvertices = %d,\n  vertices = (%s),\n  indices = (%s));\n}\n" % (
               len(tris), 3 * len(tris), len(points), ", ".join(fmt(p) for p in points),
               ", ".join("3, (%d, %d, %d)" % tuple(i + 1 for i in t) for t in tris))
    f = half
    scr += "define object ground {\n  surface = mirror;\n  polygon vertex %g -1 %g %g -1 %g %g -1 %g %g -1 %g end\n}\n" % (
        -f, f, f, f, f, -f, -f, -f)
    scr += "add instance (ground1, ground);\nattach (childinstance = ground1);\n"
    for k, c in enumerate(centres):
        scr += "add instance (s%d, ball);\nattach (childinstance = s%d);\ntranslate (instance = s%d, %s);\n" % (
            k, k, k, fmt(c))
    scr += "light sun (model = direction, shinefrom = %s, intensity = 0.8, shadowtype = raytrace);\n" % fmt(sun)
    scr += 'outputdriver w (file = (tiff, "grid.tif"));\n'
    scr += ("show;\n" if show else "") + "quit;\n"
    with open(os.path.join(directory, "grid.scr"), "w") as out:
        out.write(scr)
    pov = "global_settings { assumed_gamma 1.0 max_trace_level 8 }\n"
    pov += "camera { perspective location <%g, %g, %g> right <-1, 0, 0> up <0, 1, 0> direction <0, 0, 1> " % eye
    pov += "look_at <0, 0, 0> }\n"
    pov += "light_source { <%g, %g, %g> color rgb 0.8 parallel point_at <0, 0, 0> }\n" % sun
    pov += "#declare Ball = mesh2 { vertex_vectors { %d, %s } face_indices { %d, %s } }\n" % (
        len(points), ", ".join("<%.6f, %.6f, %.6f>" % p for p in points), len(tris),
        ", ".join("<%d, %d, %d>" % t for t in tris))
    for c in centres:
        pov += "object { Ball translate <%g, %g, %g> pigment { rgb 0.8 } finish { ambient 0.2 diffuse 0.8 } }\n" % c
    pov += ("polygon { 5, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g> pigment { rgb 0.8 } "
            "finish { ambient 0.2 diffuse 0.3 reflection 0.5 } }\n") % (-f, -f, f, -f, f, f, -f, f, -f, -f)
    with open(os.path.join(directory, "grid.pov"), "w") as out:
        out.write(pov)
    listing = os.path.join(directory, "raytrace.txt")
    with open(listing, "w") as out:
        out.write("block 1030\n short 2134 7\n block 23\n  short 2437 1\n  short 2438 1\n  short 2441 %d\n"
                  "  long 2451 0\n end\nend\nendmarker\n" % hierarchy)
    subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "fixtures", "bdf_tool.py"), "write", listing,
                    os.path.join(directory, "raytrace.bdf")], check=True)


if __name__ == "__main__":
    a = sys.argv[1:]
    if len(a) < 2:
        raise SystemExit(__doc__)
    main(a[0], int(a[1]), *(int(x) for x in a[2:4]))
