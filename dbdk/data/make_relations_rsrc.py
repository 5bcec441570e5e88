#!/usr/bin/env python3
"""Writes Relations.rsrc, the relation resource file the database layer loads
at start: the enum of element kinds, one attribute for every animatable
fcurve type (with the rules its relation needs) and the operators that give
every fixed relation id its chapters and groups.

Run from this directory: python3 make_relations_rsrc.py > Relations.rsrc
With --check FILE it only compares: status 1 when FILE differs.
"""
import io
import re
import sys

# fcurve names as element files store them (dk_fcurve_names.cpp), 0..198.
FCV = """ MDL_SCL_X MDL_SCL_Y MDL_SCL_Z MDL_ROT_X MDL_ROT_Y MDL_ROT_Z MDL_POS MDL_SHAPE
CAM_POS CAM_INT CAM_ROLL CAM_FOV CAM_NEAR CAM_FAR CAM_FFCL CAM_FSTP CAM_FDST CAM_NFFC CAM_FFFC CAM_FOUT CAM_FCOC
LIG_COL_R LIG_COL_G LIG_COL_B LIG_CONE LIG_SPREAD LIG_DECAY LIG_START LIG_END LIG_SHADOW LIG_POS LIG_INT
TXT_U_SCL TXT_V_SCL TXT_U_OFF TXT_V_OFF TXT_AMB TXT_DIFF TXT_SPEC TXT_REFL TXT_TRSP TXT_RIND TXT_NORM TXT_ROT
MAT_AMB_R MAT_AMB_G MAT_AMB_B MAT_DIFF_R MAT_DIFF_G MAT_DIFF_B MAT_SPEC_R MAT_SPEC_G MAT_SPEC_B MAT_EXPN
MAT_REFL MAT_RFL_J MAT_TRSP MAT_TRSP_J MAT_RIND FAD_START FAD_END FAD_RED FAD_GREEN FAD_BLUE FAD_TRANSP
LAT_NODE LAT_TREE TXT3D_STR TXT3D_SPA TXT3D_POW TXT3D_SRT TXT3D_TAP TXT3D_FAC1 TXT3D_FAC2 TXT3D_FAC3
TXT3D_COL0R TXT3D_COL0G TXT3D_COL0B TXT3D_COL1R TXT3D_COL1G TXT3D_COL1B TXT3D_COL2R TXT3D_COL2G TXT3D_COL2B
TXT3D_COL3R TXT3D_COL3G TXT3D_COL3B TXT3D_COL4R TXT3D_COL4G TXT3D_COL4B TXT3D_SCLX TXT3D_SCLY TXT3D_SCLZ
TXT3D_ROTX TXT3D_ROTY TXT3D_ROTZ TXT3D_TRNX TXT3D_TRNY TXT3D_TRNZ TXT3D_AMB TXT3D_DIF TXT3D_SPC TXT3D_REF
TXT3D_TRS TXT3D_RID TXT3D_ROU NFIT_SCLX NFIT_SCLY NFIT_SCLZ NFIT_ROLL NFIT_TRNX NFIT_TRNY NFIT_TRNZ
TFIT_SCLX TFIT_SCLY TFIT_SCLZ TFIT_ROLL TFIT_TRNX TFIT_TRNY TFIT_TRNZ PNFIT_SCLX PNFIT_SCLY PNFIT_SCLZ
PNFIT_ROTX PNFIT_ROTY PNFIT_ROTZ PNFIT_TRNX PNFIT_TRNY PNFIT_TRNZ PTFIT_SCLX PTFIT_SCLY PTFIT_SCLZ
PTFIT_ROTX PTFIT_ROTY PTFIT_ROTZ PTFIT_TRNX PTFIT_TRNY PTFIT_TRNZ MDL_POSX MDL_POSY MDL_POSZ CAM_POSX
CAM_POSY CAM_POSZ CAM_INTX CAM_INTY CAM_INTZ LIG_POSX LIG_POSY LIG_POSZ LIG_INTX LIG_INTY LIG_INTZ SWEIGHT
TXT3D_BLEND TXT3D_COL0A TXT3D_COL1A TXT3D_COL2A TXT3D_COL3A TXT3D_COL4A TXT_BLEND TXT_REFL2 WAV_SCLX
WAV_SCLY WAV_SCLZ WAV_ROTX WAV_ROTY WAV_ROTZ WAV_TRNX WAV_TRNY WAV_TRNZ WAV_POS WAV_DCY WAV_SPD MDL_HID
LIG_HID CAM_HID MDL_ALGO DYN_ELAST DYN_SROUGH DYN_KROUGH DYN_ROOTC MDL_CLUSTER MDL_WCLUSTER FOG_START
FOG_END FOG_RED FOG_GREEN FOG_BLUE FOG_DENS FOG_BASE FOG_THICK LIG_AROT_X LIG_AROT_Y LIG_AROT_Z LIG_ASCL_X
LIG_ASCL_Y LIG_ASCL_Z""".split()
FCV.insert(0, "")
assert len(FCV) == 199 and FCV[175] == "MDL_HID" and FCV[154] == "SWEIGHT", len(FCV)

