#!/usr/bin/env python3
"""Writes the seed corpus of the binary scene file harness (fuzz_bdf) with
tests/fixtures/bdf_tool.py: scenes of objects, instances and a record of
every payload type (the packets of tests/support/bdf_test_codecs.h), lights
with shadow maps and cameras with their sub-records, surfaces with every
optional block and a texture layer, instances in their own layout (light
overrides, texture projection, local axes, automatic maps), image-map and
procedural textures with snapshots, the global options with every
sub-block, user data of every type, in
both byte orders and behind a prefix, blocks the reader skips, and damaged
files (cut, bad lengths and counts, deep nesting, loops).

Usage: make_bdf_seeds.py [OUTPUT_DIRECTORY]   (default: corpus/bdf here)"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
import bdf_tool  # noqa: E402

SCENE = """
block 1000
  string 9 "box"
end 1001
block 1052
  string 9 "wheel"
  string 10 "box"
  string 11 "car"
end 1053
block 1052
  string 9 "car"
  string 12 "frame"
end 1053
block 1000
  string 9 "frame"
end 1001
"""

OPTIONS = """
block 1030
  short 20 1 -2 3
  long 21 -70000 305419896
  float 22 1.5 -0.25
  double 23 3.141592653589793 -1e+30
  quat 24 0.1 0.2 0.3 0.9
  color 25 0.25 0.5 0.75 1.0
  vertex 26 1 2 3 4 5 6.5
  vertexd 26 1 2 3 4 5 6.5
  matrix 27 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
  matrixd 27 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
  bbox -1 -2 -3 4 5 6
  raw 28 01ff00
  pshort 40 1 1 1 2 3 3 4 5 6 7 7 7 7 7 7 7 7
  pvertex 41 0 0 0 1 1 1 2 2 2 2 2 2 3 4 5
  short 13 1
  short 2161 3
  short 2162 5
end 1031
"""

LIGHTS_CAMERAS = """
block 1022
  string 9 "spot"
  short 2077 3
  short 13 1
  color 2078 1 0.5 0.25 1
  float 2079 2
  vertex 2080 1 2 3
  vertex 2081 0 0 0
  short 2082 2
  double 2085 30
  double 2087 5
  short 2445 1
  short 2091 1
  matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1
  string 17 "car"
  block 1024
    string 2092 "m"
    string 15 "m.map"
    string 16 "view"
    short 13 1
    short 2353 256
    short 2356 2
    float 2096 0.5
    float 2097 0.2
  end 1025
end 1023
block 1022
  string 9 "defaultambient"
  short 2077 0
  float 2079 0.3
end 1023
block 1026
  short 2343 0
  string 16 "view"
  short 2100 1
  string 17 "car"
  short 2106 4
  vertex 2107 0 0 10
  vertex 2108 0 0 0
  vertex 2109 0 1 0
  float 2111 4
  float 2112 3
  float 2118 0.1 0.2 0.6 0.9
  float 2119 0.5 -0.5 1 0 20 8 0 0
  block 1028
    short 13 1
    vertex 2120 0 0 0
    vertex 2121 1 0 0
    vertex 2122 0 0 1
    string 17 "wheel"
  end 1029
  short 25 0
end 1027
block 1026
  string 16 "default"
  vertex 2107 5 5 5
