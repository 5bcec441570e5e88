#!/usr/bin/env python3
"""Walks a Cinema 4D (version 5) file from the format's tables alone and
prints what it holds, one "key value" line each; exits 1 on any size that
does not add up. Big-endian; chunk = id, size (bytes after the size field,
through the chunk's own end marker when it has one); end marker = 8 zero
bytes. Top level: materials 5703, objects 5020, settings 4000 and 2000."""
import struct
import sys

d = b""


def fail(message):
    print("error", message)
    sys.exit(1)


def u32(p):
    return struct.unpack(">I", d[p:p + 4])[0]


def f32(p):
    return struct.unpack(">f", d[p:p + 4])[0]


def text(p):
    n = struct.unpack(">H", d[p:p + 2])[0]
    return d[p + 2:p + 2 + n].decode("latin-1"), p + 2 + n


def end_marker(p, what):
    if d[p:p + 8] != bytes(8):
        fail("%s: no end marker at %d" % (what, p))


CHANNELS = {5900, 5901, 5902, 5903, 5904, 5909, 16783124, 16783122}


def material(p, end, version, first):
    if u32(p) != 5704:
        fail("material without header")
    size = u32(p + 4)
    name, q = text(p + 8)
    # The background material (first, "Background") keeps the long header.
    short = version == 5220 and not (first and name == "Background")
    if size != len(name.encode("latin-1")) + (15 if short else 20):
        fail("material %s header size %d" % (name, size))
    p = p + 8 + size
    channels = []
    while p < end - 8:
        cid, size = u32(p), u32(p + 4)
        if cid not in CHANNELS:
            fail("material %s: channel %d" % (name, cid))
        channels.append("%d:%d" % (cid, size))
        p += 8 + size
    if p != end - 8:
        fail("material %s channels overrun" % name)
    end_marker(p, "material " + name)
    return name, channels


def placement(p):
    if u32(p) != 5021:
        fail("object without placement")
    size = u32(p + 4)
    level, flags = u32(p + 8), u32(p + 12)
    m = struct.unpack(">12f", d[p + 16:p + 64])
    name, q = text(p + 100)
    if size != 94 + len(name.encode("latin-1")):
        fail("placement %s size %d" % (name, size))
    return level, flags, m, name, p + 8 + size


