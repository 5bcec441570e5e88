#!/usr/bin/env python3
"""Seeds of the Softimage resource harnesses: relation resource files
(rsrc_relations) and database list files (rsrc_dblist).
Run from the repo root: python3 tests/fuzz/make_rsrc_seeds.py"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

ROW9 = "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
ROW12 = "300 material MODELS MATERIALS RENDER PARAM 3 1 1 0 0 0\n"
ENUMS = ("ENUM_VALUES\nENUM kind\nENM 0 spot Spot\nENM 1 point Point\nEndOfENUM\n"
         "ENUM mode\nENM 3 fast Fast\nEndOfENUM\nEndOfENUM_VALUES\n")
ATTRS = ("ELEMENTS_ATTRIBUTES\nELEMENT LIGHTS\nEAT 154 kind RWA NODE ENM(kind) - PARAM 1 0 0\n"
         "SUB x spot cond(kind=spot,point)\n"
         "EAT 183 scal RA B FLT (0,1) TRANSFO 2 3 1 12,13 14 a,b,c \"Scaling\"\nEndOfELEMENT\n"
         "SUBELEMENT spot OF LIGHTS\nEAT 184 cone A TREE INT (0,10) GEOM 1 INF 0 172 cone\nEndOfSUBELEMENT\n"
         "EndOfELEMENTS_ATTRIBUTES\n")
OPERATORS = ("OPERATORS\nOPERATOR 20100 bend MULTI RENDERING CV_BASED\nRES 1 out MODELS GEOM 3\n"
             "ARG 2 in MODELS TRANSFO 1 INF 0 4 5 x\nARG 3 cl CLUSTERS PARAM 2 1 1 0 0 x\n"
             "OAT 902 angle RA N FLT [0,~2] RENDER 4 1 0 902 angle\nEndOfOPERATOR\n"
             "OPERATOR 20101 empty\nEndOfOPERATORS\n")
RELATIONS = {
    "seed-no-tag": "RELATIONS\n" + ROW9 + "550 shader * SHADERS OTHER CUSTOM 2 32767 0\nEndOfRELATIONS\n",
    "seed-srel-old": "SREL 3.4\nRELATIONS\n" + ROW12 + "15004 anim SCENES ANIMATION PARAM PARAM 1 1 0 0 0 0\n"
                     "EndOfRELATIONS\n",
    "seed-srel-new": "SREL 3.49\nRELATIONS\n" + ROW12 + "EndOfRELATIONS\n",
    "seed-bad-groups": "SREL 3.0\nRELATIONS\n551 odd MODELS MODELS SCALE param 1 1 0 0 0 0\n300 mat",
    "seed-sections": "SREL 3.49\n" + ENUMS + ATTRS + OPERATORS,
    "seed-sections-odd": "SREL 3.5\n" + ENUMS + "ELEMENTS_ATTRIBUTES\nELEMENT M\nEAT 1 a R N FLT [~,] PARAM 0 "
                         "99999 0 1,2\nSUB x M COND(\nELEMENT M\nEAT 2 b W Q ENM( (0 OTHER 1 3 1 5,6,7 a,,\"cut",
    "seed-operators-cut": "SREL 3.49\n" + ENUMS + ATTRS + OPERATORS[:len(OPERATORS) // 2],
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
    # The relation file vx ships is a seed as it stands.
    with open(os.path.join(HERE, "..", "..", "dbdk", "data", "Relations.rsrc")) as f:
        RELATIONS["seed-vx-relations"] = f.read()
    write("rsrc_relations", RELATIONS)
    write("rsrc_dblist", DBLIST)
