// Keyword layouts of the relation data blocks.
#include "dbdk/database/si_reldata_fields.h"

#include "dbdk/database/si_reldata.h"

namespace si_reldata {

namespace {

// Describes relation data records as tables, so that a block can be read or written by walking
// keywords instead of by code for each record. F ties a keyword to a value type, a byte offset and
// a count, L ties a table to its relid and record size, and keywordLayout finds the result by
// relid. Blocks made of announced value groups have simpler lists, given out by
// positionalKeywords. Offsets follow the structs by themselves, but type and count are typed by
// hand and must be changed together with the member. The tables are static, so callers keep the
// pointers and never free them.
#define F(rec, key, type, member, n) \
  Field { key, Type::type, offsetof(rec, member), n }

// Each count must equal the length of the member array: MIN_LIMIT with F32 and 3 covers the 12
// bytes of minLimit.
const Field k102[] = {
    F(SI_RelLimitTransData, "MIN_LIMIT", F32, minLimit, 3),
    F(SI_RelLimitTransData, "MAX_LIMIT", F32, maxLimit, 3),
    F(SI_RelLimitTransData, "MIN_ACTIVE", I16, minActive, 3),
    F(SI_RelLimitTransData, "MAX_ACTIVE", I16, maxActive, 3),
    F(SI_RelLimitTransData, "DAMPING", F32, damping, 2),
    F(SI_RelLimitTransData, "IS_REF_WORLD", I16, isRefWorld, 1),
    F(SI_RelLimitTransData, "IS_AREA_BOX", I16, isAreaBox, 1),
    F(SI_RelLimitTransData, "LIMIT_RADIUS", F32, limitRadius, 1),
};
// The keywords repeat those of 102, but the offsets belong to another struct. The two radian
// arrays have no keyword because they are derived from the degrees.
const Field k103[] = {
    F(SI_RelLimitRotData, "MIN_LIMIT", F32, minLimit, 3),
    F(SI_RelLimitRotData, "MAX_LIMIT", F32, maxLimit, 3),
    F(SI_RelLimitRotData, "MIN_ACTIVE", I16, minActive, 3),
    F(SI_RelLimitRotData, "MAX_ACTIVE", I16, maxActive, 3),
    F(SI_RelLimitRotData, "DAMPING", F32, damping, 2),
};
const Field k116[] = {F(SI_RelLimitReachedData, "LIMIT_REACHED", I16, limitReached, 1)};
// Table order is block order, not memory order: REF comes second here but is the last of the five
// shorts in the struct.
const Field k150[] = {
    F(SI_SymmetryData, "PLANE", I16, plane, 1),         F(SI_SymmetryData, "REF", I16, ref, 1),
    F(SI_SymmetryData, "HCLEN", I16, hclen, 1),         F(SI_SymmetryData, "FSTRT", I16, fstrt, 1),
    F(SI_SymmetryData, "FDURN", I16, fdurn, 1),         F(SI_SymmetryData, "INIT_LROT", F32, initLrot, 3),
    F(SI_SymmetryData, "INIT_GROT", F32, initGrot, 3),  F(SI_SymmetryData, "INIT_AROT", F32, initArot, 3),
};
const Field k160[] = {F(SI_RelFirstFrameData, "FIRST_FRAME", I32, firstFrame, 1)};
// SIMPLE leads the block although it lies further down in the record. The spare values have no
// row.
const Field k250[] = {
    F(SI_RelExtrudeData, "SIMPLE", I32, simple, 1),
    F(SI_RelExtrudeData, "CLOSE", I16, close, 1),
    F(SI_RelExtrudeData, "DEPTH", F32, depth, 1),
    F(SI_RelExtrudeData, "STEP", I32, step, 1),
    F(SI_RelExtrudeData, "SUBDIVISION", I32, subdivision, 1),
    F(SI_RelExtrudeData, "IS_PATCH", I16, isPatch, 1),
    F(SI_RelExtrudeData, "SPL_TYPE", I32, splType, 1),
    F(SI_RelExtrudeData, "BEVEL", I16, bevel, 1),
    F(SI_RelExtrudeData, "NB_BEVEL", I16, nbBevel, 1),
    F(SI_RelExtrudeData, "RADIUS", F32, radius, 1),
    F(SI_RelExtrudeData, "BEVEL_TOP", I16, bevelTop, 1),
    F(SI_RelExtrudeData, "BEVEL_SIDE", I16, bevelSide, 1),
    F(SI_RelExtrudeData, "BEVEL_BOTTOM", I16, bevelBottom, 1),
    F(SI_RelExtrudeData, "EXTRU_STEP", I32, extruStep, 1),
};
const Field k251[] = {
    F(SI_RelRevolveData, "CLOSE", I16, close, 1),
    F(SI_RelRevolveData, "DEGREE", F32, degree, 1),
    F(SI_RelRevolveData, "STEP", I32, step, 1),
    F(SI_RelRevolveData, "AXIS", I32, axis, 1),
    F(SI_RelRevolveData, "SUBDIVISION", I32, subdivision, 1),
    F(SI_RelRevolveData, "IS_PATCH", I16, isPatch, 1),
    F(SI_RelRevolveData, "SPL_TYPE", I32, splType, 1),
    F(SI_RelRevolveData, "REVOL_SUB", I32, revolSub, 1),
};
// CAP is placed before SUBDIVISION, the reverse of the struct; sorting the rows by member would
// change the block.
const Field k252[] = {
    F(SI_RelSkinData, "CLOSE", I16, close, 1),
    F(SI_RelSkinData, "NB_SPLINE", I32, nbSpline, 1),
    F(SI_RelSkinData, "CAP", I16, cap, 1),
    F(SI_RelSkinData, "SUBDIVISION", I32, subdivision, 1),
    F(SI_RelSkinData, "IS_PATCH", I16, isPatch, 1),
    F(SI_RelSkinData, "SPL_TYPE", I32, splType, 1),
    F(SI_RelSkinData, "NRB_UNIFORMITY", I16, nrbUniformity, 1),
    F(SI_RelSkinData, "NRB_TYPE", I16, nrbType, 1),
    F(SI_RelSkinData, "STEP", I32, step, 1),
};
const Field k253[] = {F(SI_RelParamData, "PARAMETRIZATION", I32, parametrization, 1)};
const Field k255[] = {
    F(SI_RelZipData, "INDICE_SUP", I32, indiceSup, 1), F(SI_RelZipData, "INDICE_ZIP", I32, indiceZip, 1),
    F(SI_RelZipData, "U_SUP", I16, uSup, 1),           F(SI_RelZipData, "U_ZIP", I16, uZip, 1),
    F(SI_RelZipData, "PT_DW", I32, ptDw, 1),           F(SI_RelZipData, "PT_UP", I32, ptUp, 1),
    F(SI_RelZipData, "RW_DW", I32, rwDw, 1),           F(SI_RelZipData, "RW_UP", I32, rwUp, 1),
};
// F64 states the size in memory, since location is a double, whatever precision the text has.
const Field k256[] = {
    F(SI_RelExtractData, "IN_U_DIR", I16, inUDir, 1), F(SI_RelExtractData, "IS_ISOCURVE", I32, isIsocurve, 1),
    F(SI_RelExtractData, "LOCATION", F64, location, 1), F(SI_RelExtractData, "HOLE_NO", I32, holeNo, 1),
    F(SI_RelExtractData, "TRIM_NO", I32, trimNo, 1),
};
// PROJ_CURVE has its own type and count 0 because the member is a pointer to an array of varying
// length. That length is kept in projCurveLength, which has no keyword; NB_PROJ_CURVE is a
// separate value.
const Field k257[] = {
    F(SI_RelProjectData, "PROJ_METHOD", I32, projMethod, 1),
    F(SI_RelProjectData, "PARA_AXIS", F64, paraAxis, 3),
    F(SI_RelProjectData, "PERSP_AXIS", F64, perspAxis, 3),
    F(SI_RelProjectData, "COORDI", I32, coordi, 1),
    F(SI_RelProjectData, "TRIM_REGION", I32, trimRegion, 1),
    F(SI_RelProjectData, "NB_PROJ_CURVE", I32, nbProjCurve, 1),
    F(SI_RelProjectData, "PROJ_CURVE", ProjCurve, projCurve, 0),
    F(SI_RelProjectData, "SURF_OPERATOR", I32, surfOperator, 1),
};

#undef F

// The size is that of the whole record, including members without a keyword. The field count needs
// a real array: k102 has 8 rows, so nbFields is 8.
#define L(id, rec, table) \
  Layout { id, sizeof(rec), table, static_cast<int>(sizeof(table) / sizeof(table[0])) }

// A new keyword block needs both a field table and a row here, or keywordLayout returns null for
// it.
const Layout kLayouts[] = {
    L(102, SI_RelLimitTransData, k102), L(103, SI_RelLimitRotData, k103), L(116, SI_RelLimitReachedData, k116),
    L(150, SI_SymmetryData, k150),      L(160, SI_RelFirstFrameData, k160), L(250, SI_RelExtrudeData, k250),
    L(251, SI_RelRevolveData, k251),    L(252, SI_RelSkinData, k252),     L(253, SI_RelParamData, k253),
    L(255, SI_RelZipData, k255),        L(256, SI_RelExtractData, k256), L(257, SI_RelProjectData, k257),
};

#undef L

// The announced counts add up to 10, which is not the length of a record:
// SI_elemdictStoreRelationData fills 7 floats for 220 and 9 for 230.
const Announce kFitting[] = {{"SCLE", 3}, {"ROLL", 1}, {"ROTN", 3}, {"TRNS", 3}};
// Here 5 + 5 + 2 + 2 + 2 gives 16, the number of floats stored for relation 800, in the same
// order.
const Announce kDynamics[] = {{"ROOTCPOS", 5}, {"ROOTCORI", 5}, {"COLL", 2}, {"WIND", 2}, {"GRAV", 2}};
const Announce kObstacle[] = {{"OBST", 1}};

}  // namespace

const Layout* keywordLayout(std::int32_t relid) {
  for (const Layout& l : kLayouts)
    if (l.relid == relid) return &l;
  return nullptr;
}

// nb is written on each path and must not be null. The numbers repeat the array lengths and have
// to be kept in step with them.
const Announce* positionalKeywords(std::int32_t relid, int* nb) {
  switch (relid) {
    case 220: case 221: case 230: case 231: *nb = 4; return kFitting;
    case 800: *nb = 5; return kDynamics;
    case 807: *nb = 1; return kObstacle;
    default: *nb = 0; return nullptr;
  }
}

}  // namespace si_reldata
