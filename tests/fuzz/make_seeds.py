#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses: small files that between
them use every statement and form their reader knows, so that the fuzzers
start from the deep paths instead of finding the keywords byte by byte.
Each goes to tests/fuzz/corpus/<harness>/seed-<what>.<ext>; inputs that
once found a fault live beside them (named after the fault) and are kept.

Usage: make_seeds.py [CORPUS_FOLDER]   (default: the corpus beside this script)"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
import make_sample_scene as sample  # noqa: E402  (the demo's STL scene)


# --- STL ----------------------------------------------------------------------

def binary_block(tris, header=b"vx fuzz seed", count=None, attribute=0):
    data = bytearray(header.ljust(80, b"\0"))
    data += struct.pack("<I", len(tris) if count is None else count)
    for t in tris:
        data += struct.pack("<3f", *sample.normal(t))
        for v in t:
            data += struct.pack("<3f", *v)
        data += struct.pack("<H", attribute)
    return bytes(data)


def stl_seeds():
    house, silo = sample.house(), sample.cylinder(segments=8)
    tri = [((0, 0, 0), (1, 0, 0), (0, 1, 0))]
    seeds = {
        "ascii-house.stl": sample.ascii_solid("house", house),
        "ascii-two-solids.stl": sample.ascii_solid("house", house[:4]) + sample.ascii_solid("silo", silo[:6]),
        "binary-silo.stl": binary_block(silo),
        # vx's own form for several objects: one block per solid.
        "binary-two-blocks.stl": binary_block(house[:3]) + binary_block(silo[:2], header=b"solid silo"),
        # A binary header that begins like text, and bytes after the last block.
        "binary-solid-header.stl": binary_block(tri, header=b"solid looks like text") + b"tail",
        "binary-not-numbers.stl": binary_block([((float("nan"), 0, 0), (float("inf"), 1, 0), (0, 1, 0))] + tri),
        "binary-count-too-large.stl": binary_block(tri, count=1000),
        # A header that begins like a UTF-16 mark, two stray bytes after the
        # block: still binary.
        "binary-mark-header.stl": binary_block(tri, header=b"\xff\xfe vx fuzz seed") + b"\r\n",
        # Text saved as UTF-16 without a mark: refused by name.
        "ascii-utf16-no-mark.stl": sample.ascii_solid("wide", house[:2]).encode("utf-16-le"),
        # Headers that look like UTF-16 before a count that is no text, cut
        # or with a tail: still binary.
        "binary-utf16-header-tail.stl": binary_block(tri, header="solid part".encode("utf-16-le")) + b"tail",
        "binary-numbers-header-cut.stl":
            binary_block(tri + tri, header=b"".join(bytes([i, 0]) for i in range(1, 41)))[:84 + 75],
        # A count of 2^31 or more is unsigned.
        "binary-count-2-31.stl": binary_block(tri + tri, count=0x80000000),
        "ascii-forms.stl": (
            "  SOLID Mixed Case Name\r\n"
            "\tFacet Normal 0 0 1\r\n\tOUTER LOOP\r\n"
            "\t\tVERTEX +1.5e0 -2E-1 3\r\n\t\tvertex 1e39 -1e-50 0\r\n\t\tvertex .5 5. -0\r\n"
            "\tENDLOOP\r\n\tENDFACET\r\n"
            "facet normal 0 0 1\nouter loop\n"
            "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\n"   # four corners
            "endloop\nendfacet\n"
            "facet normal 0 0 1\nouter loop\nvertex 0 0\nvertex nan 1 1\nvertex x y z\nendloop\nendfacet\n"
            "facet\nvertex 0 0 0\nvertex 0 0 0\nendfacet\n"               # two corners
            "end solid\r"
            "solid\nendsolid\n"),
        "ascii-no-endsolid.stl": "solid open\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n",
        "ascii-vertex-before-facet.stl": "solid s\nvertex 1 2 3\nfacet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                         "endsolid s\nsolid second\nfacet normal 1 0 0\nvertex 0 0 1\n"
                                         "vertex 0 1 1\nvertex 0 1 0\nendfacet\nendsolid\n",
    }
    return seeds


# --- Wavefront OBJ ---------------------------------------------------------------

CUBE = """# a cube with texture coordinates, normals, groups and materials
mtllib fuzz_materials.mtl missing.mtl,fuzz_materials.mtl
o cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1 1.0
v 1 0 1
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1 0
vt 0
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 1 0 0
g bottom all
usemtl red
s 1
f 1/1/1 4/4/1 3/3/1 2/2/1
g top default
usemtl textured
usemap wood
s 2
f 5/1/2 6/2/2 7/3/2 8/4/2
g sides front
usemtl dark
s off
f 1//3 2//3 6//3 5//3
f 2/2 3/3 7/3 6/2
usemap off
f 3 4 8 7
g
s 3
fo 4 1 5 8
"""