def obj(p, end):
    kind, type_size = u32(p), u32(p + 4)
    expected = {5100: 0, 5124: 0, 5103: 40, 5107: 59, 5102: 1440}
    if expected.get(kind) != type_size:
        fail("object type %d with type data %d" % (kind, type_size))
    level, flags, m, name, p = placement(p + 8 + type_size)
    o = {"kind": kind, "level": level, "matrix": m, "name": name, "tags": [], "polygons": [], "points": [],
         "edges": 0, "uv": 0, "tracks": []}
    while p < end - 8:
        cid, size = u32(p), u32(p + 4)
        body = p + 8
        if cid == 5616:
            if size != 71:
                fail("texture tag size")
            o["tags"].append(u32(body + 67))
        elif cid == 5612:
            if size != 12:
                fail("phong tag size")
        elif cid == 5653:
            n = u32(body)
            if size != 12 * n + 8:
                fail("polygon chunk size")
            o["polygons"] = [struct.unpack(">3I", d[body + 8 + 12 * i:body + 20 + 12 * i]) for i in range(n)]
        elif cid == 5655:
            n = u32(body)
            if size != 24 * (n // 3) + 8 or n != 3 * len(o["polygons"]):
                fail("edge chunk size")
            o["edges"] = n
        elif cid == 5600:
            n = u32(body)
            if size != 12 * n + 8:
                fail("point chunk size")
            o["points"] = [struct.unpack(">3f", d[body + 8 + 12 * i:body + 20 + 12 * i]) for i in range(n)]
        elif cid == 5618:
            n = u32(body)
            if size != 8 * n + 10:
                fail("uv chunk size")
            o["uv"] = n
        elif cid == 5500:
            kind_t = u32(body)
            if u32(body + 8) != 5501 or u32(body + 16) != kind_t + 100 or u32(body + 20) != 25:
                fail("track head")
            q = body + 24 + 25
            keys = 0
            seq_end = body + 16 + u32(body + 12)
            while q < seq_end - 8:
                kid, ksize = u32(q), u32(q + 4)
                if ksize not in (44, 48):
                    fail("key size %d" % ksize)
                keys += 1
                q += 8 + ksize
            end_marker(q, "key sequence")
            end_marker(q + 8, "track")
            if q + 16 != body + size:
                fail("track size")
            o["tracks"].append((kind_t, keys))
        else:
            fail("object %s: chunk %d" % (name, cid))
        p = body + size
    if p != end - 8:
        fail("object %s overruns" % name)
    end_marker(p, "object " + name)
    for poly in o["polygons"]:
        if any(i >= len(o["points"]) for i in poly):
            fail("object %s: index past its points" % name)
    return o


def apply(m, x):
    return tuple(m[c] + x[0] * m[3 + c] + x[1] * m[6 + c] + x[2] * m[9 + c] for c in range(3))


def compose(local, parent):
    """local then parent (rows: offset, axes)."""
    axes = [apply((0, 0, 0) + tuple(parent[3:]), local[3 + 3 * r:6 + 3 * r]) for r in range(3)]
    offset = apply(parent, local[0:3])
    return offset + axes[0] + axes[1] + axes[2]


def main(path):
    global d
    d = open(path, "rb").read()
    if d[0:4] != b"MC50" or d[8:12] != b"DOK5":
        fail("header")
    if u32(4) != len(d) - 16:
        fail("size %d for %d bytes" % (u32(4), len(d)))
    version = u32(12)
    p = 16
    materials, objects, settings = [], [], []
    while True:
        cid, size = u32(p), u32(p + 4)
        if cid == 0 and size == 0:
            p += 8
            break
        end = p + 8 + size
        if end > len(d):
            fail("chunk %d past the end" % cid)
        if cid == 5703:
            materials.append(material(p + 8, end, version, not materials))
        elif cid == 5020:
            objects.append(obj(p + 8, end))
        elif cid in (4000, 2000):
            if size != (163 if cid == 4000 else 132):
                fail("settings %d size %d" % (cid, size))
            settings.append(cid)
        else:
            fail("top-level chunk %d" % cid)
        p = end
    if p != len(d):
        fail("bytes after the end marker")
    print("version", version)
    print("materials", len(materials))
    for i, (name, channels) in enumerate(materials):
        print("material", i + 1, name, *channels)
    print("settings", *settings)
    stack = []
    triangles = 0
    lo, hi = [1e30] * 3, [-1e30] * 3
    for o in objects:
        level = o["level"]
        while len(stack) > level:
            stack.pop()
        world = o["matrix"] if not stack else compose(o["matrix"], stack[-1])
        while len(stack) < level:
            stack.append(world)
        stack.append(world)
        tags = " ".join(materials[t - 1][0] if 0 < t <= len(materials) else "#%d" % t for t in o["tags"])
        print("object", o["kind"], level, o["name"], "tags", tags or "-", "triangles", len(o["polygons"]),
              "edges", o["edges"], "uv", o["uv"], "tracks", *("%d:%d" % t for t in o["tracks"]))
        # The placement's axes, each row scaled: x, y and z.
        print("axes", o["name"], *("%.4f" % v for v in o["matrix"][3:12]))
        triangles += len(o["polygons"])
        for x in o["points"]:
            w = apply(world, x)
            for c in range(3):
                lo[c], hi[c] = min(lo[c], w[c]), max(hi[c], w[c])
    print("triangles", triangles)
    # Numbers of placements and points that are no finite number.
    print("nonfinite", sum(1 for o in objects for v in list(o["matrix"]) + [c for x in o["points"] for c in x]
                           if v != v or v in (float("inf"), float("-inf"))))
    if triangles:
        print("box", *("%.4f" % v for v in lo + hi))
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
