#!/usr/bin/env python3
"""Writes the seed corpus of the binary scene file harness (fuzz_bdf) with
tests/fixtures/bdf_tool.py: scenes of objects, instances and a record of
every payload type (the packets of tests/support/bdf_test_codecs.h), in
both byte orders and behind a prefix, blocks the reader skips, and damaged
files (cut, bad lengths and counts, deep nesting, loops).

Usage: make_bdf_seeds.py [OUTPUT_DIRECTORY]   (default: corpus/bdf here)"""
import os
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
  double 23 3.141592653589793 -1e+300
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


def seeds():
    yield "scene-little.bdf", SCENE + "endmarker\n", ["--order", "little"], None
    yield "scene-big.bdf", SCENE + "endmarker\n", ["--order", "big"], None
    yield "scene-prefix.bdf", SCENE + "endmarker\n", ["--order", "big", "--prefix"], None
    yield "options-little.bdf", OPTIONS + "endmarker\n", ["--order", "little"], None
    yield "options-big.bdf", OPTIONS + "endmarker\n", ["--order", "big", "--prefix"], None
    yield "all.bdf", SCENE + OPTIONS + SKIPPED + "endmarker\n", ["--order", "little"], None
    yield "skipped.bdf", SKIPPED + "endmarker\n", ["--order", "big"], None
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
    yield "cut.bdf", SCENE + OPTIONS + "endmarker\n", ["--order", "big"], 400


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.join(HERE, "corpus", "bdf")
    os.makedirs(out_dir, exist_ok=True)
    for name, listing, options, cut in seeds():
        order, prefix, magic, _ = bdf_tool.write_options(list(options))
        path = os.path.join(out_dir, name)
        bdf_tool.write_file(path, listing.splitlines(), order, prefix, magic)
        if cut is not None:
            with open(path, "rb") as whole:
                data = whole.read()[:cut]
            with open(path, "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
