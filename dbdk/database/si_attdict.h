// The attribute dictionary: the animatable parameters of every element
// kind and operator, as a tree of named groups, and the fcurve types each
// attribute animates. Filled by the section reader of the relation
// resource file, then only queried.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct SI_AttCond {
  int attribute = -1;       // index of the attribute tested, -1 unknown
  std::vector<int> codes;   // accepted value codes, -1 for unknown names
};

struct SI_AttGroup {
  std::string name;
  std::int16_t first = 1;  // 0 only for the first top-level group
  int kind = 0;            // 0 element or sub-group, 1 operator
  std::vector<int> attributes;
  std::shared_ptr<SI_AttCond> cond;
  std::deque<SI_AttGroup> subs;  // a deque: groups keep their addresses
};

// An index path holds the top-level group, up to four sub-groups and the
// position in the group's list.
inline constexpr int SI_ATT_MAX_PATH = 6;
inline constexpr int SI_ATT_MAX_SUBLEVELS = SI_ATT_MAX_PATH - 2;

struct SI_Attribute {
  int ownerKind = 0;
  std::int16_t ownerId = 0;
  std::int16_t pathLength = 0;
  std::int16_t path[SI_ATT_MAX_PATH] = {};
  int id = 0;
  std::string name;
  std::string label;
  bool hasLabel = false;
  std::int16_t access = 0;
  std::int16_t topology = 0;
  int valueType = 1;
  std::int16_t enumType = 0;
  float low = 0;
  int lowMode = 0;
  std::int16_t lowInclusive = 1;
  float high = 0;
  int highMode = 0;
  std::int16_t highInclusive = 1;
  std::int16_t group = 0;
  std::int16_t rank = 0;
  std::int16_t fanOut = 0;
  std::int16_t nbFcurves = 0;
  std::vector<std::int16_t> fcvTypes;
  std::vector<std::string> fcvNames;
  std::int16_t display = 0;
};

struct SI_FcvIndexEntry {
  int attribute, slot, flag;
};

struct SI_AttDict {
  std::deque<SI_AttGroup> groups;
  std::vector<SI_Attribute> attributes;
  std::vector<SI_FcvIndexEntry> index;
  int nbIndex = 0;
  std::int16_t dirty = 1;
  // The last successful lookup by type (position, type), for repeated and
  // consecutive types; forgotten when the index is rebuilt.
  mutable int lastPos = -1, lastType = -1;
};

extern SI_AttDict SI_ATD;

void SI_attdictInit(SI_AttDict* d);
int si_attdictInitAttribute(SI_Attribute* a);
// The new top-level group.
SI_AttGroup* si_attdictAddAttribGroup(SI_AttDict* d, const char* name, std::shared_ptr<SI_AttCond> cond, int kind);
// The new sub-group; null without a group.
SI_AttGroup* si_attdictAddAttribSubGroup(SI_AttGroup* g, const char* name, std::shared_ptr<SI_AttCond> cond);
// Appends a copy of a; its index.
int si_attdictAddAttribute(SI_AttDict* d, SI_AttGroup* g, const SI_Attribute& a);
void si_attdictAllocateFcurveArray(SI_Attribute* a, int n);

SI_AttGroup* si_attdictAttribSubGroupGetByName(SI_AttGroup* g, const char* name);
SI_AttGroup* SI_attdictAttribGroupGetByName(SI_AttDict* d, const char* name);
// Depth of a group below its top-level group (0 for a top-level one), -1
// when it is not in the dictionary.
int si_attdictGroupDepth(const SI_AttDict* d, const SI_AttGroup* g);
int si_attdictAttributeFindNoCase(const SI_AttDict* d, const char* name);

int SI_attdictCountAnimatedParams(SI_AttDict* d);
void SI_attdictSortAttribFromFcurveIds(SI_AttDict* d);
void SI_attdictUpdateIndexes(SI_AttDict* d);

int SI_attdictFindFcurve(const SI_AttDict* d, int type);
int SI_attdictGetFcurveFromName(const SI_AttDict* d, const char* name);
int SI_attdictGetGroupCustomFcurve();
int SI_attdictGetGroupFromFcurve(const SI_AttDict* d, int type);
const char* SI_attdictGetNameFromFcurve(const SI_AttDict* d, int type);
int SI_attdictGetInfoFromFcurve(const SI_AttDict* d, int type, int* id, int* group, int* number, int* position);
