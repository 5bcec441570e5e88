// Stand-ins until t79r (description entries, the expressions file) and t80s
// (hierarchy-animation records) land: small working bodies so that a scene
// load runs end to end meanwhile.
#include <cstdlib>
#include <cstring>

#include "dbdk/database/si_standins_t80l.h"
#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Reads description-file words into the current scene and into an element's display fields, and
// keeps hierarchy-animation records as rows of parallel item arrays. The text readers share
// SI_dbInToken, where the word just read is found. Play control runs until EndOfPLAYCTRL or the
// end of the stream; FRAME takes start, end, current and step in that order, and numbers are
// consumed even without a scene so that the next word is a keyword again. A record is allocated,
// given rows, then items by row index, then disposed of. The two binary readers walk 16-bit tags.
void SI_dbReadPlayControlInfo(DK_Stream* stream) {
  DK_Scene* s = SIDK_GlbScn;
  auto next = [&]() -> long { return SI_fileTokenRead(stream) || !SI_dbInToken.empty() ? dk_atoi(SI_dbInToken.c_str()) : 0; };
  while (SI_fileTokenRead(stream) || !SI_dbInToken.empty()) {
    if (SI_dbInToken == "EndOfPLAYCTRL") return;
    if (SI_dbInToken == "FRAME") {
      long v[4];
      for (long& x : v) x = next();
      if (s) s->startFrame = short(v[0]), s->endFrame = short(v[1]), s->currentFrame = short(v[2]), s->frameStep = short(v[3]);
    } else if (SI_dbInToken == "PAUSE") {
      const long v = next();
      if (s) s->pause = short(v);
    } else if (SI_dbInToken == "RATE") {
      SI_fileTokenRead(stream);
      const float v = dk_atof(SI_dbInToken.c_str());
      if (s) s->rate = short(v);
    }
    if (dk_ended(stream)) return;
  }
}

void SI_dbReadElementWireColor(SI_Elem* elem, DK_Stream* stream) {
  SI_fileTokenRead(stream);
  const int a = dk_atoi(SI_dbInToken.c_str());
  SI_fileTokenRead(stream);
  const int b = dk_atoi(SI_dbInToken.c_str());
  // The sum is made in 64 bits and then narrowed to 16: a = 3 and b = 2 give 3 + 128 + 42 = 173.
  // Both tokens are consumed even when elem is null.
  if (elem) elem->wireColour = std::int16_t(static_cast<long long>(a) + 64LL * b + 42);
}

void SI_dbReadElementDisplay(SI_Elem* elem, DK_Stream* stream) {
  SI_fileTokenRead(stream);
  const int flag = dk_atoi(SI_dbInToken.c_str());
  SI_fileTokenRead(stream);
  const int mode = dk_atoi(SI_dbInToken.c_str());
  if (elem) elem->displayFlag = flag, elem->displayMode = mode;
}

void* SI_elemdictReadExpressions(SI_ElemDict*, const char*, int) { return nullptr; }

SI_Hieranim* SI_hieranimAllocate(std::int32_t chapter) {
  auto* h = static_cast<SI_Hieranim*>(std::calloc(1, sizeof(SI_Hieranim)));
  if (h) h->chapter = chapter;
  return h;
}

void SI_hieranimDispose(SI_Hieranim* h) {
  if (!h) return;
  for (std::int32_t i = 0; i < h->nbRows; ++i) {
    SI_HieranimRow& r = h->rows[i];
    // The record owns items of kind 1 only; for other kinds just the pointer is dropped.
    for (std::int32_t k = 0; k < r.nbItems; ++k)
      if (r.kinds[k] == 1) std::free(r.items[k]);
    std::free(r.name), std::free(r.kinds), std::free(r.relids), std::free(r.occids), std::free(r.items);
    std::free(r.sel), std::free(r.act);
  }
  // The record itself stays allocated, empty, so a second call finds nothing to free.
  std::free(h->rows);
  h->rows = nullptr;
  h->nbRows = 0;
}

// Answers the new row's index (0 for the first), or -1 with the old rows intact. Growing may move
// the array, so keep indices across calls, not row references. h must not be null.
std::int32_t SI_hieranimAddElem(SI_Hieranim* h, const char* name, std::int32_t father) {
  auto* rows = static_cast<SI_HieranimRow*>(std::realloc(h->rows, sizeof(SI_HieranimRow) * (h->nbRows + 1)));
  if (!rows) return -1;
  h->rows = rows;
  SI_HieranimRow& r = rows[h->nbRows];
  // Null arrays and a zero item count let st_grow start from nothing, as realloc of null
  // allocates.
  std::memset(&r, 0, sizeof r);
  r.name = dk_strdup(name ? name : "");
  r.father = father;
  return h->nbRows++;
}

