#!/usr/bin/env python3
"""Seeds of the si_expr harness: statements (first byte even) and bodies of
the expressions file (first byte odd); with "--file", seeds of the
si_expr_file harness: whole expressions files."""
import os
import sys

STATEMENTS = [
    "cube.scalx = sphere.scaly * 2 + sin( Fc )",
    "= a < b == c || !d && 3 LIKE \"x-y\"",
    "CAM cam1.fov += RAND( 5, -1.5, +2.5 ) / randBool( )",
    "cube.wclus_arm_2 = av( 1, 2.5, PI ) % cond( TRUE, cube.G.posx, - - 3 )",
    "= " + "(" * 60 + "1" + ")" * 60,
    "= v * 2 - ctr_dist( cube., ball. )",
]
BODIES = [
    "MOD  scalx ret_el \n    ( \n       arg1 , \n       arg2 \n    ) \n{ \n"
    "    v = arg2.scaly * 2 ; \n    return( v + arg1.posx ); \n} \n",
    "CAM  fov ret_el \n    ( \n    ) \n{ \n    return( Fc * 2 ); \n} \n",
    "MOD CUSspin ret_el ( arg1 ) { return ( ( arg1.posx + 1 ) * 2 ) ; }",
    "MOD scalx ret_el ( ) { return(",
]


FILES = [
    "SEXP3.7\n\nEXPRESSION mod.1-0 \n" + BODIES[0] + "\nEXPRESSION a.1-0 \n" + BODIES[1],
    "SEXP3.7\n\nEXPRESSION b.1-0 \n" + BODIES[2] + "\nEXPRESSION nobody.1-0 \n" + BODIES[1],
    "SEXP3.7\n\nEXPRESSION a.1-0 \n" + BODIES[3],
    "EXPRESSION mod.1-0 " + BODIES[0],
]


def files(out):
    os.makedirs(out, exist_ok=True)
    for i, s in enumerate(FILES):
        with open(os.path.join(out, "seed-file-%d" % i), "wb") as f:
            f.write(s.encode())


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--file":
        here = os.path.join(os.path.dirname(__file__), "corpus", "si_expr_file")
        files(sys.argv[2] if len(sys.argv) > 2 else here)
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "si_expr")
    os.makedirs(out, exist_ok=True)
    for i, s in enumerate(STATEMENTS):
        with open(os.path.join(out, "seed-statement-%d" % i), "wb") as f:
            f.write(b"\x00" + s.encode())
    for i, s in enumerate(BODIES):
        with open(os.path.join(out, "seed-body-%d" % i), "wb") as f:
            f.write(b"\x01" + s.encode())


if __name__ == "__main__":
    main()