# Types that have a slot in their element record, plus 154, 183 and 184.
TYPES = [t for t in range(1, 259) if not (t == 154 or 179 <= t <= 197)] + [154, 183, 184]
TYPES.sort()

# The chapter whose elements a type animates. Types past 198 have no name
# in the table: their chapter is the one whose fcurve array their slots fit.
def chapter(t):
    runs = [((1, 7), "MODELS"), ((8, 8), "SHAPES"), ((9, 21), "CAMERAS"), ((22, 32), "LIGHTS"),
            ((33, 44), "TEXTURES2D"), ((45, 59), "MATERIALS"), ((60, 65), "SCENES"), ((66, 67), "LATTICES"),
            ((68, 106), "TEXTURES3D"), ((107, 141), "MODELS"), ((142, 147), "CAMERAS"), ((148, 153), "LIGHTS"),
            ((154, 154), "SHAPES"), ((155, 160), "TEXTURES3D"), ((161, 162), "TEXTURES2D"), ((163, 174), "WAVES"),
            ((175, 175), "MODELS"), ((176, 176), "LIGHTS"), ((177, 177), "CAMERAS"), ((178, 182), "MODELS"),
            ((183, 184), "CLUSTERS"), ((185, 189), "SCENES"), ((198, 205), "LIGHTS"), ((206, 214), "TEXTURES2D"),
            ((215, 220), "LIGHTS"), ((221, 256), "MODELS"), ((257, 258), "MATERIALS")]
    for (lo, hi), c in runs:
        if lo <= t <= hi:
            return c
    raise ValueError(t)

PREFIX = {"MODELS": "mdl", "SHAPES": "shp", "CAMERAS": "cam", "LIGHTS": "lig", "TEXTURES2D": "txt",
          "MATERIALS": "mat", "SCENES": "scn", "LATTICES": "lat", "TEXTURES3D": "txt3d", "WAVES": "wav",
          "CLUSTERS": "cls"}

# Expressions look a parameter up by the text before its first "_": the
# names carry none.
def fcvName(t):
    if t < len(FCV):
        return FCV[t].replace("_", "").lower()
    return PREFIX[chapter(t)] + str(t)

# The relation of an fcurve type: its attribute's id. The shape, shape
# weight and cluster curves hang on the relations the other chapters name.
def relId(t):
    return {8: 201, 154: 202, 183: 701, 184: 702}.get(t, 3000 + t)

def ruleNumber(t):
    if t in (7, 9, 10, 31, 32, 172) or 107 <= t <= 138:
        return 3
    if 233 <= t <= 256:
        return 2
    return 1

# The relation group of a curve's relation. An animation file keeps only
# the curves related in the groups PARAM, TRANSFO and GEOM, so no curve may
# be related in RENDER (material and texture curves included).
def group(t):
    n = FCV[t] if t < len(FCV) else ""
    if re.search(r"(SCL|ROT|TRN|POS|INT|ROLL)", n) and not n.startswith(("TXT_", "FAD", "LIG_COL")):
        return "TRANSFO"
    if chapter(t) in ("SHAPES", "CLUSTERS", "LATTICES") or "FIT" in n:
        return "GEOM"
    return "PARAM"

def valueType(t):
    if t == 178:
        return "INT", "[0,3]"
    if t in (175, 176, 177):
        return "BOO", "-"
    if t == 25:
        return "FLT", "[0,180]"
    if FCV[t:t + 1] and re.search(r"(COL_?[RGB0-4]|_R$|_G$|_B$|RED|GREEN|BLUE)", FCV[t]):
        return "FLT", "[0,1]"
    return "FLT", "-"

ENUMS = [("objtype", [(0, "MOD", "Model"), (1, "CAM", "Camera"), (2, "LIG", "Light"), (3, "MAT", "Material"),
                      (4, "T2D", "Texture2D"), (5, "T3D", "Texture3D"), (6, "WAV", "Wave"),
                      (7, "CHN", "Channel")])]
KIND = {"MODELS": "MOD", "SHAPES": "MOD", "CLUSTERS": "MOD", "LATTICES": "MOD", "CAMERAS": "CAM",
        "LIGHTS": "LIG", "MATERIALS": "MAT", "TEXTURES2D": "T2D", "TEXTURES3D": "T3D", "WAVES": "WAV"}
CHAPTER_ORDER = ["MODELS", "SHAPES", "CLUSTERS", "LATTICES", "CAMERAS", "LIGHTS", "MATERIALS", "TEXTURES2D",
                 "TEXTURES3D", "WAVES", "SCENES"]

