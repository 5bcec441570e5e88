#!/usr/bin/env python3
"""Writes the seeds of the `reldata` fuzz harness: one RELDATA block of every
relation the block reader knows (and a few faulty ones), each behind the byte
that picks its relation in fuzz_reldata.cpp.

Usage: make_reldata_seeds.py [CORPUS_FOLDER]   (default: the corpus beside this script)"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The order of kRelids in harnesses/fuzz_reldata.cpp.
RELIDS = [102, 103, 116, 150, 160, 220, 221, 230, 231, 239, 245, 247,
          250, 251, 252, 253, 255, 256, 257, 800, 807, 10000, 20000, 20010]


def blocks():
    twelve = lambda f: " ".join(f(i) for i in range(12))
    flex = ("MODE %s SENSITIVITY %s OPTION %s CONSTRAINT %s MAXDEFORM %s PARENT_OVER 1 AUTO_SWING 0 "
            "WIND_SENSITIVE 1" % (twelve(str), twelve(lambda i: "%g" % (i / 2)), twelve(lambda i: str(i % 2)),
                                  " ".join(str(i % 3) for i in range(36)), twelve(lambda i: str(10 + i))))
    return [
        ("limit-trans", 102, "MIN_LIMIT -1 -2 -3.5 MAX_LIMIT 1 2 3.5 MIN_ACTIVE 1 0 1 MAX_ACTIVE 0 1 0 "
                             "DAMPING 0.25 0.5 IS_REF_WORLD 1 IS_AREA_BOX 0 LIMIT_RADIUS 2.5"),
        ("limit-rot", 103, "MIN_LIMIT -90 0 0 MAX_LIMIT 90 45 0 MIN_ACTIVE 1 1 0 MAX_ACTIVE 1 0 0 DAMPING 0.1 0.2"),
        ("limit-reached", 116, "LIMIT_REACHED 1"),
        ("symmetry", 150, "PLANE 2 REF 1 HCLEN 10 FSTRT 3 FDURN 40 INIT_LROT 0 90 0 INIT_GROT 1.5 0 0 "
                          "INIT_AROT 0 0 -45"),
        ("first-frame", 160, "FIRST_FRAME 12"),
        ("spline-fit-node", 220, "SCLE 1 1 2 ROLL 0.5 TRNS 0 1 -3"),
        ("spline-fit-tree", 221, "SCLE 2 2 2 ROLL -0.5 TRNS 1 0 0"),
        ("patch-fit-node", 230, "SCLE 1 2 3 ROTN 0 0.5 0 TRNS 4 5 6"),
        ("patch-fit-tree", 231, "SCLE 3 2 1 ROTN 0.25 0 0 TRNS -4 -5 -6"),
        ("flexible", 239, flex),
        ("no-record", 245, "ANYTHING 1 2 3"),
        ("matrix", 247, "1 0 0 0 0 0.5 0 0 0 0 2 0 3 4 5 1"),
        ("extrude", 250, "SIMPLE 1 CLOSE 1 DEPTH 2.5 STEP 3 SUBDIVISION 4 IS_PATCH 0 SPL_TYPE 2 BEVEL 1 "
                         "NB_BEVEL 2 RADIUS 0.25 BEVEL_TOP 1 BEVEL_SIDE 0 BEVEL_BOTTOM 1 EXTRU_STEP 5"),
        ("revolve", 251, "CLOSE 0 DEGREE 360 STEP 8 AXIS 1 SUBDIVISION 2 IS_PATCH 1 SPL_TYPE 3 REVOL_SUB 4"),
        ("skin", 252, "CLOSE 1 NB_SPLINE 3 CAP 1 SUBDIVISION 2 IS_PATCH 0 SPL_TYPE 1 NRB_UNIFORMITY 1 "
                      "NRB_TYPE 2 STEP 6"),
        ("parametrization", 253, "PARAMETRIZATION 2"),
        ("zip", 255, "INDICE_SUP 1 INDICE_ZIP 2 U_SUP 1 U_ZIP 0 PT_DW 3 PT_UP 4 RW_DW 5 RW_UP 6"),
        ("extract", 256, "IN_U_DIR 1 IS_ISOCURVE 0 LOCATION 0.3333333 HOLE_NO -1 TRIM_NO 2"),
        ("project", 257, "PROJ_METHOD 1 PARA_AXIS 0 0 1 PERSP_AXIS 0.5 0.5 0 COORDI 2 TRIM_REGION 1 "
                         "NB_PROJ_CURVE 3 PROJ_CURVE 4 5 -6 SURF_OPERATOR 7"),
        ("project-count-after", 257, "NB_PROJ_CURVE 2 PROJ_CURVE 1 2 NB_PROJ_CURVE 2147483647"),
        ("project-count-huge", 257, "NB_PROJ_CURVE 2147483647 PROJ_CURVE 1 2"),
        ("dynamics", 800, "ROOTCPOS 1 0 1 0 1 ROOTCORI 0 1 0 1 0 COLL 1 3 WIND 0 2 GRAV 1 1"),
        ("obstacle", 807, "OBST 1"),
        ("obstacle-twice", 807, "OBST 1 OBST 2"),
        ("no-record-10000", 10000, "1 2 3"),
        ("custom", 20000, "3 1 bend_op 0 7 AOCC 2 ROCC 1 ENAME cube MNAME sphere"),
        ("custom-short", 20000, "3"),
        ("expression", 20010, "120"),
        ("expression-custom", 20010, "566 'my param'"),
        ("expression-custom-unnamed", 20010, "566 ''"),
    ]


def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus"), "reldata")
    os.makedirs(folder, exist_ok=True)
    for name, relid, body in blocks():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(bytes([RELIDS.index(relid)]) + (body + " EndOfRELDATA ").encode("ascii"))
    # An expression's record whose related element is an expression.
    with open(os.path.join(folder, "seed-expression-owned"), "wb") as f:
        f.write(bytes([RELIDS.index(20010) + len(RELIDS)]) + b"566 'p' EndOfRELDATA ")


if __name__ == "__main__":
    main()
