#!/usr/bin/python3
"""Writes translator/importers/dxf/dxf_aci_palette.h, the DXF colour index
palette (indices 0-255, RGB 0-255), from ezdxf's table (python3-ezdxf).

ezdxf holds the palette twice: for model space (aci2rgb) and for paper
space (the same colours but for index 7 and the greys 250-255). Where the
two disagree on an index of the hue rows 10-249, one of them holds a typing
slip; the right one is the one whose brightest channel is that of its row's
saturated colour (a pastel index is the odd one after its saturated twin:
11 is (255, 127, 127) after 10's (255, 0, 0)). Everything else is ezdxf's
model-space table as it is.

  make_aci_palette.py          writes the header
  make_aci_palette.py --print  prints "index r g b" lines instead
"""
import os
import sys

from ezdxf.colors import DXF_DEFAULT_COLORS, DXF_DEFAULT_PAPERSPACE_COLORS, int2rgb

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "..", "translator", "importers", "dxf", "dxf_aci_palette.h")


def palette():
    """The 256 colours as (r, g, b) tuples; index 0 (by block) is black."""
    colours = [int2rgb(value) for value in DXF_DEFAULT_COLORS]
    for index in range(10, 250):
        model, paper = colours[index], int2rgb(DXF_DEFAULT_PAPERSPACE_COLORS[index])
        if model == paper:
            continue
        brightest = max(colours[index - index % 2])
        right = [c for c in (model, paper) if max(c) == brightest]
        if len(right) != 1:
            sys.exit("make_aci_palette: cannot tell index %d: %s or %s" % (index, model, paper))
        colours[index] = right[0]
    return colours


def header(colours):
    rows = []
    for start in range(0, 256, 5):
        rows.append("    /* %3d */ " % start + " ".join("{%d, %d, %d}," % c for c in colours[start:start + 5]))
    return (
        "// The DXF colour index palette: the RGB values (0-255) of indices 0-255\n"
        "// as CAD programs show them on a dark background (index 0, by block, is\n"
        "// black). Written by scripts/make_aci_palette.py from ezdxf's table; run it\n"
        "// again rather than editing this file.\n"
        "#pragma once\n"
        "#include <cstdint>\n"
        "\n"
        "inline constexpr std::uint8_t kDxfAciPalette[256][3] = {\n" + "\n".join(rows) + "\n};\n")


def main():
    colours = palette()
    if "--print" in sys.argv[1:]:
        for index, (r, g, b) in enumerate(colours):
            print(index, r, g, b)
        return 0
    with open(HEADER, "w") as out:
        out.write(header(colours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
