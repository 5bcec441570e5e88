// The relation dictionary: for every relation id its rules (chapters and
// groups of both ends, rank, fan-out), consecutive records of one id.
#pragma once

#include <cstdint>

struct SI_RelCustomBlock {
  std::int32_t words[7];
  std::int16_t values[5];
};

struct SI_RelRule {
  std::int32_t id;
  char* name;
  std::int16_t srcChap, dstChap;  // -10: any chapter
  std::int16_t srcGrp, dstGrp;    // 0..5, -1 unknown keyword
  std::int16_t rank;
  std::int16_t fanOut;  // 32767: unlimited
  std::int16_t display;
  std::int16_t updAttr1, updAttr2;
  std::int16_t active, depActive;
  SI_RelCustomBlock block;
  std::int16_t render;
  std::int16_t ownsName;  // the name was copied and is freed with the rules
};

struct SI_RelDict {
  std::int32_t nbRules;
  SI_RelRule* rules;
};

inline constexpr std::int16_t SI_ANY_CHAPTER = -10;
inline constexpr std::int32_t SI_REL_CUSTOM = 20000;
inline constexpr std::int32_t SI_REL_EXPRESSION = 20010;

extern SI_RelDict SI_RD;

void SI_reldictInit(SI_RelDict* rd);
// Frees the rules and the names the dictionary copied; leaves it empty.
void SI_reldictDispose(SI_RelDict* rd);
// Appends one rule; copyName duplicates the name. Returns its index.
std::int32_t SI_reldictAddRelation(SI_RelDict* rd, const char* name, std::int32_t id, int srcChap, int dstChap,
                                   int srcGrp, int dstGrp, int rank, int fanOut, int display, int updAttr1,
                                   int updAttr2, const SI_RelCustomBlock* block, int copyName);

std::int32_t SI_reldictGetRelIndexFromId(const SI_RelDict* rd, std::int32_t id);
const char* SI_reldictGetRelName(const SI_RelDict* rd, std::int32_t id);
std::int32_t SI_reldictGetRelNbRules(const SI_RelDict* rd, std::int32_t id);
int SI_reldictGetRelAttributes(const SI_RelDict* rd, std::int32_t id, int rule, int ignored, int* srcChap,
                               int* dstChap, int* srcGrp, int* dstGrp, int* rank, int* maxCount);
int SI_reldictGetRelChapGrp(const SI_RelDict* rd, std::int32_t id, int* srcGrp);
int SI_reldictGetRelRank(const SI_RelDict* rd, std::int32_t id);
int si_reldictGetRelSub(const SI_RelDict* rd, std::int32_t id, int srcChap, int dstChap, int srcGrp, int dstGrp,
                        int* fanOut);
std::int32_t SI_reldictGetRelIdByName(const SI_RelDict* rd, const char* name);
int SI_reldictCheckUnCompleteRelation(const SI_RelDict* rd, std::int32_t id);
