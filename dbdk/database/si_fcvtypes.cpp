// Fixed fcurve-type tables.
#include "dbdk/database/si_fcvtypes.h"

#include <cstring>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_chapters.h"

// Answers questions about function-curve types and chapters from fixed tables, or, for group, name
// and attribute position, by asking the dictionary SI_ATD. The chapter table holds member pointers
// instead of ids, so SI_cid is read afresh on each call and the ids may be filled in at run time.
// A chapter or type that no table row covers gives -1.
std::int32_t SI_relGetAnimFRelFromChapter(std::int32_t chapter) {
  const struct {
    std::int32_t SI_ChapterIds::*id;
    std::int32_t relation;
  } kTable[] = {
      {&SI_ChapterIds::MODELS, 15000},     {&SI_ChapterIds::WAVES, 15001},      {&SI_ChapterIds::SHAPES, 15010},
      {&SI_ChapterIds::CLUSTERS, 15002},   {&SI_ChapterIds::MATERIALS, 15003},  {&SI_ChapterIds::TEXTURES2D, 15005},
      {&SI_ChapterIds::TEXTURES3D, 15006}, {&SI_ChapterIds::LIGHTS, 15008},     {&SI_ChapterIds::LATTICES, 15009},
      {&SI_ChapterIds::CAMERAS, 15007},    {&SI_ChapterIds::SCENES, 15004},
  };
  for (const auto& row : kTable)
    if (SI_cid.*row.id == chapter) return row.relation;
  return -1;
}

int DK_fcvGetDKidFromType(int type) {
  // Runs of consecutive types mapped to consecutive slots.
  struct Run {
    int first, last, slot;
  };
  static constexpr Run kRuns[] = {
      {0, 0, 0},       {1, 8, 0},       {9, 21, 0},      {22, 32, 0},     {33, 44, 0},     {45, 53, 0},
      {54, 59, 12},    {60, 65, 0},     {66, 67, 13},    {68, 78, 0},     {79, 81, 12},    {82, 84, 16},
      {85, 87, 20},    {88, 90, 24},    {91, 106, 28},   {107, 113, 0},   {114, 120, 0},   {121, 129, 0},
      {130, 138, 0},   {139, 141, 8},   {142, 147, 13},  {148, 153, 11},  {154, 154, -1},  {155, 155, 44},
      {156, 156, 11},  {157, 157, 15},  {158, 158, 19},  {159, 159, 23},  {160, 160, 27},  {161, 162, 12},
      {163, 174, 0},   {175, 175, 11},  {176, 176, 17},  {177, 177, 19},  {178, 178, 12},  {179, 189, -2},
      {190, 197, -1},  {198, 205, 0},   {206, 214, 14},  {215, 220, 18},  {221, 256, 15},  {257, 258, 18},
  };
  // A slot of 0 or more is the start of its run: type 80 lies in 79..81 at slot 12 and gives 12 +
  // 1 = 13. A negative slot is a code for the whole run and is returned as it is, so 185 gives -2.
  for (const Run& r : kRuns)
    if (type >= r.first && type <= r.last) return r.slot < 0 ? r.slot : r.slot + (type - r.first);
  return -1;
}

int si_attdictFcurveRuleNumber(int type) {
  if (type == 7 || type == 9 || type == 10 || type == 31 || type == 32 || (type >= 107 && type <= 138) || type == 172)
    return 3;
  if (type >= 233 && type <= 256) return 2;
  return 1;
}

int SI_fcvGetRelGrpFromType(int type) { return SI_attdictGetGroupFromFcurve(&SI_ATD, type); }

const char* SI_fcvGetNameFromType(int type) { return SI_attdictGetNameFromFcurve(&SI_ATD, type); }

const char* SI_fcvGetName(const void* fcurve) {
  std::int16_t type;
  // Copies the two bytes out, so the record's address needs no particular alignment; fcurve must
  // not be null.
  std::memcpy(&type, fcurve, sizeof type);
  return SI_fcvGetNameFromType(type);
}

void SI_fcvGetRelInfo(int type, int* relId, int* rule, int* position) {
  // The dictionary call also delivers the group, which is dropped here; SI_fcvGetRelGrpFromType
  // answers it.
  int group;
  SI_attdictGetInfoFromFcurve(&SI_ATD, type, relId, &group, rule, position);
}