end 1027
"""

SURFACES = """
block 1004
  string 7 "shiny"
  short 2021 64 0 0 0 0
  short 2373 0
  color 2022 1 0.5 0.25 1
  float 2025 0.1 0.2 0.3 0.4 1.5 0.6 0
  short 2326 1
  float 2327 32 0 0.25 8 0.5
  block 1006
    short 13 1
    float 2028 0.75
    color 2033 0.5 0.5 1 1
    matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1
  end 1007
  block 1082
    short 13 1
    short 2346 1
    short 2347 6
    string 2336 "top.jpg"
  end 1083
  block 1008
    short 13 1
    string 8 "default"
  end 1009
  block 1010
    short 13 1
    short 2348 0
    short 2349 2
    string 8 "mirror.tif"
  end 1011
  block 1020
    short 2048 1
    float 2049 0.02
    short 2051 1
    vertex 2061 1 2 3
  end 1021
  short 2030 2
  block 1012
    short 13 271
  end 1013
  short 25 1
  block 1018
    string 11 "layer 1"
    short 13 1
    string 8 "default"
    float 12 0.5 0.25 0.125 0
    short 2040 0 0 0 0 0 0 0 0 0 1024 0 0 0 0
    float 2414 0 0 0 0.5 0 0 0
    short 2412 0 1 2 0
    short 2413 1 1 1 1 1 1 1 1 1 0 1 1 1
    short 2042 0
    matrix 2074 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1
    short 2076 2
    color 2044 1 0.5 0 0
  end 1019
end 1005
"""

ANIMATION = """
block 1110
  string 2462 "shared"
  short 2512 2 0 1
  long 2473 0
  vertex 2474 1.5 0 0
  short 2513 1
  short 2511 0 3 3 1184
  float 2510 0.5 -0.25
  long 2473 4800
  quat 2475 0 0.6 0 0.8
  vertex 2477 0 1 0
  double 2478 1.287
  short 2513 0
  quat 2481 0.25 0 0 0
  short 2511 3 2 4 2
end 1111
block 1110
  string 2462 "noisy"
  short 2512 4 0 0
  short 2466 1
  long 2468 77
  float 2472 3
end 1111
block 1026
  string 16 "default"
  block 1114
    short 19 5
    string 18 "default"
    string 2498 "Transform"
    short 2499 14
    long 2509 0
    short 25 1
  end 1115
  block 1114
    short 19 6
    string 18 "Transform"
    string 2498 "X"
    short 2499 4
    string 2462 "shared"
  end 1115
  block 1114
    string 2498 "Roll"
    short 2499 20
    string 2462 "noisy"
  end 1115
end 1027
"""

SKIPPED = """
block 4000
  block 4002
    string 9 "deep"
  end 4003
  short 1 0
end 4001
hex 4100 0102
block 1022
  string 9 "a light"
end 1023
"""


def mesh_packet(op, points, entries=None, form=1):
    """A hex line of a mesh attribute packet (little-endian): packed
    vertices, then unless shared the index form and the entries."""
    payload = struct.pack("<ih", len(points), 4)
    for plane in range(3):
        payload += bdf_tool.pack_runs("<", "f", [bdf_tool.f32(p[plane]) for p in points])
    if entries is not None:
        payload += struct.pack("<h", form) + struct.pack("<" + ("h" if form else "i") * len(entries), *entries)
    return "hex %d %s\n" % (op, payload.hex())


SQUARE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]

# Objects of the object codec: a sphere, a surface change, a mesh with its
# own matrix and a cached mesh, two polygons merged at the end, and a mesh
# whose index is out of range (the object is dropped).
OBJECTS = ("""
block 1000
  string 6 "ball"
  matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
  string 7 "default"
  short 20 1
  header 5 0
  block 1060
    short 2237 3
    float 2231 1
    short 2151 4
    short 2152 4
  end 1061
  string 7 "default"
  block 1002
    long 2000 2 4 6 1 0 0 0 0 0 0
""" + mesh_packet(2001, SQUARE, [1, 2, 3, 1, 3, 4]) + mesh_packet(2002, [(0, 0, 1)], [1] * 6) + """
    pshort 2008 3 3
  end 1003
  matrix 3 2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 1
  block 1108
    long 2000 1 4 4 0 0 0 0 0 0 0
""" + mesh_packet(2001, SQUARE, [1, 2, 3, 4]) + """
    pshort 2008 4
  end 1109