RELATIVE = """v 0 0 0
v 1 0 0
v 1 1 0
vt 0 0
vt 1 0
vt 1 1
vn 0 0 1
f -3/-3/-1 -2/-2/-1 -1/-1/-1
v 0 1 0
f -4 -2 -1
f 1/1 2/2 9/9
f 1//1 2//7 3//1
f 0 1 2
f 1 2 3 4 5 6 7 8 9 10
f 1
f 1 2
f
f 1/x/1 2/ 3//
"""

FREEFORM = """vp 0 0
vp 1 0
vp 1 1
vp 0 1 0.5
vp 0.5
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vn 0 0 1
vt 0 0
cstype bspline
deg 1
curv2 1 2 3 4 1
parm u 0 0 1 2 3 4 4
end
cstype rat bezier
deg 3
curv 0 1 1 2 3 4
parm u 0 1
end
cstype bmatrix
deg 1 1
step 1 1
bmat u 1 0 0 1
bmat v 1 0 0 1
bmat x 1
end
cstype cardinal
cstype taylor
cstype bspline
deg 1 1
surf 0 1 0 1 1/1/1 2/1/1 3/1/1 4/1/1
parm u 0 0 1 1
parm v 0 0 1 1
trim 0 1 1
hole 0 1 -1 0.2 0.8 1
trim 0 0 1 2 1 1 0 200000 1 0 1 9
sp 1 2
end
surf 0 1 0 1 1 2 3 4
param u 0 0 1 1
end
cstype unknown
curv2
"""

CONTINUED = """# comments, continuations, display statements and long lines
v 0 0 0 \\
  # the vertex goes on
v 1 0 0\\
1 0 0
v 0 1 0
v 0 0 1
f 1 2 \\
3
f 1 \\
  2 4 # comment ends the face
fo 1 3 4 !bang
g a \\
  b c
o one two
con 1 0.0 1.0 1
ctech cparm 1
stech cparm 1 1
mg 1 1
lod 1
shadow_obj shadow.obj
trace_obj trace.obj
bevel on
c_interp on
d_interp on
maplib maps.mpc
call other.obj
csh ls
l 1 2 3
p 1 2
vx 1 2 3
""" + "v " + " ".join(["1"] * 300) + "\n" + "g " + "x" * 600 + "\nf 1 2 3\n"

GROUPS = """v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 2 0 0
v 2 1 0
g left
usemtl red
s 1
f 1 2 3 4
g right
usemtl textured
s 1
f 2 5 6 3
g left
usemtl red
usemap map1
s 2
f 1 2 3
o object two
g left right
usemtl dark
usemap off
s 65536
f 2 5 6
s -7
f 5 6 3
usemtl
usemap
s
g
o
"""

CONCAVE = """# a concave polygon, a degenerate one, a polygon of many corners and
# repeated corners, for the exporters' triangulation and welding
v 0 0 0
v 4 0 0
v 4 4 0
v 2 1 0
v 0 4 0
v 1 1 0
v 1 1 0
v 1e30 0 0
v -1e30 0 0
v nan 0 0
vn 0 0 1
vn 0 0 0
vt 0.5 0.5
f 1/1/1 2/1/1 3/1/1 4/1/1 5/1/1
f 6 7 6
f 1 2 1 2
f 8 9 10
f 1//2 2//2 3//2
""" + "f " + " ".join(str(1 + (i % 5)) for i in range(64)) + "\n" + \
    "v " + "\nv ".join("%g %g 0" % (math.cos(i / 8.0), math.sin(i / 8.0)) for i in range(50)) + "\n" + \
    "f " + " ".join(str(-1 - i) for i in range(50)) + "\n"


# Every kind of statement continued over lines by a trailing backslash.
CONTINUED_STATEMENTS = """mtllib \\
 fuzz_materials.mtl
v 0 0 0 \\
\t
v 1 \\
 0 0
v 0 \\
  1\\
0
vt 0 0 \\
 0
vt 1 \\
 0
vn 0 \\
 0 1
usemtl \\
 textured
g joined \\
 group
s \\
 1
f 1/1/1 \\
 2/2/1 \\
 3/1/1
l 1 \\
 2
# a comment is not continued \\
v 9 9 9
f -1 -2 \\ -3
v 5 5 5 \\"""


