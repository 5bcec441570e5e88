// The attribute dictionary: building, lookups by name and by fcurve type.
#include "dbdk/database/si_attdict.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "dbdk/database/si_fcvtypes.h"

// Holds a dictionary of attributes and answers which attribute an animation curve type or name
// belongs to. Groups form a tree whose nodes refer to attributes by position in one flat list, and
// each attribute has parallel slots for its curve types and names. Once the attributes are in,
// SI_attdictSortAttribFromFcurveIds builds an index of slots ordered by type, on which the curve
// lookups rest. Attributes added later stay out of the lookups until it runs again.
// SI_attdictUpdateIndexes separately gives each grouped attribute its path through the tree.
SI_AttDict SI_ATD;

namespace {
// Answered ahead of any search by the functions below, whatever the dictionary contains.
constexpr int kCustomFcurve = 566;
// Also the group reported for a type that no attribute has.
constexpr int kCustomGroup = 5;

// Compares addresses, not names, so two groups of the same name stay distinct; -1 means want is
// not in this subtree.
int depthOf(const SI_AttGroup& g, const SI_AttGroup* want, int depth) {
  if (&g == want) return depth;
  for (const SI_AttGroup& s : g.subs) {
    const int d = depthOf(s, want, depth + 1);
    if (d >= 0) return d;
  }
  return -1;
}

// The first depth entries of path lead to g, and each attribute appends its place within g. The
// third attribute in the second subgroup of the first group gets 0, 1, 2 with length 3.
void updatePaths(SI_AttDict* d, const SI_AttGroup& g, std::int16_t* path, int depth) {
  for (std::size_t k = 0; k < g.attributes.size(); ++k) {
    SI_Attribute& a = d->attributes[g.attributes[k]];
    std::copy(path, path + depth, a.path);
    a.path[depth] = std::int16_t(k);
    a.pathLength = std::int16_t(depth + 1);
  }
  // The reader refuses deeper groups; a path never outgrows its array.
  if (depth + 1 >= SI_ATT_MAX_PATH) return;
  for (std::size_t j = 0; j < g.subs.size(); ++j) {
    // All siblings reuse this one slot; that works because attributes copy the path rather than
    // point to it.
    path[depth] = std::int16_t(j);
    updatePaths(d, g.subs[j], path, depth + 1);
  }
}

// An index entry holds no type itself, so it is only good while the attribute keeps its slots.
int typeAt(const SI_AttDict* d, const SI_FcvIndexEntry& e) {
  return d->attributes[e.attribute].fcvTypes[e.slot];
}
}  // namespace

void SI_attdictInit(SI_AttDict* d) {
  d->groups.clear();
  d->attributes.clear();
  d->index.clear();
  d->nbIndex = 0;
  d->dirty = 1;
  // -1 switches off the remembered position in SI_attdictFindFcurve.
  d->lastPos = d->lastType = -1;
}

int si_attdictInitAttribute(SI_Attribute* a) {
  *a = SI_Attribute{};
  return 1;
}

SI_AttGroup* si_attdictAddAttribGroup(SI_AttDict* d, const char* name, std::shared_ptr<SI_AttCond> cond, int kind) {
  SI_AttGroup& g = d->groups.emplace_back();
  g.name = name ? name : "";
  // The size is taken after the insertion, so the first group gets 0 and every later one 1.
  g.first = d->groups.size() == 1 ? 0 : 1;
  g.kind = kind;
  g.cond = std::move(cond);
  d->dirty = 1;
  return &g;
}

SI_AttGroup* si_attdictAddAttribSubGroup(SI_AttGroup* g, const char* name, std::shared_ptr<SI_AttCond> cond) {
  if (!g) return nullptr;
  SI_AttGroup& s = g->subs.emplace_back();
  s.name = name ? name : "";
  s.cond = std::move(cond);
  return &s;
}

