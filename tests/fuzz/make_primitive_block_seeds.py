#!/usr/bin/env python3
"""Writes the seeds of the primitive-block harness (fuzz_primitive_blocks):
one block of each kind as the writers lay it out (machine byte order,
little-endian here), plus blocks no writer makes. Each goes to
tests/fuzz/corpus/primitive_blocks/seed-<what>.bdfblock.

Usage: make_primitive_block_seeds.py [CORPUS_FOLDER]"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def begin(op):
    return struct.pack("<Hi", op, -1)


def end(op):
    return struct.pack("<Hi", op + 1, -1)


def short(op, v):
    return struct.pack("<Hih", op, 2, v)


def flt(op, v):
    return struct.pack("<Hif", op, 4, v)


def vertices(op, pts):
    payload = struct.pack("<h", 4) + b"".join(struct.pack("<3f", *p) for p in pts)
    return struct.pack("<Hi", op, len(payload)) + payload


def doubles(op, values):
    return struct.pack("<Hi", op, 8 * len(values)) + struct.pack("<%dd" % len(values), *values)


def header_end():
    return struct.pack("<Hi", 5, 0)


def nurb_curve(points, knots):
    return (begin(1106) + short(2207, len(points)) + short(2209, len(knots) - len(points)) + short(2211, 0) +
            doubles(2419, [0]) + doubles(2420, [1]) + header_end() + doubles(2424, knots) +
            doubles(2423, [c for p in points for c in (p[0], p[1], 0)]) + end(1106))


def nurb_patch(uknots, loops):
    net = [c for j in range(2) for i in range(2) for c in (i, j, (i + j) % 2)]
    block = (begin(1054) + short(2207, 2) + short(2208, 2) + short(2209, 2) + short(2210, 2) + short(2147, -1) +
             short(2148, -1) + short(2211, 0) + short(2212, 0) + doubles(2419, [0]) + doubles(2420, [1]) +
             doubles(2421, [0]) + doubles(2422, [1]) + header_end() + doubles(2424, uknots) +
             doubles(2425, [0, 0, 1, 1]) + doubles(2423, net) + short(2426, len(loops)) + short(2428, 0) +
             short(2456, 1) + short(2457, 1) + short(2458, 0) + short(2431, 0) + short(2432, 0) + short(2433, 0))
    if loops:
        block += struct.pack("<Hi", 2455, 2 * len(loops)) + b"".join(struct.pack("<h", b) for b, _ in loops)
    for _, curves in loops:
        block += b"".join(curves) + struct.pack("<Hi", 22, -1)
    return block + end(1054)


def colour(op, c):
    return struct.pack("<Hi4f", op, 16, *c)


def bbox(lo, hi):
    payload = struct.pack("<h3f", 4, *lo) + struct.pack("<h3f", 4, *hi)
    return struct.pack("<Hi", 2, len(payload)) + payload


def sdc(kind, axis=1, r1=1.0, r2=1.0, angle=360.0, closed=0, capped=1, sub=2):
    return (begin(1060) + short(2237, kind) + short(2344, axis) + vertices(2228, [(0, 0, 0)]) +
            vertices(2229, [(0, 1, 0)]) + flt(2231, r1) + flt(2232, r2) + flt(2233, angle) + short(2234, closed) +
            short(2235, capped) + short(2236, 0) + short(2151, sub) + short(2152, sub) +
            bbox((-1, 0, -1), (1, 1, 1)) + end(1060))


def packed_runs(fmt, values):
    """Run-length packed values, literal runs only (a reader takes both)."""
    out = b""
    for i in range(0, len(values), 128):
        part = values[i:i + 128]
        out += struct.pack("<b", len(part) - 1) + struct.pack("<" + fmt * len(part), *part)
    return out


def mesh_attribute(op, points, entries=None, form=1):
    """A mesh attribute packet: packed vertices, then (unless shared) the
    index form and the entries."""
    payload = struct.pack("<ih", len(points), 4)
    for plane in range(3):
        payload += packed_runs("f", [p[plane] for p in points])
    if entries is not None:
        payload += struct.pack("<h", form) + struct.pack("<" + ("h" if form else "i") * len(entries), *entries)
    return struct.pack("<Hi", op, len(payload)) + payload


def mesh_header(values):
    return struct.pack("<Hi", 2000, 4 * len(values)) + struct.pack("<%di" % len(values), *values)


def mesh_sizes(sizes):
    payload = struct.pack("<i", len(sizes)) + packed_runs("h", sizes)
    return struct.pack("<Hi", 2008, len(payload)) + payload


def string(op, text):
    data = text.encode()
    return struct.pack("<HiH", op, 2 + len(data), len(data)) + data


def long(op, v):
    return struct.pack("<Hii", op, 4, v)


def mesh_seeds():
    square = [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 4, 0), (1, 1, 0), (2, 1, 0), (1, 2, 0)]
    holed = [1, 2, 3, 4, -999, 5, 7, 6, 1, 3, 4]
    full = (begin(1002) + mesh_header([2, 7, 11, 2, 1, 3, 1, 1, 0, 2]) + bbox((0, 0, 0), (4, 4, 0)) +
            mesh_attribute(2001, square, holed) +
            mesh_attribute(2002, [(0, 0, 1), (0, 0, -1)], [1, 1, 1, 1, -999, 2, 2, 2, -1, -1, -1]) +
            mesh_attribute(2003, [(1, 0, 0)]) +
            mesh_attribute(2004, [(0, 0, 0), (1, 0, 0), (1, 1, 0)], [1, 2, 3, 1, -999, 1, 2, 3, 1, 2, 3], form=0) +
            mesh_attribute(2005, [(1, 0, 0)], [1] * 11) + mesh_attribute(2006, [(0, 1, 0)], [1] * 11) +
            mesh_sizes([8, 3]) + begin(1058) + long(2227, 1) + string(7, "default") + long(2227, 1) + end(1058) +
            end(1002))
    return {
        "mesh": full,
        "mesh-old-header": (begin(1002) + mesh_header([1, 4, 4, 0, 0, 0, 0, 0, 0]) +
                            mesh_attribute(2001, square[:4], [1, 2, 3, 4]) + mesh_sizes([4]) + end(1002)),
        "mesh-data-first": (begin(1002) + mesh_attribute(2001, square[:4], [1, 2, 3, 4]) +
                            mesh_header([1, 4, 4, 0, 0, 0, 0, 0, 0, 0]) + mesh_sizes([4]) + end(1002)),
        "mesh-bad-index": (begin(1002) + mesh_header([1, 4, 4, 0, 0, 0, 0, 0, 0, 0]) +
                           mesh_attribute(2001, square[:4], [1, 2, 3, 40]) + mesh_sizes([4]) + end(1002)),
        "mesh-long-runs": (begin(1002) + mesh_header([1, 3, 3, 0, 0, 0, 0, 0, 0, 0]) +
                           mesh_attribute(2001, square[:3], [1, 2, 3]) + mesh_sizes([3]) + begin(1058) +
                           string(7, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER") + long(2227, 70000) + end(1058) +
                           end(1002)),
    }


def seeds():
    grid = [(c, (r * c) % 3, r) for r in range(4) for c in range(4)]
    gencyl = (begin(1070) + short(2273, 0) + short(2274, 1) + short(2275, 1) + flt(2276, 30) + flt(2277, 0.5) +
              flt(2278, 0) + flt(2279, 0) + flt(2280, 0.5) + short(2157, 2) + short(2158, 3))
    for i in range(4):
        gencyl += (vertices(2282, [(0, 0, i)]) + vertices(2283, [(i % 2, i // 2, 0)]) +
                   vertices(2285, [(1, 2, 0)]) + vertices(2284, [(10, 0, 0)]) + colour(2281, (0.1 * i, 0.2, 0.3, 1)))
    gencyl += end(1070)
    revolve = (begin(1076) + short(2306, 1) + short(2307, 1) + flt(2308, 0.5) + flt(2309, 270) + short(2155, 4) +
               short(2156, 3) + b"".join(vertices(2310, [(1 + 0.1 * i, i, 0)]) for i in range(6)) + end(1076))
    polygon = (begin(1062) + colour(2238, (1, 0, 0, 1)) + vertices(2240, [(0, 0, 1)]) +
               vertices(2239, [(0, 0, 0)]) + vertices(2241, [(0, 0, 0)]) + vertices(2242, [(1, 0, 0)]) +
               vertices(2243, [(0, 1, 0)]) + vertices(2239, [(1, 0, 0)]) + vertices(2239, [(0, 1, 0)]) + end(1062))
    return {
        "cone": sdc(0, r2=0.0),
        "cylinder-half-closed": sdc(1, angle=180, closed=1),
        "disc": sdc(2, r1=0.5, r2=1.0),
        "sphere-over-a-turn": sdc(3, angle=720, closed=1),
        "cone-no-axis": begin(1060) + short(2237, 0) + vertices(2229, [(0, 0, 2)]) + flt(2231, 1) + end(1060),
        "box": (begin(1064) + short(2244, 4) + vertices(2245, [(1, 2, 3)]) + flt(2246, 2) + flt(2247, 1) +
                flt(2248, 4) + short(2249, 63) + bbox((0, 1.5, 1), (2, 2.5, 5)) + end(1064)),
        "prism-data-first": begin(1064) + flt(2246, 2) + short(2244, 5) + end(1064),
        "rectangle": (begin(1056) + flt(2221, 2) + flt(2222, 4) + flt(2223, 1) + vertices(2224, [(0, 0, 0)]) +
                      short(2225, 1) + short(2226, 2) + end(1056)),
        "superquadric-toroid": (begin(1066) + short(2250, 7) + b"".join(
            flt(2251 + i, v) for i, v in enumerate([0.5, 3.0, 90, 0.5, 1, 2, 1, 1, 0.25, 0.75, 0.1, 0.9])) +
            short(2263, 1) + short(2159, 5) + short(2160, 5) + end(1066)),
        "patch": (begin(1068) + short(2265, 4) + short(2266, 4) + vertices(2264, grid) + flt(2267, 1) +
                  flt(2268, 0) + flt(2269, 0.5) + flt(2270, 0) + short(2271, 0) + short(2272, 3) + short(2149, 3) +
                  short(2150, 2) + end(1068)),
        "patch-short-grid": (begin(1068) + short(2265, 4) + short(2266, 5) + vertices(2264, grid) +
                             short(2271, 2) + short(2272, 2) + end(1068)),
        "gencyl": gencyl,
        "revolve": revolve,
        "polygon": polygon,
        "nurbpatch-trimmed": nurb_patch([0, 0, 1, 1], [
            (1, [nurb_curve([(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)], [0, 0, 0.25, 0.5, 0.75, 1, 1])]),
            (0, [nurb_curve([(0.4, 0.4), (0.6, 0.4), (0.5, 0.6), (0.4, 0.4)], [0, 0, 0.3, 0.6, 1, 1])])]),
        "nurbpatch-decreasing-knots": nurb_patch([0, 1, 0.5, 1], []),
        "nested-unknown": begin(1064) + short(2244, 4) + begin(4000) + short(9, 1) + end(4000) + end(1064),
        **mesh_seeds(),
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus", "primitive_blocks")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(folder, "seed-%s.bdfblock" % name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