end 1001
block 1000
  string 6 "pair"
  header 5 0
  block 1062
    vertex 2239 0 0 0
    vertex 2239 1 0 0
    vertex 2239 0 1 0
  end 1063
  block 1062
    vertex 2239 0 0 1
    vertex 2239 1 0 1
    vertex 2239 0 1 1
  end 1063
end 1001
block 1000
  string 6 "broken"
  header 5 0
  block 1002
    long 2000 1 4 4 0 0 0 0 0 0 0
""" + mesh_packet(2001, SQUARE, [1, 2, 3, 9]) + """
    pshort 2008 4
  end 1003
end 1001
""")

INSTANCES = """
block 1000
  string 6 "box"
  bbox 0 0 0 1 1 1
  matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
  block 1096
    short 2374 1
    short 2376 1
    short 2377 1
    matrix 2378 1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.5 0.5 1
    float 2381 0.9
  end 1097
  short 20 1
  header 5 0
end 1001
block 1052
  string 17 "kid"
  string 6 "box"
  string 18 "mom"
  short 19 1
  matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 4 0 0 1
  string 7 "default"
  short 2345 1 2 4 8
  short 2029 1
  short 20 1
  block 1014
    string 9 "defaultambient"
    short 12 1 0 1
  end 1015
  block 1016
    short 13 1
    short 2035 2
    short 2036 1
    vertex 2037 0 0 0
    vertex 2038 1 0 0
    vertex 2039 0 1 0
    float 2072 1
  end 1017
  block 1096
    short 2374 0
    float 2381 2
  end 1097
  block 1100
    block 1104
      string 17 "mom"
      string 17 "nobody"
    end 1105
    short 2407 0
    short 13 1
    short 2161 2
    short 2162 2
    short 2399 3
    short 2400 256
    short 2402 2
    short 2406 0
  end 1101
  block 1102
    short 2408 0
    vertex 2409 0 1 0
    short 2402 3
  end 1103
  short 25 1
  block 1114
    short 2499 1
  end 1115
end 1053
block 1052
  string 17 "mom"
  string 6 ""
  string 18 "world"
  short 19 1
end 1053
block 1052
  string 17 "world"
  string 6 ""
end 1053
"""

TEXTURES = """
block 1050
  string 8 "brick"
  short 13 1
  short 25 0
  short 2188 0
  string 15 "brick.tif"
  short 2189 0
  short 2190 2
  short 2191 2
  short 2192 1
  short 2193 8
  float 2194 0 0 1 1
  short 2195 1
  short 2196 0
  float 2416 0.5
  short 2382 10
  color 2383 0 1 0 1
  short 2384 1 2 3
  short 2385 0
  block 1092
    short 2357 2
    short 2358 2
    short 2365 64
    short 2366 64
    short 2359 8
    long 2360 0 6 4
    short 2364 0
    raw 2362 010203040506
    raw 2363 00010203
  end 1093
end 1051
block 1050
  string 8 "default"
  short 2188 1
  block 1090
    long 2360 2 0 0
    raw 2361 0a0b
  end 1091
  string 2197 "marble"
  color 2350 1 0 0 1
  color 2351 0 1 0 1
  color 2352 0 0 1 1
  short 2199 4
  float 2200 0.5
  float 2201 2
  float 2202 1 2 3 4 5 6
  float 2203 0.25
  matrix 2204 1 0 0 0 0 1 0 0 0 0 1 0 0 0 3 1
  matrix 2205 1 0 0 0 0 1 0 0 0 0 1 0 0 0 -3 1
  short 2206 1
  color 2198 0 0 0 0
