#!/usr/bin/python3
"""Writes the DXF benchmark drawings with ezdxf (python3-ezdxf).

  make_dxf_bench.py faces OUT.dxf COUNT [BINARY_TWIN.dxf]
      COUNT 3DFACEs in an R12 drawing (a wavy grid of quads on four
      layers, heights to three decimals), and optionally the same drawing
      as binary DXF
  make_dxf_bench.py mesh OUT.dxf N
      one polygon mesh of N x N vertices ((N - 1)^2 quads), R12
  make_dxf_bench.py inserts OUT.dxf FACES COPIES
      a block of FACES 3DFACEs inserted COPIES times in a row, R12
"""
import math
import sys

import ezdxf


def height(i, j):
    return round(0.5 * math.sin(i * 0.05) * math.cos(j * 0.07), 3)


def faces(out, count, twin=None):
    doc = ezdxf.new("R12")
    for k in range(4):
        doc.layers.add("layer%d" % k, color=k + 1)
    msp = doc.modelspace()
    nx = max(1, int(math.sqrt(count)))
    made = 0
    i = 0
    while made < count:
        for j in range(nx):
            if made == count:
                break
            msp.add_3dface([(i, j, height(i, j)), (i + 1, j, height(i + 1, j)),
                            (i + 1, j + 1, height(i + 1, j + 1)), (i, j + 1, height(i, j + 1))],
                           dxfattribs={"layer": "layer%d" % (made % 4)})
            made += 1
        i += 1
    doc.saveas(out)
    if twin:
        doc.saveas(twin, fmt="bin")


def mesh(out, n):
    doc = ezdxf.new("R12")
    m = doc.modelspace().add_polymesh((n, n), dxfattribs={"layer": "mesh"})
    for i in range(n):
        for j in range(n):
            m.set_mesh_vertex((i, j), (i, j, height(i, j)))
    doc.saveas(out)


def inserts(out, count, copies):
    doc = ezdxf.new("R12")
    block = doc.blocks.new("tile")
    nx = max(1, int(math.sqrt(count)))
    for k in range(count):
        i, j = divmod(k, nx)
        block.add_3dface([(i, j, height(i, j)), (i + 1, j, height(i + 1, j)),
                          (i + 1, j + 1, height(i + 1, j + 1)), (i, j + 1, height(i, j + 1))])
    msp = doc.modelspace()
    for c in range(copies):
        msp.add_blockref("tile", (c * (nx + 2), 0, 0), dxfattribs={"layer": "tiles"})
    doc.saveas(out)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "faces":
        faces(out, int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else None)
    elif kind == "mesh":
        mesh(out, int(sys.argv[3]))
    elif kind == "inserts":
        inserts(out, int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
