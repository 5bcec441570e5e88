// The relation resource reader: header, format choice and the RELATIONS
// rows of files older than 3.49.
#include "dbdk/database/si_rsrc_relations.h"

#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_rsrc_sections.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

struct RsrcGroupWord {
  const char* word;
  int code;
};

constexpr RsrcGroupWord kRsrcGroups[] = {
    {"PARAM", 0},  {"RELGR_PARAM", 0},  {"TRANSFO", 1}, {"RELGR_TRANSFO", 1}, {"SCAL", 1},
    {"ROTN", 1},   {"TRANSL", 1},       {"GEOM", 2},    {"RELGR_GEOM", 2},    {"RENDER", 3},
    {"RELGR_RENDER", 3}, {"CUSTOM", 4}, {"RELGR_CUSTOM", 4}, {"OTHER", 5}, {"RELGR_OTHER", 5},
};

}  // namespace

// "*" is any chapter; a name the dictionary lacks becomes a new list.
int si_reldictChapterColumn(SI_ElemDict* dict, const std::string& token) {
  if (token == "*") return SI_ANY_CHAPTER;
  std::int32_t found = SI_elemdictFindListByName(dict, token.c_str());
  if (found >= 0) return found;
  char* name = dk_strdup(token.c_str());
  std::int32_t id = SI_elemdictAddList(dict, name);
  if (id < 0 || dict->lists[id].name != name) std::free(name);
  return id;
}

namespace {

// An empty token only comes at the end of the file: the row is cut.
std::string rsrcToken(DK_Stream* s, bool* cut) {
  SI_fileTokenRead(s);
  if (SI_dbInToken.empty()) *cut = true;
  return SI_dbInToken;
}

void rsrcReadOldRelations(SI_ElemDict* dict, SI_RelDict* rd, DK_Stream* s, bool srel) {
  if (!SI_fileTokenReach(s, "RELATIONS", ';')) return;
  while (SI_fileTokenRead(s) && SI_dbInToken != "EndOfRELATIONS") {
    const int id = dk_atoi(SI_dbInToken.c_str());
    std::string col[11];
    bool cut = false;
    const int nbCols = srel ? 11 : 8;
    for (int i = 0; i < nbCols; ++i) col[i] = rsrcToken(s, &cut);
    // A row the end of the file cut short adds nothing (its chapter
    // columns would make lists of empty names); the rows before it stay.
    if (cut) return;
    const std::string& name = col[0];
    const int src = si_reldictChapterColumn(dict, col[1]);
    const int dst = si_reldictChapterColumn(dict, col[2]);
    const int srcGrp = SI_reldictGroupFromKeyword(col[3].c_str());
    const int dstGrp = SI_reldictGroupFromKeyword(col[4].c_str());
    const int rank = dk_atoi(col[5].c_str());
    const int fanOut = dk_atoi(col[6].c_str());
    const int display = dk_atoi(col[7].c_str());
    const int upd1 = srel ? dk_atoi(col[8].c_str()) : 0;
    const int upd2 = srel ? dk_atoi(col[9].c_str()) : 0;
    if (srcGrp < 0 || dstGrp < 0) SI_error(31, "reldictReadRelations()");
    // The row's name is copied: the rule owns it and frees it with the dictionary.
    SI_reldictAddRelation(rd, name.c_str(), id, src, dst, srcGrp, dstGrp, rank, fanOut, display, upd1, upd2,
                          nullptr, 1);
  }
}

}  // namespace

int SI_reldictGroupFromKeyword(const char* token) {
  for (const RsrcGroupWord& g : kRsrcGroups)
    if (std::strcmp(token, g.word) == 0) return g.code;
  return -1;
}

int SI_reldictReadRelationsFrom(SI_ElemDict* dict, SI_RelDict* rd, DK_Stream* s) {
  float version = -1.0f;
  const std::int32_t tag = SI_dbfileReadAscHeader(s, &version, nullptr);
  if (tag < 0) version = -1.0f;
  if (double(version) >= 3.49) {
    // The file defines the enums afresh; the earlier ones are released.
    SI_enmdictDispose(&SI_EVD);
    SI_reldictReadNewRelations(dict, rd, s);
    return 1;
  }
  rsrcReadOldRelations(dict, rd, s, tag == DK_tag("SREL"));
  return 1;
}

int SI_reldictReadRelations(SI_ElemDict* dict, SI_RelDict* rd, const char* path) {
  DK_Stream s;
  if (!path || !DK_streamLoad(path, &s)) return 0;
  return SI_reldictReadRelationsFrom(dict, rd, &s);
}

int SI_dbLoadRelationDictionary(SI_ElemDict* dict, SI_RelDict* rd, const char* path, int report) {
  int done = SI_reldictReadRelations(dict, rd, path);
  if (!done && std::int16_t(report)) SI_error(30, "dbLoadRelationDictionary()");
  return done;
}