end 1051
"""

GLOBAL_OPTIONS = """
block 1030
  short 2123 1
  short 2130 2
  short 2131 1
  short 2134 7
  short 2191 3
  short 2136 2
  short 2142 640
  short 2143 480
  short 2151 12
  short 2155 8
  short 2446 1
  float 2447 0.01
  long 2187 1 2 3
  block 1116
    long 2502 0
    long 2503 9600
    long 2504 9600
    long 2508 24
    short 2514 1
  end 1117
  block 1032
    short 13 1
    short 2161 2
    short 2162 2
  end 1033
  block 1040
    short 13 1
    float 2182 2
  end 1041
  block 1094
    short 2371 1
    short 2398 2
    short 2399 1
    short 2402 1
  end 1095
  block 1098
    short 2400 128
  end 1099
  block 1034
    short 13 1
    color 2163 0.1 0.2 0.3 1
    short 2164 4
    color 2390 1 0 0 1
    color 2393 0 0 1 1
    short 2394 1
    float 2396 0.3
    short 2164 3
    short 2325 4
    color 2321 1 1 1 1
    float 2323 4
    string 7 "nosuch"
    string 10 ""
  end 1035
  block 1036
    short 13 1
    short 2168 2
    float 2169 3
  end 1037
  block 1038
    short 13 1
    short 2177 2
    float 2179 500
  end 1039
  block 23
    float 2434 0.2
    short 2437 1
    long 2444 5
  end 24
  block 1042
    short 13 1
    short 2355 0
  end 1043
  block 1088
    short 2353 1024
    short 2356 1
    float 2093 0.5
    short 2094 8
    short 2417 1
    float 2419 0.2
  end 1089
  block 1044
    short 13 1
    float 2183 0.5
    color 2184 1 0 0 1
  end 1045
  block 1046
    short 13 0
  end 1047
  block 1048
    short 13 271
    string 10 ""
    short 14 0
  end 1049
end 1031
"""

USER_DATA = """
block 1084
  block 1086
    string 2339 "chars"
    long 2340 3
    short 2341 1
    raw 2342 616263
  end 1087
  block 1086
    string 2339 "shorts"
    long 2340 2
    short 2341 2
    short 2342 -1 7
  end 1087
  block 1086
    string 2339 "ints"
    long 2340 1
    short 2341 3
    long 2342 123456
  end 1087
  block 1086
    string 2339 "floats"
    long 2340 1
    short 2341 4
    float 2342 1.5
  end 1087
  block 1086
    string 2339 "colours"
    long 2340 1
    short 2341 5
    float 2342 1 0.5 0
  end 1087
  block 1086
    string 2339 "vectors"
    long 2340 1
    short 2341 6
    float 2342 1 2 3
  end 1087
  block 1086
    string 2339 "matrices"
    long 2340 1
    short 2341 7
    matrix 27 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
    float 2342 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
  end 1087
