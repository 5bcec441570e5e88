#!/usr/bin/env python3
"""Reads a Detailer model with struct alone and prints what it holds, one
"key value" line each; exits 1 when a size or table does not add up.

Layout: big-endian floats and 16-bit words, little-endian 32-bit counts;
tables at fixed offsets (materials 20, lights 7700, maps 8040, names 28200,
view 89640, objects 89756), a 540-byte mesh chunk header, then the mesh.
A MacBinary II header (128 bytes, type MODL) may come first."""
import struct
import sys


def fail(message):
    print("error", message)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    base = 0
    if len(data) >= 128 and data[65:69] == b"MODL":
        base = 128
        print("macbinary", data[65:69].decode(), data[69:73].decode())
        print("data_fork", struct.unpack(">I", data[83:87])[0])
        print("length_mod_128", len(data) % 128)
    d = data[base:]
    be_f = lambda o: struct.unpack(">f", d[o:o + 4])[0]
    be_h = lambda o: struct.unpack(">H", d[o:o + 2])[0]
    le_i = lambda o: struct.unpack("<I", d[o:o + 4])[0]
    if len(d) < 89756 + 74880 + 540 + 16:
        fail("short file")
    s1, s2 = be_f(0), be_f(4)
    print("S", s1)
    if s1 != s2 or be_h(8) != 0xFFFD or be_h(10) != 300 or be_h(12) != 300:
        fail("header")
    n = be_h(14)
    if be_h(16) != n:
        fail("object count twice")
    print("N", n)
    mat = 20 + 32 * 1
    print("material1", be_f(mat), be_f(mat + 4), d[mat + 13], d[mat + 14], d[mat + 15])
    print("material0", be_f(20), be_f(24), be_h(20 + 16))
    if struct.unpack(">3f", d[7700:7712]) != struct.unpack(">3f", struct.pack(">3f", 0.2, 0.2, 0.2)):
        fail("ambient floats")
    lights = be_h(7712)
    print("L", lights)
    if be_h(7714) != 10:
        fail("light table size")
    first = 7716
    print("light0", be_f(first + 4), *struct.unpack(">3f", d[first + 8:first + 20]))
    if be_f(8036) != 1.0:
        fail("float before the maps")
    names = []
    for i in range(240):
        rec = 28200 + 256 * i
        length = d[rec]
        if length:
            names.append(d[rec + 1:rec + 1 + length].decode("latin-1"))
        if any(d[rec + 1 + length:rec + 256]):
            fail("name record %d not zero-padded" % i)
    maps = sum(1 for i in range(240) if be_h(8040 + 84 * i) == 4)
    print("maps", maps)
    for name in names:
        print("name", name)
    for i in range(maps):
        rec = 8040 + 84 * i
        print("map", i, *("%g" % v for v in struct.unpack(">4f", d[rec + 56:rec + 72])), be_h(rec + 78), "%g" % be_f(rec + 80))
    view = 89640
    print("view68", be_f(view + 68))
    used = 0
    for i in range(240):
        rec = 89756 + 312 * i
        number = be_h(rec + 2)
        if number:
            used += 1
            if number != i:
                fail("object record %d numbered %d" % (i, number))
            print("object", i, *struct.unpack(">5H", d[rec + 28:rec + 38]))
    if used != n:
        fail("object records %d, header %d" % (used, n))
    mesh = 89756 + 74880
    if be_h(mesh) != 0 or be_h(mesh + 2) != 5:
        fail("mesh chunk head")
    size = le_i(mesh + 4)
    p = le_i(mesh + 12)
    body = mesh + 540
    P, V, Nn, T = struct.unpack("<4I", d[body:body + 16])
    if P != p:
        fail("triangle counts differ")
    if size != 16 + 40 * P + 12 * V + 12 * Nn + 8 * T:
        fail("mesh size %d against its counts" % size)
    rest = d[body + size:]
    if (base and (len(rest) >= 128 or any(rest))) or (not base and rest):
        fail("%d bytes after the mesh" % len(rest))
    print("P", P, "V", V, "Nn", Nn, "T", T)
    objects = {}
    at = body + 16
    for k in range(P):
        o, *idx = struct.unpack("<10I", d[at:at + 40])
        at += 40
        objects[o] = objects.get(o, 0) + 1
        if not 1 <= o <= n:
            fail("triangle %d names object %d" % (k, o))
        if any(i >= V for i in idx[0:3]) or any(i >= Nn for i in idx[3:6]) or any(i >= T for i in idx[6:9]):
            fail("triangle %d index out of range" % k)
    print("triangles_per_object", *("%d:%d" % kv for kv in sorted(objects.items())))
    xs = [struct.unpack(">3f", d[at + 12 * i:at + 12 * i + 12]) for i in range(V)]
    if xs:
        print("min", *("%g" % min(x[c] for x in xs) for c in range(3)))
        print("max", *("%g" % max(x[c] for x in xs) for c in range(3)))
        print("zero_z_bits", sum(1 for i in range(V) if d[at + 12 * i + 4:at + 12 * i + 8] == b"\x80\x00\x00\x00"))
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