template <typename T>
static bool st_grow(T*& array, std::int32_t n) {
  T* p = static_cast<T*>(std::realloc(array, sizeof(T) * (n + 1)));
  if (!p) return false;
  array = p;
  return true;
}

void SI_hieranimAddItem(SI_Hieranim* h, std::int32_t row, std::int16_t kind, std::int32_t relid, std::int16_t occid,
                        std::int16_t active, void* item) {
  if (!h || row < 0 || row >= h->nbRows) return;
  SI_HieranimRow& r = h->rows[row];
  const std::int32_t n = r.nbItems;
  // If one array cannot grow, those before it merely have a spare place: nbItems is raised last,
  // so all six still agree on n items.
  if (!st_grow(r.kinds, n) || !st_grow(r.relids, n) || !st_grow(r.occids, n) || !st_grow(r.items, n) || !st_grow(r.sel, n) ||
      !st_grow(r.act, n))
    return;
  r.kinds[n] = kind, r.relids[n] = relid, r.occids[n] = occid, r.items[n] = item, r.sel[n] = 1, r.act[n] = active;
  r.nbItems = n + 1;
}

static bool st_readTag(DK_Stream* s, std::int16_t* v) { return SI_byteswap_fread(v, 2, 1, s) == 1; }

// Tag 3 names the chapter, 1 starts a row, 2 gives the last row's father; 0, another tag or a
// failed read ends the loop, and the answer is 1 in each case.
int si_hieranimBinaryRead(SI_ElemDict* dict, SI_Hieranim* h, DK_Stream* s) {
  std::int16_t tag = 0;
  char* pending = nullptr;
  while (st_readTag(s, &tag) && tag != 0) {
    if (tag == 3) {
      char* chap = SI_stringBinaryRead(s);
      const std::int32_t c = chap ? SI_elemdictFindListByName(dict, chap) : -1;
      if (c >= 0) h->chapter = c;
      std::free(chap);
    } else if (tag == 1) {
      std::free(pending);
      pending = SI_stringBinaryRead(s);
      // The name is copied, so pending is still freed here. The father stays -1 unless a tag 2
      // follows.
      SI_hieranimAddElem(h, pending, -1);
    } else if (tag == 2) {
      std::int16_t father = -1;
      if (!st_readTag(s, &father)) break;
      if (h->nbRows > 0) h->rows[h->nbRows - 1].father = father;
    } else {
      break;
    }
  }
  std::free(pending);
  return 1;
}

// Only tag 1 sets *row and only tag 6 sets *subIndex, so the caller initialises both.
int SI_elemdictReadAnimation(void*, DK_Stream* s, DK_Fcurve** curve, std::int16_t* noCurve, std::int16_t* row,
                             std::int32_t* relid, std::int16_t* subIndex, void*, std::int16_t* active) {
  *curve = nullptr, *noCurve = 0, *active = 1, *relid = -1;
  bool seen = false;
  std::int16_t tag = 0, v = 0;
  while (st_readTag(s, &tag) && tag != 0 && tag != 99) {
    if (tag == 2) {
      std::free(SI_stringBinaryRead(s));
      continue;
    }
    // Tags outside 1 to 7 are taken to carry no value; tag 3 has one, read and dropped below.
    if (tag < 1 || tag > 7) continue;
    if (!st_readTag(s, &v)) return 0;
    switch (tag) {
      case 1: *row = v, seen = true; break;
      case 4: *noCurve = v; break;
      case 5: *relid = v; break;
      case 6: *subIndex = v; break;
      case 7: *active = v; break;
      default: break;
    }
  }
  if (dk_ended(s) && tag != 0 && tag != 99) return 0;
  // The curve's data follows the closing tag directly, so it is read only after the loop, and only
  // when a row was named and tag 4 did not say otherwise.
  if (seen && *noCurve == 0) return DK_fcurveBinaryRead(s, curve, 0);
  return seen ? 1 : 0;
}

// The load disposes of the dictionary right after sorting: nothing a caller
// sees depends on the order until the sorting lands.
void SI_elemdictSortHierElements(SI_ElemDict*, std::int32_t) {}