end 1085
"""


def seeds():
    yield "scene-little.bdf", SCENE + "endmarker\n", ["--order", "little"], None
    yield "scene-big.bdf", SCENE + "endmarker\n", ["--order", "big"], None
    yield "scene-prefix.bdf", SCENE + "endmarker\n", ["--order", "big", "--prefix"], None
    yield "options-little.bdf", OPTIONS + "endmarker\n", ["--order", "little"], None
    yield "options-big.bdf", OPTIONS + "endmarker\n", ["--order", "big", "--prefix"], None
    yield "all.bdf", SCENE + OPTIONS + SKIPPED + "endmarker\n", ["--order", "little"], None
    yield "skipped.bdf", SKIPPED + "endmarker\n", ["--order", "big"], None
    yield "lights-cameras.bdf", SCENE + LIGHTS_CAMERAS + "endmarker\n", ["--order", "big"], None
    yield "lights-cameras-twice.bdf", SCENE + LIGHTS_CAMERAS + LIGHTS_CAMERAS + "endmarker\n", [], None
    yield "animation.bdf", ANIMATION + "endmarker\n", ["--order", "big"], None
    yield "animation-orphans.bdf", ('block 1110\nvertex 2474 1 2 3\nstring 2462 "c"\nfloat 2510 1\nend\n'
                                    'block 1026\nstring 16 "default"\nblock 1114\nshort 2499 99\nend\nend\n'
                                    'endmarker\n'), [], None
    yield "objects-meshes.bdf", OBJECTS + "endmarker\n", ["--order", "little"], None
    yield "empty.bdf", "endmarker\n", [], None
    yield "twice-named.bdf", SCENE + SCENE + "endmarker\n", [], None
    yield "mutual-parents.bdf", ('block 1052\nstring 9 "a"\nstring 11 "b"\nend\n'
                                 'block 1052\nstring 9 "b"\nstring 11 "a"\nend\nendmarker\n'), [], None
    yield "bad-length.bdf", "block 1000\nheader 9 -7\nend\nendmarker\n", [], None
    yield "huge-length.bdf", "header 4100 2147483647\nbytes 0102\nendmarker\n", [], None
    yield "raw-count.bdf", "block 1030\nhex 28 ff000000 0102\nend\nendmarker\n", ["--order", "little"], None
    yield "packed-count.bdf", "block 1030\nhex 40 ffffff7f 80 0100\nend\nendmarker\n", ["--order", "little"], None
    yield "nested.bdf", "block 4000\n" * 300 + "end 4001\n" * 300 + "endmarker\n", [], None
    yield "bad-magic.bdf", "endmarker\n", ["--magic", "4321", "--prefix"], None
    yield "surfaces-little.bdf", SURFACES + SURFACES + "endmarker\n", ["--order", "little"], None
    yield "surfaces-big.bdf", SURFACES + "endmarker\n", ["--order", "big"], None
    yield "surfaces-cut.bdf", SURFACES + "endmarker\n", ["--order", "big"], 300
    yield "cut.bdf", SCENE + OPTIONS + "endmarker\n", ["--order", "big"], 400
    yield "instances-little.bdf", LIGHTS_CAMERAS + INSTANCES + "endmarker\n", ["--order", "little"], None
    yield "instances-old.bdf", INSTANCES + "endmarker\n", ["--order", "big", "--version", "1.6"], None
    yield "instances-cut.bdf", INSTANCES + "endmarker\n", ["--order", "little"], 700
    yield "textures-big.bdf", TEXTURES + "endmarker\n", ["--order", "big"], None
    yield "textures-little.bdf", TEXTURES + TEXTURES + "endmarker\n", ["--order", "little"], None
    yield "global-options.bdf", GLOBAL_OPTIONS + "endmarker\n", ["--order", "big"], None
    yield "user-data.bdf", USER_DATA + USER_DATA + "endmarker\n", ["--order", "little"], None
    yield "whole-scene.bdf", (LIGHTS_CAMERAS + TEXTURES + SURFACES + INSTANCES + GLOBAL_OPTIONS + USER_DATA
                              + "endmarker\n"), ["--order", "big"], None
    yield "user-data-length.bdf", ('block 1084\nblock 1086\nstring 2339 "m"\nlong 2340 2\nshort 2341 7\n'
                                   'hex 2342 00000000\nend\nend\nendmarker\n'), [], None
    yield "snapshot-count.bdf", ('block 1050\nstring 8 "t"\nshort 2188 0\nstring 15 "x.tif"\nblock 1092\n'
                                 'long 2360 2147483647 0 0\nend\nend\nendmarker\n'), [], None
    yield "image-type.bdf", ('block 1050\nstring 8 "t"\nshort 2188 0\nstring 15 "x.tif"\nshort 2190 14\n'
                             'end\nendmarker\n'), [], None


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.join(HERE, "corpus", "bdf")
    os.makedirs(out_dir, exist_ok=True)
    for name, listing, options, cut in seeds():
        order, prefix, header, _ = bdf_tool.write_options(list(options))
        path = os.path.join(out_dir, name)
        bdf_tool.write_file(path, listing.splitlines(), order, prefix, header)
        if cut is not None:
            with open(path, "rb") as whole:
                data = whole.read()[:cut]
            with open(path, "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
