// The fixed tables of function-curve types: the animation relation of each
// chapter, a type's slot in its element record, and the rule number of a
// type's attribute relation. (What a type animates, its database name and
// group come from the attribute dictionary of the relation resource file.)
#pragma once

#include <cstdint>

// 15000..15010 by chapter (SI_cid), -1 for chapters without fcurves.
std::int32_t SI_relGetAnimFRelFromChapter(std::int32_t chapter);
// Index in the fcurve array of the record holding the type; -1 none, -2
// for the dynamics and fog types.
int DK_fcvGetDKidFromType(int type);
// 3, 2 or 1.
int si_attdictFcurveRuleNumber(int type);

// What a type animates, from the attribute dictionary SI_ATD: relation
// group (5 by default), name ("notfound"), and the attribute's id, rule
// number and the curve's position in it (0, 1, 1 by default).
int SI_fcvGetRelGrpFromType(int type);
const char* SI_fcvGetNameFromType(int type);
// fcurve: a record whose first field is the 16-bit type.
const char* SI_fcvGetName(const void* fcurve);
void SI_fcvGetRelInfo(int type, int* relId, int* rule, int* position);
