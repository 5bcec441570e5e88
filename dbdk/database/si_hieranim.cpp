// Hierarchy-animation records, their element list and animation records.
#include "dbdk/database/si_hieranim.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

namespace {

// Keeps a growable table of hierarchy rows, each with a name, a father number and parallel arrays
// of items, and moves it through a tagged binary stream. SI_hieranimReadFrom takes the header,
// then the element list, then animation records until one cannot be read, and hangs each on the
// row whose index it carries; rows must therefore keep their list order. Items of kind 0 are
// curves that disposing of the record does not free, so SI_hieranimDisposeCurves has to come first
// when nothing else holds them. A failed growth leaves the array pointer as it was.
template <class T>
bool growByOne(T*& array, std::int32_t count) {
  void* p = dk_realloc(array, sizeof(T) * std::size_t(count + 1));
  if (!p) return false;
  array = static_cast<T*>(p);
  return true;
}

void freeRow(SI_HieranimRow& r) {
  // Only items of kind 1 are plain memory belonging to the row; the others are left alone, and
  // their pointers are lost with the items array.
  for (std::int32_t i = 0; i < r.nbItems; ++i)
    if (r.kinds && r.kinds[i] == 1 && r.items) std::free(r.items[i]);
  std::free(r.name);
  std::free(r.kinds);
  std::free(r.relids);
  std::free(r.occids);
  std::free(r.items);
  std::free(r.sel);
  std::free(r.act);
  r = SI_HieranimRow{};
}

}  // namespace

// Overwrites the fields without freeing what they held, so a record with rows must go through
// SI_hieranimDispose first.
void SI_hieranimInit(SI_Hieranim* record, std::int32_t chapter) {
  if (!record) return;
  record->nbRows = 0;
  record->rows = nullptr;
  record->capacity = 0;
  record->chapter = chapter;
}

SI_Hieranim* SI_hieranimAllocate(std::int32_t chapter) {
  auto* r = static_cast<SI_Hieranim*>(dk_malloc(sizeof(SI_Hieranim)));
  SI_hieranimInit(r, chapter);
  return r;
}

void SI_hieranimDispose(SI_Hieranim* record) {
  if (!record) return;
  for (std::int32_t i = 0; i < record->nbRows; ++i) freeRow(record->rows[i]);
  std::free(record->rows);
  // Keeps the chapter and leaves an empty record ready for new rows; the record's own memory stays
  // with the caller.
  SI_hieranimInit(record, record->chapter);
}

std::int32_t SI_hieranimAddElem(SI_Hieranim* record, const char* name, std::int32_t father) {
  if (!record) return -1;
  if (record->nbRows == record->capacity) {
    // Rows double, so a hierarchy of many elements is listed in linear time.
    const std::int32_t cap = record->capacity ? record->capacity * 2 : 4;
    void* p = dk_realloc(record->rows, sizeof(SI_HieranimRow) * std::size_t(cap));
    if (!p) return -1;
    record->rows = static_cast<SI_HieranimRow*>(p);
    record->capacity = cap;
  }
  // Taken after the growth, which may have moved the rows. Added capacity is not initialised, so
  // the row is reset before its fields are set.
  SI_HieranimRow& r = record->rows[record->nbRows];
  r = SI_HieranimRow{};
  r.name = dk_strdup(name ? name : "");
  r.father = father;
  return record->nbRows++;
}

std::int32_t SI_hieranimFindElemIndex(const SI_Hieranim* record, const char* name) {
  if (!record || !name) return -1;
  for (std::int32_t i = 0; i < record->nbRows; ++i)
    if (record->rows[i].name && std::strcmp(record->rows[i].name, name) == 0) return i;
  return -1;
}

void SI_hieranimAddItem(SI_Hieranim* record, std::int32_t row, std::int16_t kind, std::int32_t relid,
                        std::int16_t occid, std::int16_t active, void* item) {
  if (!record || row < 0 || row >= record->nbRows) return;
  SI_HieranimRow& r = record->rows[row];
  const std::int32_t n = r.nbItems;
  // The count rises only after all six arrays have grown. If one fails, those already grown merely
  // have a spare slot, and the item is not added.
  if (!growByOne(r.kinds, n) || !growByOne(r.relids, n) || !growByOne(r.occids, n) || !growByOne(r.items, n) ||
      !growByOne(r.sel, n) || !growByOne(r.act, n))
    return;
  r.kinds[n] = kind;
  r.relids[n] = relid;
  r.occids[n] = occid;
  r.items[n] = item;
  r.sel[n] = 1;
  r.act[n] = active;
  r.nbItems = n + 1;
}

