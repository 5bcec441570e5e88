#!/bin/sh
# OpenFlight export of many textures: an OBJ of N triangles, each with a
# material of its own whose map_Kd is an image of its own (a 2 x 2 Targa
# file), to OpenFlight (each image converted to SGI ".rgb", with its
# ".attr" file), against OBJ export of the same file converting the same
# images to ".rgb", at SMALL and LARGE textures (default 500 and 2,000).
# Prints wall and CPU seconds and peak KB (the best of RUNS, default 3),
# OpenFlight's CPU seconds as a multiple of OBJ's, and how each grows from
# SMALL to LARGE (4 is linear).
#   bench/flt_texture_growth.sh BUILD_DIR [WORK_DIR]
# BASE_BUILD and LIMIT as in one_key_tracks_growth.sh.
set -eu
. "$(dirname "$0")/bench_common.sh"

small="${SMALL:-500}"
large="${LARGE:-2000}"
for n in "$small" "$large"; do
  [ -f "textures$n.obj" ] || python3 - "$n" <<'PY'
import os, struct, sys
n = int(sys.argv[1])
os.makedirs("maps", exist_ok=True)
with open("textures%d.mtl" % n, "w") as m:
    for i in range(n):
        image = "maps/tex%d.tga" % i
        if not os.path.exists(image):
            with open(image, "wb") as f:
                f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0))
                f.write(bytes([i % 256, (i // 256) % 256, 128] * 4))
        m.write("newmtl m%d\nKd 1 1 1\nmap_Kd %s\n" % (i, image))
with open("textures%d.obj" % n, "w") as f:
    f.write("mtllib textures%d.mtl\n" % n)
    for i in range(n):
        f.write("v %d 0 0\nv %d 1 0\nv %d.5 0 1\n" % (i, i, i))
    f.write("vt 0 0\nvt 1 0\nvt 0 1\n")
    for i in range(n):
        f.write("usemtl m%d\nf %d/1 %d/2 %d/3\n" % (i, 3 * i + 1, 3 * i + 2, 3 * i + 3))
PY
done
: >results.txt
echo "label build wall-s cpu-s KB [same files]"
for n in "$small" "$large"; do
  time_case "obj-$n" "textures$n.obj" -o=wave -out-wave-convert-texture-bitmaps=on -out-wave-autoconvert-bitmap-format=.rgb
  time_case "flt-$n" "textures$n.obj" -o=flt
done
echo
peer_table obj "$small" "$large" flt