def obj_seeds():
    return {
        "statements-continued.obj": CONTINUED_STATEMENTS,
        "cube.obj": CUBE,
        "relative-and-bad-indices.obj": RELATIVE,
        "freeform.obj": FREEFORM,
        "continuations.obj": CONTINUED,
        "groups-and-smoothing.obj": GROUPS,
        "concave-and-degenerate.obj": CONCAVE,
        "crlf.obj": CUBE.replace("\n", "\r\n"),
        "cr.obj": GROUPS.replace("\n", "\r"),
        "tabs.obj": GROUPS.replace(" ", "\t"),
        # UTF-16 without a mark whose first line is one character.
        "utf16-short-first-line.obj": ("#\n" + CUBE).encode("utf-16-le"),
        "utf16-blank-first-line.obj": ("\n" + CUBE).encode("utf-16-be"),
    }


# --- Wavefront MTL ---------------------------------------------------------------

FULL_MTL = """# every statement of a material library
newmtl shiny
Ka 0.1 0.2 0.3
Kd 0.8 0.6 0.4
Ks 1 1 1
Ns 200
illum 2
d 0.75
d -halo 0.5
Tr 0.25
Tf 1 1 1
Ni 1.5
sharpness 60
map_Ka -mm 0.1 0.9 ambient.tga
map_Kd -s 2 2 1 -o 0.25 0.5 0 -clamp on -blendu off diffuse texture.jpg
map_Ks -mm 0.5 specular.tif
map_Ns shininess.bmp
map_d -imfchan m alpha.tga
map_bump -bm 2.5 bump map.tif
map_decal decal.png
map_refl -type sphere sky.jpg
bump -bm 0.5 other.tif
disp disp.tga
decal decal.tga
refl -type cube_top top.jpg

newmtl flat
Ka spectral ka.rfl 1.0
Kd xyz 0.5 0.5 0.5
Ks 0 0 0
illum 1

newmtl unlit
illum 0
Kd 2 4 8
Ka 0.0001 0.0002 0.0001

newmtl shiny
Kd 0 0 0
"""

EDGE_MTL = ("\tNEWMTL  Upper\r\n\tKD 1e40 -1e40 nan\r\n\tNS 99999999999999999999\r\n"
            "\tILLUM -3\r\n\tD 1e-50\r\n"
            "newmtl\nnewmtl \nKd 1 1\nnewmtl second name ignored\n"
            "map_Kd\nmap_Kd -s\nmap_Kd -o 1 2\nmap_Kd -mm 1\nmap_Kd -type\nmap_Kd -bm -1 -s .5 -.5 1 file.tga # note\n"
            "map_bump -bm 3\nmap_refl sphere\nmap_Ka 12.tga\nmap_Ks  spaced name .tga  \n"
            "map_d ../up/one.tga\nmap_Ns /absolute/path.tga\nmap_decal C:\\\\dos\\\\path.tga\n"
            "Ns 1.5\nillum x\nd\nd -halo\nKa\n")


# Every option of a map statement with its values, and options cut short.
MAP_OPTIONS_MTL = "".join("newmtl o%d\nKd 1 1 1\nmap_Kd %s file%d.tga\n" % (i, o, i) for i, o in enumerate([
    "-blendu on", "-blendv off", "-cc on", "-clamp off", "-bm 0.5", "-boost 1.5", "-imfchan l", "-mm 0.1 0.9",
    "-o 0.5", "-o 0.5 0.25", "-o 0.5 0.25 1", "-s 2", "-s 2 2 1", "-t 0.1 0.2 0.3", "-texres 512",
    "-type cube_top", "-CC ON -Clamp Off", "-mm 2.tga", "-s 1 2.tga", "-blendu maybe", "-imfchan", "-unknown",
    "-s 2 2 1 -o 0.5 0 0 -clamp on -blendu off -bm 0.2 -mm 0 1 -t 1 -texres 64 -imfchan r -boost 3",
])) + "newmtl cut\nmap_bump -bm\nmap_Ks -o 1 -s\nmap_d -clamp\n"


def mtl_seeds():
    bench = "".join("newmtl mat%d\nKa 0.1 0.1 0.1\nKd %.2f 0.5 %.2f\nKs 0.3 0.3 0.3\nNs 40\n\n"
                    % (i, i / 4.0, 1 - i / 4.0) for i in range(4))
    return {
        "full.mtl": FULL_MTL,
        "benchmark.mtl": bench,
        "edges.mtl": EDGE_MTL,
        "map-options.mtl": MAP_OPTIONS_MTL,
        "crlf.mtl": FULL_MTL.replace("\n", "\r\n"),
        "tabs.mtl": FULL_MTL.replace(" ", "\t"),
        "utf16-short-first-line.mtl": ("#\n" + EDGE_MTL).encode("utf-16-be"),
    }


