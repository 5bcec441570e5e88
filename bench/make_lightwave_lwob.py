#!/usr/bin/python3
"""Writes a LightWave object (LWOB) benchmark model: a wavy 256 x 256 grid of
vertices (16-bit indices reach no further) whose 255 x 255 quads are listed
over and over until the file holds the asked number of quads, on two
surfaces.

  make_lightwave_lwob.py OUT.lwo --quads 1000000
"""
import argparse
import math
import struct


def chunk(tag, data):
    return tag.encode() + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--quads", type=int, default=1000000)
    args = parser.parse_args()
    side = 256
    points = bytearray()
    vertex = struct.Struct(">3f")
    for j in range(side):
        for i in range(side):
            points += vertex.pack(i * 0.01, 0.05 * math.sin(i * 0.1) * math.cos(j * 0.1), j * 0.01)
    quad = struct.Struct(">h4Hh")
    cells = [(i, j) for j in range(side - 1) for i in range(side - 1)]
    pols = bytearray()
    for n in range(args.quads):
        i, j = cells[n % len(cells)]
        a = j * side + i
        pols += quad.pack(4, a, a + side, a + side + 1, a + 1, 1 + (j >= side // 2))
    surfaces = b"Grid\0\0Edge\0\0"
    body = b"LWOB" + chunk("PNTS", bytes(points)) + chunk("SRFS", surfaces) + chunk("POLS", bytes(pols))
    with open(args.out, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)


if __name__ == "__main__":
    main()
