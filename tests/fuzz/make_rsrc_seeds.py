#!/usr/bin/env python3
"""Seeds of the Softimage resource harnesses: relation resource files
(rsrc_relations) and database list files (rsrc_dblist).
Run from the repo root: python3 tests/fuzz/make_rsrc_seeds.py"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

ROW9 = "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
ROW12 = "300 material MODELS MATERIALS RENDER PARAM 3 1 1 0 0 0\n"
RELATIONS = {
    "seed-no-tag": "RELATIONS\n" + ROW9 + "550 shader * SHADERS OTHER CUSTOM 2 32767 0\nEndOfRELATIONS\n",
    "seed-srel-old": "SREL 3.4\nRELATIONS\n" + ROW12 + "15004 anim SCENES ANIMATION PARAM PARAM 1 1 0 0 0 0\n"
                     "EndOfRELATIONS\n",
    "seed-srel-new": "SREL 3.49\nRELATIONS\n" + ROW12 + "EndOfRELATIONS\n",
    "seed-bad-groups": "SREL 3.0\nRELATIONS\n551 odd MODELS MODELS SCALE param 1 1 0 0 0 0\n300 mat",
}

DBLIST = {
    "seed-two": "DATABASE a\nPATH /tmp/vx-fuzz-db-a\nMASTER 1\nACCESS rw\nDATABASE b\nPATH ~/db/../b\nTYPE SHADERLIB\n",
    "seed-comment": "# old list\nDATABASE lost\nDATABASE c\nPATH $HOME/c\nbogus\nDATABASE d\nPATH /nonexistent/d\n",
    "seed-odd": "DATABASE x;y\nPATH '$(touch pwned)'\nPATH\nDATABASE\n",
}


def write(name, seeds):
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    for k, v in seeds.items():
        with open(os.path.join(d, k), "w") as f:
            f.write(v)


if __name__ == "__main__":
    write("rsrc_relations", RELATIONS)
    write("rsrc_dblist", DBLIST)