# Operators: id, name, source chapter and group, then one (chapter, group,
# fan-out) per rule. A relation the scene load turns into a descriptor or a
# record field is ruled in the source group the load reads it from
# (TRANSFO for the model, path, chain and dynamics links of models, cameras,
# lights and waves). A twin rule (two()) differs from the first in its
# target group, so that the load passes over the twin; the number and order
# of every relation's rules stay, since descriptions name rules by number.
M, C, L, A = "MODELS", "CAMERAS", "LIGHTS", "ANIMATION"
def two(ch, g, fan=1):
    return [(ch, g, fan), (ch, "OTHER", fan)]
OPERATORS = [
    (110, "parent", M, "TRANSFO", [(M, "TRANSFO", 1)]),
    (111, "modelref", M, "TRANSFO", [(M, "TRANSFO", 1)]),
    (112, "modelref2", M, "TRANSFO", two(M, "TRANSFO")),
    (116, "modellink", M, "TRANSFO", [(M, "TRANSFO", 1)]),
    (120, "hierlink", M, "OTHER", [(M, "OTHER", 1)]),
    (121, "hierlink2", M, "OTHER", [(M, "OTHER", 1)]),
    (124, "modellink2", M, "TRANSFO", two(M, "TRANSFO")),
    (126, "clusterlink", M, "TRANSFO", two(M, "TRANSFO") + [("CLUSTERS", "PARAM", 32767)]),
    (200, "shapes", M, "GEOM", [("SHAPES", "PARAM", 1)]),
    (207, "hierarchy", M, "TRANSFO", [(M, "TRANSFO", 1)]),
    (208, "hierlink3", M, "OTHER", [(M, "OTHER", 1)]),
    (210, "locallattice", M, "GEOM", [("LATTICES", "PARAM", 1)]),
    (215, "globallattice", M, "GEOM", [("LATTICES", "PARAM", 1)]),
    (220, "splinefit", M, "GEOM", two(M, "GEOM")),
    (221, "splinefit2", M, "GEOM", two(M, "GEOM")),
    (230, "patchfit", M, "GEOM", two(M, "GEOM")),
    (231, "patchfit2", M, "GEOM", two(M, "GEOM")),
    (246, "clusterdeform", M, "GEOM", [(M, "TRANSFO", 32767), ("CLUSTERS", "PARAM", 32767)]),
    (247, "clusterdeform2", M, "GEOM", [(M, "TRANSFO", 32767), ("CLUSTERS", "PARAM", 32767)]),
    (250, "deform", M, "GEOM", two(M, "GEOM")),
    (251, "deform2", M, "GEOM", two(M, "GEOM")),
    (252, "deform3", M, "GEOM", two(M, "GEOM")),
    (253, "deform4", M, "GEOM", two(M, "GEOM")),
    (255, "deform5", M, "GEOM", two(M, "GEOM")),
    (300, "material", M, "RENDER", [("MATERIALS", "PARAM", 32767)]),
    (400, "texture2d", M, "RENDER", [("TEXTURES2D", "PARAM", 32767)]),
    (401, "mattexture2d", "MATERIALS", "RENDER", [("TEXTURES2D", "PARAM", 32767)]),
    (500, "texture3d", M, "RENDER", [("TEXTURES3D", "PARAM", 1)]),
    (501, "mattexture3d", "MATERIALS", "RENDER", [("TEXTURES3D", "PARAM", 1)]),
    (550, "shader", "*", "RENDER", [("*", "PARAM", 1)]),
    (551, "shaderlink", "*", "RENDER", [("*", "PARAM", 32767)]),
    (600, "wave", M, "GEOM", two("WAVES", "PARAM", 32767)),
    (601, "wavelocal", M, "GEOM", two("WAVES", "PARAM", 32767)),
    (612, "wavemodel", "WAVES", "TRANSFO", two(M, "TRANSFO")),
    (700, "cluster", M, "GEOM", [("CLUSTERS", "PARAM", 32767)]),
    (800, "chainvars", M, "TRANSFO", [(M, "TRANSFO", 1)]),
    (801, "constraint1", M, "TRANSFO", [(M, "OTHER", 1)]),
    (802, "constraint2", M, "TRANSFO", [(M, "OTHER", 1)]),
    (803, "constraint3", M, "TRANSFO", [(M, "OTHER", 1)]),
    (804, "constraint4", M, "TRANSFO", [(M, "OTHER", 1)]),
    (805, "constraint5", M, "TRANSFO", [(M, "OTHER", 1)]),
    (806, "constraint6", M, "TRANSFO", [(M, "OTHER", 1)]),
    (807, "constraint7", M, "TRANSFO", [(M, "OTHER", 1)]),
    (1110, "caminterest", C, "TRANSFO", [(C, "TRANSFO", 1)]),
    (1111, "cammodel", C, "TRANSFO", [(M, "TRANSFO", 1)]),
    (1112, "cammodel2", C, "TRANSFO", two(M, "TRANSFO")),
    (1114, "cammodel3", C, "TRANSFO", two(M, "TRANSFO")),
    (1116, "cammodel4", C, "TRANSFO", [(M, "TRANSFO", 1)]),
    (2110, "liginterest", L, "TRANSFO", [(L, "TRANSFO", 1)]),
    (2111, "ligmodel", L, "TRANSFO", [(M, "TRANSFO", 1)]),
    (2112, "ligmodel2", L, "TRANSFO", two(M, "TRANSFO")),
    (2114, "ligmodel3", L, "TRANSFO", two(M, "TRANSFO")),
    (2116, "ligmodel4", L, "TRANSFO", [(M, "TRANSFO", 1)]),
    (10000, "animlink", "*", "PARAM", [(A, "PARAM", 32767)]),
    (11000, "activation", "*", "PARAM", [(A, "PARAM", 1)]),
]
for i, ch in enumerate(["MODELS", "WAVES", "CLUSTERS", "MATERIALS", "SCENES", "TEXTURES2D", "TEXTURES3D",
                        "CAMERAS", "LIGHTS", "LATTICES", "SHAPES"]):
    OPERATORS.append((15000 + i, "anim" + ch.lower(), ch, "PARAM", [(A, "PARAM", 1)]))