// Stores a copy, so later changes to the caller's attribute don't reach the dictionary. Without a
// group the attribute can still be found by curve type, but it gets no path.
int si_attdictAddAttribute(SI_AttDict* d, SI_AttGroup* g, const SI_Attribute& a) {
  d->attributes.push_back(a);
  d->dirty = 1;
  const int at = int(d->attributes.size()) - 1;
  if (g) g->attributes.push_back(at);
  return at;
}

// Drops earlier contents and keeps both arrays the same length, so one slot number serves type and
// name. A type stays -1 until it is filled in; a negative n counts as 0.
void si_attdictAllocateFcurveArray(SI_Attribute* a, int n) {
  if (n < 0) n = 0;
  a->nbFcurves = std::int16_t(n);
  a->fcvTypes.assign(std::size_t(n), -1);
  a->fcvNames.assign(std::size_t(n), std::string());
}

// Tests g itself, then its subgroups depth first; the first exact match wins.
SI_AttGroup* si_attdictAttribSubGroupGetByName(SI_AttGroup* g, const char* name) {
  if (!g || !name) return nullptr;
  if (g->name == name) return g;
  for (SI_AttGroup& s : g->subs)
    if (SI_AttGroup* f = si_attdictAttribSubGroupGetByName(&s, name)) return f;
  return nullptr;
}

SI_AttGroup* SI_attdictAttribGroupGetByName(SI_AttDict* d, const char* name) {
  for (SI_AttGroup& g : d->groups)
    if (SI_AttGroup* f = si_attdictAttribSubGroupGetByName(&g, name)) return f;
  return nullptr;
}

// A top group has depth 0 and its direct subgroups 1; a group outside the dictionary, or null,
// gives -1.
int si_attdictGroupDepth(const SI_AttDict* d, const SI_AttGroup* g) {
  for (const SI_AttGroup& top : d->groups) {
    const int depth = depthOf(top, g, 0);
    if (depth >= 0) return depth;
  }
  return -1;
}

int si_attdictAttributeFindNoCase(const SI_AttDict* d, const char* name) {
  for (std::size_t i = 0; i < d->attributes.size(); ++i)
    if (strcasecmp(d->attributes[i].name.c_str(), name) == 0) return int(i);
  return -1;
}

int SI_attdictCountAnimatedParams(SI_AttDict* d) {
  int n = 0;
  for (const SI_Attribute& a : d->attributes) n += int(a.fcvTypes.size());
  // Counting also updates nbIndex, so this is more than a query.
  d->nbIndex = n;
  return n;
}

// Makes one entry per curve slot. With types 12, 10 in attribute 0 and 11 in attribute 1, the
// order becomes attribute 0 slot 1, attribute 1 slot 0, attribute 0 slot 0. The stable sort keeps
// equal types in attribute order.
void SI_attdictSortAttribFromFcurveIds(SI_AttDict* d) {
  if (!d || d->groups.empty()) return;
  d->index.clear();
  d->index.reserve(std::size_t(SI_attdictCountAnimatedParams(d)));
  for (std::size_t i = 0; i < d->attributes.size(); ++i)
    for (std::size_t k = 0; k < d->attributes[i].fcvTypes.size(); ++k)
      d->index.push_back({int(i), int(k), 0});
  std::stable_sort(d->index.begin(), d->index.end(), [d](const SI_FcvIndexEntry& a, const SI_FcvIndexEntry& b) {
    return typeAt(d, a) < typeAt(d, b);
  });
  d->dirty = 0;
  // The remembered position refers to the old order and has to be dropped.
  d->lastPos = d->lastType = -1;
}

// Paths depend on the order of groups and attributes, so they have to be computed again after
// either changes.
void SI_attdictUpdateIndexes(SI_AttDict* d) {
  std::int16_t path[SI_ATT_MAX_PATH] = {};
  for (std::size_t i = 0; i < d->groups.size(); ++i) {
    path[0] = std::int16_t(i);
    updatePaths(d, d->groups[i], path, 1);
  }
}