def export_seeds():
    seeds = {k: v for k, v in obj_seeds().items()
             if k in ("cube.obj", "groups-and-smoothing.obj", "concave-and-degenerate.obj", "relative-and-bad-indices.obj")}
    return seeds


def cmap_seeds():
    """Colour maps: every line the reader knows, both interpolations, both
    entry scales, and the errors it reports (a second length, a value out of
    range, a short line, too many entries)."""
    return {
        "linear.cmp": "# grey ramp\n\ncmaplength 2\nentry 0 0 0\nentry 255 255 255\n",
        "cardinal.cmp": "interpolation cardinal\ncmaplength 4\nnormentry 0 0 0 0\nnormentry 0.25 0.5 0.75 1\n"
                        "normentry 1 1 1\nentry 10 20 30 40\n",
        "errors.cmp": "cmaplength 3\nentry 1 2\nnormentry 2 0 0\ncmaplength 9\ninterpolation spline\n"
                      "entry 0 0 0\nentry 1 1 1\nentry 2 2 2\nentry 3 3 3\n",
        "long-line.cmp": "cmaplength 2\nentry " + "0" * 200 + " 0 0\nentry 0 0 0\nentry 0 0 0\n",
    }


def targa(width, height, pixel, grey=False):
    """An uncompressed Targa file, top row first."""
    head = bytes([0, 0, 3 if grey else 2, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack(
        "<HHBB", width, height, 8 if grey else 24, 0x20)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            body += bytes([r]) if grey else bytes([b, g, r])
    return head + bytes(body)


def postage_stamp_seeds():
    """Images for postage stamps: the first byte picks the type (0 targa,
    4 raster); small, tall, grey and 256-wide pictures and a raster file."""
    return {
        "small.tga": b"\x00" + targa(10, 5, lambda x, y: (255 * (x < 5), 40 * y, 200)),
        "tall.tga": b"\x00" + targa(70, 100, lambda x, y: (x * 3 & 255, y * 2 & 255, (x ^ y) & 255)),
        "grey.tga": b"\x00" + targa(64, 64, lambda x, y: ((x + y) * 2 & 255,) * 3, grey=True),
        "wide.tga": b"\x00" + targa(256, 3, lambda x, y: (x, 255 - x, y * 100)),
        "square.raw": b"\x04" + bytes((i * 7) & 255 for i in range(3 * 32 * 32)),
    }


# --- NURBS kit ------------------------------------------------------------------

def nurbs_seeds():
    """A parameter-space circle-like cubic (126) and a bicubic hill (128), as
    fuzz_nurbs.cpp reads them: counts as bytes + 2, values as doubles."""
    def reals(*values):
        return struct.pack("<%dd" % len(values), *values)

    def curve(k, m, uv, knots, weights, points, rng):
        data = bytes([k + 2, m + 2, 1 if uv else 0]) + reals(*knots) + reals(*weights)
        for p in points:
            data += reals(*(p[:2] if uv else p))
        return data + reals(*rng)

    ring = [(0.5 + 0.25 * math.cos(a), 0.5 + 0.25 * math.sin(a), 0) for a in
            [i * 2 * math.pi / 6 for i in range(6)]] + [(0.75, 0.5, 0)]
    hole = curve(6, 3, True, [0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1], [1] * 7, ring, [0, 1])
    hill = bytes([5, 5, 5, 5]) + reals(0, 0, 0, 0, 1, 1, 1, 1) + reals(0, 0, 0, 0, 1, 1, 1, 1)
    for i in range(4):
        for j in range(4):
            hill += reals(1 + 0.1 * ((i + j) % 2), i / 3, j / 3, 0.5 if i in (1, 2) and j in (1, 2) else 0)
    hill += reals(0, 1, 0, 1) + bytes([40])
    line = curve(1, 1, False, [0, 0, 1, 1], [1, 1], [(0, 0, 0), (1, 2, 3)], [0, 1])
    return {"hole-in-hill.bin": hole + hill, "line-flat.bin": line + hill[:4] + hill[4:-60],
            "huge-count.bin": bytes([255, 5, 0]) + hill}


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    for harness, seeds in (("stl", stl_seeds()), ("wavefront", obj_seeds()), ("wavefront_mtl", mtl_seeds()),
                           ("export", export_seeds()), ("cmap", cmap_seeds()),
                           ("postage_stamp", postage_stamp_seeds()), ("nurbs", nurbs_seeds())):
        folder = os.path.join(corpus, harness)
        os.makedirs(folder, exist_ok=True)
        for name, content in seeds.items():
            data = content if isinstance(content, bytes) else content.encode("latin-1")
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