int si_hieranimBinaryWrite(const char* chapterName, const SI_Hieranim* record, DK_Stream* stream) {
  if (!stream) return 0;
  // The layout is tag 3 with the chapter name, then tag 1 with a name and tag 2 with a father for
  // each row, then tag 0. A null record gives just the chapter and the end tag.
  bool ok = dk_writeI16(stream, 3);
  DK_stringWriteBinary(stream, chapterName ? chapterName : "");
  for (std::int32_t i = 0; record && i < record->nbRows; ++i) {
    ok = ok && dk_writeI16(stream, 1);
    DK_stringWriteBinary(stream, record->rows[i].name ? record->rows[i].name : "");
    ok = ok && dk_writeI16(stream, 2) && dk_writeI16(stream, std::int16_t(record->rows[i].father));
  }
  return ok && dk_writeI16(stream, 0) ? 1 : 0;
}

int si_hieranimBinaryRead(SI_ElemDict* dict, SI_Hieranim* record, DK_Stream* stream) {
  if (!record || !stream) return 0;
  std::int16_t tag = 0;
  if (!dk_readI16(stream, &tag)) return 0;
  // A list that does not open with tag 3 names no chapter and is taken as MODELS.
  std::int32_t chapter = dict ? SI_elemdictFindListByName(dict, "MODELS") : SI_cid.MODELS;
  if (tag == 3) {
    char* name = DK_stringReadBinary(stream);
    chapter = dict && name ? SI_elemdictFindListByName(dict, name) : -1;
    std::free(name);
    if (!dk_readI16(stream, &tag)) return 0;
  }
  // Drops the record's old fields without freeing them, so the record passed in must hold no rows.
  SI_hieranimInit(record, chapter);
  char* kept = nullptr;
  while (tag != 0) {
    if (tag == 1) {
      std::free(kept);
      // The name waits here until its father arrives and completes the row; a second name in a row
      // replaces the first.
      kept = DK_stringReadBinary(stream);
    } else if (tag == 2) {
      std::int16_t father = 0;
      // Leaving with tag still 2 makes the final test report failure.
      if (!dk_readI16(stream, &father)) break;
      // A father with no name before it names no row.
      if (kept) SI_hieranimAddElem(record, kept, father);
      std::free(kept);
      kept = nullptr;
    }
    if (!dk_readI16(stream, &tag)) {
      std::free(kept);
      return 0;
    }
  }
  std::free(kept);
  return tag == 0 && !dk_ended(stream) ? 1 : 0;
}

std::int16_t SI_elemdictWriteAnimation(DK_Stream* stream, const DK_Fcurve* curve, std::int16_t row,
                                       std::int16_t noCurve, std::int32_t relid, std::int16_t sub,
                                       std::int16_t active) {
  if (!stream) return 0;
  bool ok = dk_writeI16(stream, 1) && dk_writeI16(stream, row);
  // Compared in double: a version stored as the float 2.62 is not above it.
  if (double(SI_versionOutput) > 2.62) {
    ok = ok && dk_writeI16(stream, 4) && dk_writeI16(stream, noCurve);
    // A negative relid is left out, and the reader then falls back to its own -1. Other values are
    // cut to 16 bits.
    if (relid >= 0)
      ok = ok && dk_writeI16(stream, 5) && dk_writeI16(stream, std::int16_t(relid)) && dk_writeI16(stream, 6) &&
           dk_writeI16(stream, sub);
    ok = ok && dk_writeI16(stream, 7) && dk_writeI16(stream, active);
  }
  ok = ok && dk_writeI16(stream, 0);
  if (!ok) return 0;
  // Without a curve the record ends at tag 0; the reader stops at the same point because tag 4
  // told it so.
  if (noCurve) return 1;
  return std::int16_t(DK_fcurveBinaryWrite(stream, curve) ? 1 : 0);
}