// Returns a position in the sorted index, not an attribute number, or -1. It updates the
// remembered position even through a const pointer.
int SI_attdictFindFcurve(const SI_AttDict* d, int type) {
  if (!d || d->attributes.empty() || d->index.empty()) return -1;
  const int n = int(d->index.size());
  if (d->lastPos >= 0 && d->lastPos < n) {
    if (type == d->lastType) return d->lastPos;
    // Curves of one attribute are often asked for in turn: after type 20 in slot 0, type 21 is
    // taken from slot 1 without a search. Both the attribute and the next index entry must agree,
    // otherwise the search below decides.
    if (type == d->lastType + 1 && d->lastPos + 1 < n) {
      const SI_FcvIndexEntry& e = d->index[d->lastPos];
      const SI_FcvIndexEntry& next = d->index[d->lastPos + 1];
      const SI_Attribute& a = d->attributes[e.attribute];
      if (e.slot + 1 < int(a.fcvTypes.size()) && a.fcvTypes[e.slot + 1] == type && next.attribute == e.attribute &&
          next.slot == e.slot + 1) {
        d->lastPos += 1;
        d->lastType = type;
        return d->lastPos;
      }
    }
  }
  // Needs the index sorted by type. If several entries share the type, the one the halving meets
  // first is returned.
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int t = typeAt(d, d->index[mid]);
    if (t == type) {
      d->lastPos = mid;
      d->lastType = type;
      return mid;
    }
    if (t < type) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

int SI_attdictGetFcurveFromName(const SI_AttDict* d, const char* name) {
  if (!d || !name || d->attributes.empty() || d->index.empty()) return -1;
  // Goes through the index in type order, so a name used by several curves gives the lowest type.
  for (const SI_FcvIndexEntry& e : d->index)
    if (d->attributes[e.attribute].fcvNames[e.slot] == name) return typeAt(d, e);
  // Visibility curves older files name without an attribute.
  if (std::strcmp(name, "hidden") == 0) return 175;
  if (std::strcmp(name, "camhid") == 0) return 177;
  if (std::strcmp(name, "lighid") == 0) return 176;
  if (std::strcmp(name, "t2norm") == 0) return 43;
  return -1;
}

int SI_attdictGetGroupCustomFcurve() { return kCustomGroup; }

int SI_attdictGetGroupFromFcurve(const SI_AttDict* d, int type) {
  if (type == kCustomFcurve) return kCustomGroup;
  const int at = SI_attdictFindFcurve(d, type);
  if (at < 0) return kCustomGroup;
  return d->attributes[d->index[at].attribute].group;
}

// Never returns null. A found name points into the dictionary and lasts only as long as that
// attribute's string.
const char* SI_attdictGetNameFromFcurve(const SI_AttDict* d, int type) {
  if (type == kCustomFcurve) return "notfound";
  const int at = SI_attdictFindFcurve(d, type);
  if (at < 0) return "notfound";
  const SI_FcvIndexEntry& e = d->index[at];
  return d->attributes[e.attribute].fcvNames[e.slot].c_str();
}

// Returns the rule number, 0 for the custom type or an empty dictionary, and -1 for an unknown
// type. The outputs get their defaults first, so they are set in every case.
int SI_attdictGetInfoFromFcurve(const SI_AttDict* d, int type, int* id, int* group, int* number, int* position) {
  *id = 0;
  *group = kCustomGroup;
  *number = 1;
  *position = 1;
  if (type == kCustomFcurve || !d || d->attributes.empty() || d->index.empty()) return 0;
  const int at = SI_attdictFindFcurve(d, type);
  if (at < 0) return -1;
  // The position is 0 if the attribute has a single curve, otherwise the slot counted from 1: the
  // last of three curves gives 3.
  const SI_FcvIndexEntry& e = d->index[at];
  const SI_Attribute& a = d->attributes[e.attribute];
  *id = a.id;
  *group = a.group;
  *number = si_attdictFcurveRuleNumber(type);
  *position = a.fcvTypes.size() == 1 ? 0 : e.slot + 1;
  return *number;
}
