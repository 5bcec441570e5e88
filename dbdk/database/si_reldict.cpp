// Relation dictionary: the rule records and the queries by relation id.
#include "dbdk/database/si_reldict.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_memory.h"

// Holds the relation rules in one array that grows by a record at a time, and answers queries by
// relation id or name with linear searches. SI_reldictGetRelIndexFromId finds the first record of
// an id, and the queries about single rules walk on from there until the id changes. The rules of
// one id must therefore be added one after another. A pointer to a rule holds only until the next
// add, which may move the array.
SI_RelDict SI_RD = {0, nullptr};

// Frees nothing, so it is meant for a fresh structure or, as in SI_reldictDispose, for one whose
// rules are already released.
void SI_reldictInit(SI_RelDict* rd) {
  rd->nbRules = 0;
  rd->rules = nullptr;
}

void SI_reldictDispose(SI_RelDict* rd) {
  for (std::int32_t i = 0; rd->rules && i < rd->nbRules; ++i)
    if (rd->rules[i].ownsName) std::free(rd->rules[i].name);
  std::free(rd->rules);
  SI_reldictInit(rd);
}

std::int32_t SI_reldictAddRelation(SI_RelDict* rd, const char* name, std::int32_t id, int srcChap, int dstChap,
                                   int srcGrp, int dstGrp, int rank, int fanOut, int display, int updAttr1,
                                   int updAttr2, const SI_RelCustomBlock* block, int copyName) {
  // The result goes to a local first: if it is null, the dictionary keeps its old array and count,
  // and -1 is returned.
  auto* rules = static_cast<SI_RelRule*>(dk_realloc(rd->rules, sizeof(SI_RelRule) * (rd->nbRules + 1)));
  if (!rules) return -1;
  rd->rules = rules;
  SI_RelRule& r = rules[rd->nbRules];
  // The added record holds leftover bytes; clearing it also sets fields not filled below, such as
  // render, to 0.
  std::memset(&r, 0, sizeof r);
  r.id = id;
  r.ownsName = copyName && name ? 1 : 0;
  // Without a copy only the pointer is kept, so the caller's string has to outlive the rule.
  r.name = r.ownsName ? dk_strdup(name) : const_cast<char*>(name);
  r.srcChap = std::int16_t(srcChap);
  r.dstChap = std::int16_t(dstChap);
  r.srcGrp = std::int16_t(srcGrp);
  r.dstGrp = std::int16_t(dstGrp);
  r.rank = std::int16_t(rank);
  r.fanOut = std::int16_t(fanOut);
  r.display = std::int16_t(display);
  r.updAttr1 = std::int16_t(updAttr1);
  r.updAttr2 = std::int16_t(updAttr2);
  r.active = r.depActive = 1;
  if (block)
    r.block = *block;
  else
    r.block = SI_RelCustomBlock{{0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0}};
  // The count grows last and the old count is the new rule's index: the fifth rule returns 4.
  return rd->nbRules++;
}

std::int32_t SI_reldictGetRelIndexFromId(const SI_RelDict* rd, std::int32_t id) {
  for (std::int32_t i = 0; rd && i < rd->nbRules; ++i)
    if (rd->rules[i].id == id) return i;
  return -1;
}

const char* SI_reldictGetRelName(const SI_RelDict* rd, std::int32_t id) {
  std::int32_t i = SI_reldictGetRelIndexFromId(rd, id);
  // An unknown id gives "unknown", but a rule added without a name gives null.
  return i < 0 ? "unknown" : rd->rules[i].name;
}

std::int32_t SI_reldictGetRelNbRules(const SI_RelDict* rd, std::int32_t id) {
  std::int32_t first = SI_reldictGetRelIndexFromId(rd, id);
  if (first < 0) return 0;
  std::int32_t n = 0;
  while (first + n < rd->nbRules && rd->rules[first + n].id == id) ++n;
  return n;
}

// Rules count from 1, and a lower number is taken as 1: with the first record at index 5, rule 2
// is index 6. A null output pointer is skipped, and on a return of 0 no output is written.
int SI_reldictGetRelAttributes(const SI_RelDict* rd, std::int32_t id, int rule, int /*ignored*/, int* srcChap,
                               int* dstChap, int* srcGrp, int* dstGrp, int* rank, int* maxCount) {
  std::int32_t first = SI_reldictGetRelIndexFromId(rd, id);
  if (first < 0) return 0;
  if (rule < 1) rule = 1;
  // A rule past the id's own records would read another relation's.
  if (rule > SI_reldictGetRelNbRules(rd, id)) return 0;
  const SI_RelRule& r = rd->rules[first + rule - 1];
  if (srcChap) *srcChap = r.srcChap;
  if (dstChap) *dstChap = r.dstChap;
  if (srcGrp) *srcGrp = r.srcGrp;
  if (dstGrp) *dstGrp = r.dstGrp;
  if (rank) *rank = r.rank;
  if (maxCount) *maxCount = r.fanOut;
  return 1;
}

int SI_reldictGetRelChapGrp(const SI_RelDict* rd, std::int32_t id, int* srcGrp) {
  std::int32_t i = SI_reldictGetRelIndexFromId(rd, id);
  if (srcGrp) *srcGrp = i < 0 ? 0 : rd->rules[i].srcGrp;
  // An unknown id gives -1, while SI_ANY_CHAPTER is -10, so a caller can't take every negative
  // result as unknown.
  return i < 0 ? -1 : rd->rules[i].srcChap;
}

int SI_reldictGetRelRank(const SI_RelDict* rd, std::int32_t id) {
  std::int32_t i = SI_reldictGetRelIndexFromId(rd, id);
  return i < 0 ? 0 : rd->rules[i].rank;
}

// Returns the number, from 1, of the rule whose four ends match exactly. It is 1 as well when
// nothing matches, and fanOut is then left unchanged.
int si_reldictGetRelSub(const SI_RelDict* rd, std::int32_t id, int srcChap, int dstChap, int srcGrp, int dstGrp,
                        int* fanOut) {
  std::int32_t first = SI_reldictGetRelIndexFromId(rd, id);
  if (first < 0) return 1;
  for (std::int32_t n = 0; first + n < rd->nbRules && rd->rules[first + n].id == id; ++n) {
    const SI_RelRule& r = rd->rules[first + n];
    if (r.srcChap == srcChap && r.dstChap == dstChap && r.srcGrp == srcGrp && r.dstGrp == dstGrp) {
      if (fanOut) *fanOut = r.fanOut;
      return n + 1;
    }
  }
  return 1;
}

std::int32_t SI_reldictGetRelIdByName(const SI_RelDict* rd, const char* name) {
  for (std::int32_t i = 0; rd && name && i < rd->nbRules; ++i)
    if (rd->rules[i].name && std::strcmp(rd->rules[i].name, name) == 0) return rd->rules[i].id;
  return -1;
}

int SI_reldictCheckUnCompleteRelation(const SI_RelDict* rd, std::int32_t id) {
  // Only the first rule of the id is examined.
  std::int32_t i = SI_reldictGetRelIndexFromId(rd, id);
  return i >= 0 && (rd->rules[i].srcChap == SI_ANY_CHAPTER || rd->rules[i].dstChap == SI_ANY_CHAPTER) ? 1 : 0;
}