std::int16_t SI_elemdictReadAnimation(void*, DK_Stream* stream, DK_Fcurve** curve, std::int16_t* noCurve,
                                      std::int16_t* row, std::int32_t* relid, std::int16_t* sub, void*,
                                      std::int16_t* active) {
  // These defaults stand for tags the record lacks, as in the short form written for output
  // versions up to 2.62: a curve follows, no relid, active.
  std::int16_t noCurveV = 0, rowV = 0, subV = 0, activeV = 1;
  std::int32_t relidV = -1;
  if (curve) *curve = nullptr;
  if (!stream) return 0;
  bool seenRow = false, ended = false;
  std::int16_t tag = 0;
  while (dk_readI16(stream, &tag)) {
    if (tag == 0 || tag == 99) {
      ended = true;
      break;
    }
    std::int16_t v = 0;
    switch (tag) {
      case 1:
        if (dk_readI16(stream, &rowV)) seenRow = true;
        break;
      case 2:
        // The string is read and dropped so that the stream stands at the next tag.
        std::free(DK_stringReadBinary(stream));
        break;
      case 3:
        dk_readI16(stream, &v);
        break;
      case 4:
        dk_readI16(stream, &noCurveV);
        break;
      case 5:
        if (dk_readI16(stream, &v)) relidV = v;
        break;
      case 6:
        dk_readI16(stream, &subV);
        break;
      case 7:
        dk_readI16(stream, &activeV);
        break;
      default:
        break;  // no value
    }
    if (dk_ended(stream)) break;
  }
  // The outputs are filled even when the record turns out incomplete, so callers must go by the
  // return value.
  if (noCurve) *noCurve = noCurveV;
  if (row) *row = rowV;
  if (relid) *relid = relidV;
  if (sub) *sub = subV;
  if (active) *active = activeV;
  // A list cut by the end of the file is no record.
  if (!ended || !seenRow) return 0;
  if (noCurveV) return 1;
  DK_Fcurve* c = nullptr;
  const int r = DK_fcurveBinaryRead(stream, &c, 0);
  // A curve cut by the end of the file is no curve.
  if (!r || dk_ended(stream)) {
    DK_fcurveDispose(&c);
    return 0;
  }
  // The curve is read even when the caller wants none, because the next record starts behind it.
  if (curve)
    *curve = c;
  else
    DK_fcurveDispose(&c);
  return std::int16_t(r);
}

SI_Hieranim* SI_hieranimReadFrom(SI_ElemDict* dict, DK_Stream* stream) {
  if (!stream) return nullptr;
  float version = 0;
  if (SI_dbfileReadBinHeader(stream, &version, nullptr) < 0) return nullptr;
  SI_Hieranim* record = SI_hieranimAllocate(-1);
  if (!record) return nullptr;
  if (!si_hieranimBinaryRead(dict, record, stream)) {
    SI_hieranimDispose(record);
    std::free(record);
    return nullptr;
  }
  for (;;) {
    DK_Fcurve* curve = nullptr;
    std::int16_t noCurve = 0, row = 0, sub = 0, active = 1;
    std::int32_t relid = -1;
    // The normal end of the data and a damaged record both stop the loop here; the items read so
    // far are kept.
    if (!SI_elemdictReadAnimation(nullptr, stream, &curve, &noCurve, &row, &relid, &sub, nullptr, &active)) break;
    // The record names a row the list does not have, so nothing takes over the curve and it is
    // released before going on.
    if (row < 0 || row >= record->nbRows) {
      DK_fcurveDispose(&curve);
      continue;
    }
    // noCurve becomes the item's kind: 0 stores the curve, which the row then holds, and any other
    // value stores a null item.
    SI_hieranimAddItem(record, row, noCurve, relid, sub, active, noCurve ? nullptr : curve);
    if (noCurve) DK_fcurveDispose(&curve);
  }
  return record;
}

void SI_hieranimDisposeCurves(SI_Hieranim* record) {
  for (std::int32_t i = 0; record && i < record->nbRows; ++i) {
    SI_HieranimRow& r = record->rows[i];
    for (std::int32_t k = 0; k < r.nbItems; ++k)
      if (r.kinds[k] == 0 && r.items[k]) {
        auto* c = static_cast<DK_Fcurve*>(r.items[k]);
        DK_fcurveDispose(&c);
        // Cleared so that a second call skips the item; the rows and their other arrays stay in
        // place.
        r.items[k] = nullptr;
      }
  }
}