OPERATORS += [
    (20000, "customop", "*", "CUSTOM", [("*", "CUSTOM", 32767)]),
    (20010, "expression", "*", "PARAM", [("*", "PARAM", 32767)]),
]


def label(text):
    return '"' + text.replace('"', "'") + '"'


def main(out):
    w = out.write
    w("SREL 3.49\n")
    w("# Relation resources of vx: element kinds, animatable parameters and the\n")
    w("# relations between database elements. Written by make_relations_rsrc.py.\n\n")
    w("ENUM_VALUES\n")
    for name, values in ENUMS:
        w("ENUM %s\n" % name)
        for code, n, lab in values:
            w("    ENM %d %s %s\n" % (code, n, lab))
        w("EndOfENUM\n")
    w("EndOfENUM_VALUES\n\n")

    w("ELEMENTS_ATTRIBUTES\n")
    w("ELEMENT OBJECT\n")
    w("    EAT 3000 objkind R NODE ENM(objtype) - PARAM 0 0 0 %s\n" % label("Kind of element"))
    for ch in CHAPTER_ORDER:
        cond = "COND(objkind=%s)" % KIND[ch] if ch in KIND else "COND"
        w("    SUB 0 %s %s\n" % (ch, cond))
    w("EndOfELEMENT\n")
    for ch in CHAPTER_ORDER:
        w("SUBELEMENT %s OF OBJECT\n" % ch)
        for t in [t for t in TYPES if chapter(t) == ch]:
            name = fcvName(t)
            vt, rng = valueType(t) if t < len(FCV) else ("FLT", "-")
            lab = (FCV[t] if t < len(FCV) and FCV[t] else name)
            # Earlier rules of the relation: the curve uses the last one.
            for r in range(1, ruleNumber(t)):
                w("    EAT %d %s RW NODE %s %s %s 1 0 0 %s\n" % (relId(t), name, vt, rng, group(t),
                                                               label("%s, rule %d" % (lab, r))))
            w("    EAT %d %s RWA NODE %s %s %s 1 1 1 %d %s %s\n" % (relId(t), name, vt, rng, group(t), t, name,
                                                              label(lab)))
        w("EndOfSUBELEMENT\n")
    w("EndOfELEMENTS_ATTRIBUTES\n\n")

    w("OPERATORS\n")
    for rid, name, src, sgrp, rules in OPERATORS:
        w("OPERATOR %d %s NODE SINGLE NO_OP\n" % (rid, name))
        w("    RES 0 source %s %s 1\n" % (src, sgrp))
        for i, (dst, dgrp, fan) in enumerate(rules):
            w("    ARG %d target%d %s %s 1 %s 1 0 0 -\n" % (i + 1, i + 1, dst, dgrp, "INF" if fan == 32767 else fan))
    w("EndOfOPERATORS\n")


if __name__ == "__main__":
    names = [fcvName(t) for t in TYPES]
    assert len(set(names)) == len(names), "fcurve names must be unique"
    assert all("_" not in n for n in names)
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        made = io.StringIO()
        main(made)
        with open(sys.argv[2]) as f:
            if f.read() != made.getvalue():
                sys.exit("%s is not the script's output: run make_relations_rsrc.py > Relations.rsrc" % sys.argv[2])
    else:
        main(sys.stdout)
