// The scene description reader. Every token loop ends at the end of the
// file; counts read from the file only bound loops that also end there.
// Elements are found again by (chapter, description, number) through a
// hash index kept for the length of one expansion.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_dscread.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_dsc_entries.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// Expands scene descriptions into dictionary elements, relations and display data.
// SI_elemdictExpandDescriptions goes through the SCENES entries, SI_elemdictExpandDscFile opens
// the file of each, and si_dscReadStream reads its ELEMENTS, RELATIONS and ENVIRONMENT sections in
// that order, since the later two refer to elements by their place in the first. A sub-scene whose
// file is already in the dictionary is copied from that twin instead of read again. The parsers
// share the global token SI_dbInToken, which each read overwrites, and the lookups share
// dr_g_index, which is set only during an expansion.
struct dr_Key {
  std::int32_t chapter, scene, number;
  bool operator==(const dr_Key&) const = default;
};
// The shifted fields can overlap: scene 1 with number 0 and scene 0 with number 1048576 mix to the
// same value within a chapter. That costs a little speed, as the map still compares whole keys.
struct dr_KeyHash {
  std::size_t operator()(const dr_Key& k) const {
    return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.chapter)) << 40) ^
                                      (std::uint64_t(std::uint32_t(k.scene)) << 20) ^ std::uint32_t(k.number));
  }
};
// First index of each (chapter, description, number) added while expanding.
std::unordered_map<dr_Key, std::int32_t, dr_KeyHash>* dr_g_index = nullptr;

// emplace leaves an existing key alone, so the first element added under a number stays the one
// found. Without an index this does nothing.
void dr_indexAdd(std::int32_t chapter, std::int32_t scene, std::int32_t number, std::int32_t index) {
  if (dr_g_index) dr_g_index->emplace(dr_Key{chapter, scene, number}, index);
}

// The return value of the read is ignored on purpose of the last token, which can come with a 0;
// only an empty token means the end.
bool dr_tok(DK_Stream* s) {
  SI_fileTokenRead(s);
  return !SI_dbInToken.empty();
}
bool dr_is(const char* kw) { return SI_dbInToken == kw; }
// Skips tokens up to and including kw; false at the end of the file.
bool dr_reach(DK_Stream* s, const char* kw) {
  while (dr_tok(s))
    if (dr_is(kw)) return true;
  return false;
}
// Skips tokens up to and including the section keyword kw. When the file
// has no such section, the first keyword of a later section met on the way
// is left for its own reader: a description without RELATIONS still has
// its ENVIRONMENT read.
bool dr_reachSection(DK_Stream* s, const char* kw, std::initializer_list<const char*> later) {
  std::size_t laterAt = std::string::npos;
  for (;;) {
    // Taken before the read, so that seeking back here makes the keyword itself the next token.
    const std::size_t before = dk_tell(s);
    if (!dr_tok(s)) break;
    if (dr_is(kw)) return true;
    for (const char* l : later)
      if (laterAt == std::string::npos && dr_is(l)) laterAt = before;
  }
  if (laterAt != std::string::npos) dk_seek(s, laterAt);
  return false;
}
// When the current token is already ";" the line is over, and searching on would swallow the next
// one.
void dr_skipLine(DK_Stream* s) {
  if (!dr_is(";")) dr_reach(s, ";");
}

std::int32_t dr_chapterByName(SI_ElemDict* dict, const std::string& name) {
  return SI_elemdictFindListByName(dict, name.c_str());
}
bool dr_chapterIs(SI_ElemDict* dict, std::int32_t chapter, const char* name) {
  const char* n = SI_elemdictGetChapName(dict, chapter);
  return n && std::strcmp(n, name) == 0;
}

// The number before the first '@' of a token (at most 15 digits read).
std::int32_t dr_tokenNumber(const char* token) {
  // "12@3" gives 12; a token without "@" is read whole.
  std::string head(token);
  const std::size_t at = head.find('@');
  if (at != std::string::npos) head.resize(at);
  if (head.size() > 15) head.resize(15);
  return dk_atoi(head.c_str());
}

// A sign needs at least one digit after it: "+5" is a number, while "-", "1.5" and an empty token
// are not.
bool dr_isNumber(const std::string& t) {
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// A name that would leave the chapter directory: refused.
bool dr_unsafeName(const std::string& n) {
  return n.empty() || n.find('/') != std::string::npos || n.find('\\') != std::string::npos || n == "." ||
         n == ".." || n[0] == '~' || n[0] == '$';
}

// Gives an entry just added the data it was handed: released with it.
void dr_adopt(SI_ElemDict* dict, std::int32_t srcChap, std::int32_t src, void* data) {
  if (!data) return;
  SI_Elem* e = SI_elemdictGetElem(dict, srcChap, src);
  if (!e || !e->out.groups) return;
  // The calls that add a relation report just success, so the new entry is found by its data
  // pointer among the element's outgoing groups.
  for (int g = 0; g < e->out.nbGroups; ++g)
    for (std::int32_t i = 0; i < e->out.groups[g].count; ++i)
      if (e->out.groups[g].entries[i].data == data) {
        e->out.groups[g].entries[i].ownsData = 1;
        return;
      }
}

// data must be the non-null data of an expression relation; the callers test both before coming
// here.
int dr_fcurveGroup(void* data) {
  const auto* d = static_cast<const SI_ExprRelData*>(data);
  return SI_attdictGetGroupFromFcurve(&SI_ATD, d->fcurveType);
}

}  // namespace

// Finds an element by the number its description gave it. During an expansion the hash index
// decides alone, and a miss is not followed by a scan; without an index the list is searched.
// *index is set to -1 first, so callers may test it instead of the result. The pointer leads into
// the list's array and may go stale once an element is added to that chapter.
SI_Elem* si_dscFindElemByTokenId(SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene, std::int32_t number,
                                 std::int32_t* index) {
  if (index) *index = -1;
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return nullptr;
  SI_ElemList& l = dict->lists[chapter];
  const bool scenes = l.name && std::strcmp(l.name, "SCENES") == 0;
  if (!scenes && dr_g_index) {
    auto it = dr_g_index->find(dr_Key{chapter, scene, number});
    if (it == dr_g_index->end()) return nullptr;
    SI_Elem* e = SI_elemlistGetElem(&l, it->second);
    if (e && e->isNew == SI_ELEM_DESCRIBED) {
      if (index) *index = it->second;
      return e;
    }
    return nullptr;
  }
  for (std::int32_t i = 0; i < l.nbElems; ++i) {
    SI_Elem& e = l.elems[i];
    if (e.status != SI_ELEM_VALID) continue;
    // In SCENES the first live entry matches, whatever scene and number were asked for.
    if (scenes || (e.isNew == SI_ELEM_DESCRIBED && e.workId == number && e.aux == scene)) {
      if (index) *index = i;
      return &e;
    }
  }
  return nullptr;
}

SI_Elem* SI_dbGetElemFromDscTokenId(SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene, const char* token,
                                    std::int32_t* index) {
  return si_dscFindElemByTokenId(dict, chapter, scene, dr_tokenNumber(token ? token : ""), index);
}

// Reads one chapter's list. Position k in the list becomes the element's number, which relation
// and environment lines use later, so entries that are refused still count.
void si_dscReadChapterElements(DK_Stream* s, SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene,
                               const char* location, std::int32_t count) {
  const bool deep = dr_chapterIs(dict, chapter, "MODELS") || dr_chapterIs(dict, chapter, "LIGHTS") ||
                    dr_chapterIs(dict, chapter, "CAMERAS") || dr_chapterIs(dict, chapter, "EXPRESSIONS");
  const bool pictures = dr_chapterIs(dict, chapter, "PICTURES");
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t before = dk_tell(s);
    if (!dr_tok(s)) return;  // the count is the file's: its end ends the list
    if (dr_is("EndOfCHAPTER") || dr_is("EndOfELEMENTS")) {
      dk_seek(s, before);  // a count larger than the list: the list ends here
      return;
    }
    std::string name = SI_dbInToken;
    std::string alias;
    bool mark = deep;
    // The words after the name run up to ";". ALIAS takes the next token as its text, ROOT clears
    // the mark, and others are ignored.
    if (name != ";")
      while (dr_tok(s) && !dr_is(";")) {
        if (dr_is("ALIAS")) {
          if (!dr_tok(s) || dr_is(";")) break;
          alias = SI_dbInToken;
        } else if (dr_is("ROOT")) {
          mark = false;
        }
      }
    std::string sub;
    if (pictures) {
      const std::size_t slash = name.rfind('/');
      // Picture entries may carry a path: "maps/wood.pic" gives the name wood.pic, and the whole
      // text goes to subDir. Cutting the name first lets it pass the slash test below.
      if (slash != std::string::npos) sub = name, name = name.substr(slash + 1);
    }
    if (name == ";" || dr_unsafeName(name)) continue;  // the entry keeps its number
    std::string where = location ? location : "";
    where += alias;
    SI_DbListNode* node = SI_dbScnGetListNode(name.c_str(), where.c_str(), 0);
    if (!node) continue;
    if (!sub.empty()) {
      std::free(node->subDir);
      node->subDir = dk_strdup(sub.c_str());
    }
    // The node goes to the new element. If none results, it still belongs to this function and is
    // freed below.
    const std::int32_t i = SI_elemdictAddElem(dict, chapter, node, nullptr, scene, nullptr, k);
    SI_Elem* e = SI_elemdictGetElem(dict, chapter, i);
    if (!e) {
      SI_dbListNodeFree(node);
      continue;
    }
    e->level = mark ? 1 : 0;
    // The minor version: 3 for ball.2-3.
    e->substitution = std::int16_t(dk_atoi(node->minor ? node->minor : "0"));
    // The lookups accept only elements in this state, so it must be set for relations to find the
    // element.
    e->isNew = SI_ELEM_DESCRIBED;
    dr_indexAdd(chapter, scene, k, i);
  }
}

int si_dscReadElements(DK_Stream* s, SI_ElemDict* dict, std::int32_t scene, const char* location, float* version) {
  // Stays -1 when the header can't be read, which si_dscReadRelations then treats as an old file.
  float v = -1.0f;
  if (SI_dbfileReadAscHeader(s, &v, nullptr) == -1) v = -1.0f;
  if (version) *version = v;
  if (!dr_reachSection(s, "ELEMENTS", {"RELATIONS", "ENVIRONMENT"})) return 1;
  std::int32_t chapter = -1;
  while (dr_tok(s) && !dr_is("EndOfELEMENTS")) {
    if (dr_is("CHAPTER")) {
      if (!dr_tok(s)) break;
      char* name = dk_strdup(SI_dbInToken.c_str());
      chapter = SI_elemdictAddList(dict, name);
      // The list keeps the copied name only if it took this very pointer. When the chapter was
      // already there under its own string, the copy is released here.
      if (chapter < 0 || dict->lists[chapter].name != name) std::free(name);
    } else if (dr_is("NBELEM")) {
      if (!dr_tok(s)) break;
      const std::int32_t n = dk_atoi(SI_dbInToken.c_str());
      if (n >= 1 && chapter >= 0)
        si_dscReadChapterElements(s, dict, chapter, scene, location, n);
      else
        dr_reach(s, "EndOfCHAPTER");  // no chapter named yet: the list is passed over
    }
  }
  return 1;
}

// Reads the further targets of one relation line, up to EndOfSUBREL. Each entry names an element,
// optionally after a CHAP, and may carry data; it is added by flush. The chapter is MODELS until a
// CHAP changes it and then holds for the entries after it. The serial comes from the line, so the
// parts of one relation share it.
void si_dscReadSubRelations(DK_Stream* s, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t srcChap, int srcGrp,
                            std::int32_t src, std::int32_t relid, std::int32_t serial, std::int32_t scene,
                            std::int16_t active) {
  std::int32_t chap = SI_elemdictFindListByName(dict, "MODELS");
  std::int32_t dst = -1;
  void* data = nullptr;
  auto flush = [&]() {
    if (dst >= 0) {
      int ok = 0;
      if (relid == 246 || relid == 247) {
        ok = SI_elemdictAddSerialRelation(dict, rd, srcChap, chap, 2, 0, src, dst, relid, serial, 2, 0, data, active, 1);
      } else if (relid == SI_REL_EXPRESSION) {
        // Without data there is no curve type to take the target group from, so nothing is added.
        if (data)
          ok = SI_elemdictAddSerialRelation(dict, rd, srcChap, chap, srcGrp, dr_fcurveGroup(data), src, dst, relid, serial,
                                            1, 0, data, active, 1);
      } else {
        ok = SI_elemdictAddUnCompleteRelation(dict, rd, srcChap, chap, src, dst, relid, 0, 0, data, active);
      }
      // The data ends with one owner: the new entry when the relation was added, otherwise it is
      // freed here, as it is when no target was found.
      if (ok) dr_adopt(dict, srcChap, src, data);
      else if (data) SI_relDataFree(relid, chap, data);
    } else if (data) {
      SI_relDataFree(relid, chap, data);
    }
    // Cleared so that the next entry can't reuse this target or release the same data again.
    dst = -1, data = nullptr;
  };
  while (dr_tok(s) && !dr_is("EndOfSUBREL")) {
    if (dr_is("CHAP")) {
      if (!dr_tok(s)) break;
      chap = dr_chapterByName(dict, SI_dbInToken);
    } else if (dr_is("ELEM")) {
      if (!dr_tok(s)) break;
      SI_dbGetElemFromDscTokenId(dict, chap, scene, SI_dbInToken.c_str(), &dst);
    } else if (dr_is("RELDATA")) {
      if (data) SI_relDataFree(relid, chap, data);
      data = SI_elemdictReadRelationData(s, relid);
      dr_reach(s, ";");
      flush();
    } else if (dr_is(";")) {
      flush();
    }
  }
  // Adds an entry whose closing ";" did not come before EndOfSUBREL or the end of the file.
  flush();
}

// Reads relation lines of the form source, target, relation id, then optional parts, then ";". The
// optional parts are a serial for 551, NOTACT, and one of a rule number, RELDATA or SUBREL. The
// relation id decides which dictionary call adds the relation. A line that names an unknown
// element is reported and skipped, and reading goes on with the next.
void si_dscReadRelations(DK_Stream* s, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t scene, float version) {
  if (!dr_reachSection(s, "RELATIONS", {"ENVIRONMENT"})) return;
  std::int32_t srcChap = -1, dstChap = -1;
  // Counts the CHAPTER keywords since the last relation line or EndOfCHAPTER: the first names the
  // source chapter, a later one the target chapter.
  int chapters = 0;
  while (dr_tok(s) && !dr_is("EndOfRELATIONS")) {
    if (dr_is("EndOfCHAPTER")) {
      chapters = 0;
      continue;
    }
    if (dr_is("CHAPTER")) {
      if (!dr_tok(s)) break;
      (chapters++ == 0 ? srcChap : dstChap) = dr_chapterByName(dict, SI_dbInToken);
      continue;
    }
    if (dr_is(";")) continue;
    chapters = 0;
    std::int32_t src = -1, dst = -1;
    if (!SI_dbGetElemFromDscTokenId(dict, srcChap, scene, SI_dbInToken.c_str(), &src)) {
      std::fputs("Element 1 not found ******\n", stderr);
      dr_skipLine(s);
      continue;
    }
    if (!dr_tok(s)) break;
    // A ";" here means the line ended early; dr_skipLine sees that and does not run into the next
    // line.
    if (dr_is(";") || !SI_dbGetElemFromDscTokenId(dict, dstChap, scene, SI_dbInToken.c_str(), &dst)) {
      std::fputs("Element 2 not found ******\n", stderr);
      dr_skipLine(s);
      continue;
    }
    if (!dr_tok(s) || dr_is(";")) continue;
    const std::int32_t relid = dk_atoi(SI_dbInToken.c_str());
    std::int32_t serial = -1;
    if (relid == 551) {
      if (!dr_tok(s) || dr_is(";")) continue;
      serial = dk_atoi(SI_dbInToken.c_str());
    }
    std::int16_t active = 1;
    void* data = nullptr;
    int sub = 1, sub2 = 0;
    bool ended = false, subrel = false;
    if (!dr_tok(s)) break;
    // NOTACT adds the relation as inactive, and the same flag goes on to its sub-relations.
    if (dr_is("NOTACT")) {
      active = 0;
      if (!dr_tok(s)) break;
    }
    if (dr_is(";")) {
      ended = true;
    } else if (dr_is("RELDATA")) {
      data = SI_elemdictReadRelationData(s, relid);
    } else if (dr_is("SUBREL")) {
      subrel = true;
    } else if (dr_isNumber(SI_dbInToken)) {
      sub = dk_atoi(SI_dbInToken.c_str());
      if (relid == SI_REL_CUSTOM && dr_tok(s)) {
        if (dr_is("RELDATA")) {
          data = SI_elemdictReadRelationData(s, relid);
        } else {
          sub2 = sub, sub = 1;
          ended = dr_is(";");
        }
      }
    }
    (void)sub2;
    // The relation itself.
    int srcGrp = 0;
    bool added = false, tried = true;
    std::int32_t lineSerial = serial;
    // These four ids add nothing from the line itself, but a SUBREL block after them is still read
    // with src as its source.
    if (relid == 120 || relid == 121 || relid == 207 || relid == 208) {
      tried = false;
    } else if (relid == SI_REL_EXPRESSION) {
      if (data) {
        // A new number is drawn and kept in lineSerial, so that the sub-relations read below join
        // this relation.
        lineSerial = SI_elemdictGetRelSerialNumber();
        srcGrp = dr_fcurveGroup(data);
        added = SI_elemdictAddSerialRelation(dict, rd, srcChap, dstChap, srcGrp, srcGrp, src, dst, relid, lineSerial, 1, 0,
                                             data, active, 1);
      } else {
        tried = false;
      }
    } else if ((relid == 246 && version >= 2.99913f) || relid == 247) {
      // Relation 246 takes this way from version 2.99913 on. In an older file, or one without a
      // readable header, it goes through the rule checks further down instead.
      lineSerial = SI_elemdictGetRelSerialNumber();
      added = SI_elemdictAddSerialRelation(dict, rd, srcChap, dstChap, 2, 1, src, dst, relid, lineSerial, sub, 0, data,
                                           active, 1);
    } else if (relid == 551) {
      int sc, dc, sg, dg, rank, fan;
      // Both groups come from the rule for this rule number, and the serial is the one given in
      // the line.
      if (SI_reldictGetRelAttributes(rd, 551, sub, 0, &sc, &dc, &sg, &dg, &rank, &fan))
        added = SI_elemdictAddSerialRelation(dict, rd, srcChap, dstChap, sg, dg, src, dst, relid, serial, sub, 0, nullptr,
                                             1, 0);
    } else if (relid == SI_REL_CUSTOM && data) {
      tried = false;
    } else if (SI_reldictCheckUnCompleteRelation(rd, relid)) {
      added = SI_elemdictAddUnCompleteRelation(dict, rd, srcChap, dstChap, src, dst, relid, sub, 0, data, active);
    } else {
      // The rule fixes both chapters: a line between other chapters is refused.
      int sc, dc, sg, dg, rank, fan;
      if (SI_reldictGetRelAttributes(rd, relid, sub, 0, &sc, &dc, &sg, &dg, &rank, &fan) &&
          (sc == SI_ANY_CHAPTER || sc == srcChap) && (dc == SI_ANY_CHAPTER || dc == dstChap))
        added = SI_elemdictAddCompleteRelation(dict, rd, src, dst, relid, sub, 0, data, active);
    }
    // Whatever happened above, the data gets an owner or is freed here, before the rest of the
    // line is read.
    if (added) dr_adopt(dict, srcChap, src, data);
    else if (data) SI_relDataFree(relid, dstChap, data);
    (void)tried;
    if (ended) continue;
    if (!subrel) {
      // After RELDATA or a rule number the line may still go on with SUBREL; anything else is
      // passed over up to ";".
      if (!dr_tok(s)) break;
      subrel = dr_is("SUBREL");
      if (!subrel) {
        dr_skipLine(s);
        continue;
      }
    }
    si_dscReadSubRelations(s, dict, rd, srcChap, srcGrp, src, relid, lineSerial, scene, active);
    // si_dscReadSubRelations stops at EndOfSUBREL, so the ";" that ends the whole line is still to
    // be consumed.
    dr_reach(s, ";");
  }
}

// Each value is stored as it is read; if the file ends part way, the remaining fields keep what
// they had.
void si_dscReadSchem(DK_Stream* s, SI_Elem* e) {
  if (!dr_tok(s)) return;
  e->schemX = dk_atof(SI_dbInToken.c_str());
  if (!dr_tok(s)) return;
  e->schemY = dk_atof(SI_dbInToken.c_str());
  if (!dr_tok(s)) return;
  e->schemValue = dk_atoi(SI_dbInToken.c_str());
}

void si_dscReadSrt(DK_Stream* s, SI_Elem* e) {
  auto* block = static_cast<float*>(dk_calloc(9, sizeof(float)));
  if (!block) return;  // the values are passed over as other tokens
  for (int i = 0; i < 9; ++i) {
    if (!dr_tok(s)) break;
    block[i] = dk_atof(SI_dbInToken.c_str());
  }
  // Replaced only after reading, so the element has its own block of nine floats; values missing
  // at the end of the file are 0.
  std::free(e->transform);
  e->transform = block;
}

// Goes through display data by chapter. A line starts with an element number and ends with ";",
// and the keywords between them may come in any order, each reader taking just its own values.
// Words that are not known are passed over.
void si_dscReadEnvironment(DK_Stream* s, SI_ElemDict* dict, std::int32_t scene) {
  if (!dr_reach(s, "ENVIRONMENT")) return;
  std::int32_t chapter = -1;
  while (dr_tok(s) && !dr_is("EndOfENVIRONMENT")) {
    if (dr_is("CHAPTER")) {
      if (!dr_tok(s)) break;
      chapter = dr_chapterByName(dict, SI_dbInToken);
    } else if (dr_is("PLAYCTRL")) {
      SI_dbReadPlayControlInfo(s);
    } else if (dr_is("RENDER_SETUP") || dr_is(";") || dr_is("EndOfCHAPTER")) {
    } else if (dr_is("SETUP")) {
      if (!dr_tok(s)) break;
      const std::int32_t setup = SI_elemdictFindListByName(dict, "SETUP_SOFT");
      // The first setup wins: once SETUP_SOFT holds an element, the SETUP of a later description
      // or of an enclosing scene is ignored.
      if (setup >= 0 && dict->lists[setup].nbElems == 0 && !dr_unsafeName(SI_dbInToken)) {
        SI_DbListNode* node = SI_dbScnGetListNode(SI_dbInToken.c_str(), nullptr, 0);
        const std::int32_t i = node ? SI_elemdictAddElem(dict, setup, node, nullptr, 0, nullptr, 0) : -1;
        if (SI_Elem* e = SI_elemdictGetElem(dict, setup, i)) e->isNew = SI_ELEM_DESCRIBED;
        else SI_dbListNodeFree(node);
      }
    } else {
      std::int32_t index = -1;
      SI_Elem* e = SI_dbGetElemFromDscTokenId(dict, chapter, scene, SI_dbInToken.c_str(), &index);
      if (!e) {
        std::fputs("Element not found ******\n", stderr);
        dr_skipLine(s);
        continue;
      }
      while (dr_tok(s) && !dr_is(";")) {
        if (dr_is("SCHEM")) si_dscReadSchem(s, e);
        else if (dr_is("SRT")) si_dscReadSrt(s, e);
        else if (dr_is("USR")) e->userFlags |= 1;
        else if (dr_is("WIRECOL")) SI_dbReadElementWireColor(e, s);
        else if (dr_is("DISPLAY")) SI_dbReadElementDisplay(e, s);
      }
    }
  }
}

int si_dscFindTwinScene(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* entry, SI_Elem** twin,
                        std::int32_t* twinIndex) {
  if (twin) *twin = nullptr;
  if (twinIndex) *twinIndex = -1;
  if (!dict || chapter < 0 || chapter >= dict->nbLists || !entry || !entry->fileName) return 0;
  SI_ElemList& l = dict->lists[chapter];
  const std::string full = std::string(entry->fileName->subDir ? entry->fileName->subDir : "") +
                           (entry->fileName->fullName ? entry->fileName->fullName : "");
  for (std::int32_t i = 0; i < l.nbElems; ++i) {
    SI_Elem& e = l.elems[i];
    // workFlag limits the search to scenes whose reading has at least begun, since an untouched
    // entry has no elements to copy.
    if (&e == entry || e.status != SI_ELEM_VALID || !e.workFlag || !e.fileName) continue;
    const std::string other = std::string(e.fileName->subDir ? e.fileName->subDir : "") +
                              (e.fileName->fullName ? e.fileName->fullName : "");
    if (other == full) {
      if (twin) *twin = &e;
      if (twinIndex) *twinIndex = i;
      return 1;
    }
  }
  return 0;
}

namespace {
// The transform is copied into a block of its own, because each element frees its own. When the
// source has none, the target keeps what it had.
void dr_copyEnvironment(const SI_Elem& from, SI_Elem& to) {
  to.schemX = from.schemX, to.schemY = from.schemY, to.schemValue = from.schemValue;
  to.wireColour = from.wireColour, to.displayMode = from.displayMode, to.displayFlag = from.displayFlag;
  to.userFlags = from.userFlags;
  if (from.transform) {
    if (!to.transform) to.transform = static_cast<float*>(dk_malloc(9 * sizeof(float)));
    if (to.transform) std::memcpy(to.transform, from.transform, 9 * sizeof(float));
  }
}
}  // namespace

void si_dscCopyTwinElements(SI_ElemDict* dict, SI_Elem* entry, std::int32_t scene, std::int32_t twin) {
  const char* location = entry && entry->fileName ? entry->fileName->sourcePath : nullptr;
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    // Counted before the copies are appended, so the loop stays with the entries that were there
    // at the start.
    const std::int32_t n = dict->lists[c].nbElems;
    for (std::int32_t i = 0; i < n; ++i) {
      SI_Elem* t = &dict->lists[c].elems[i];
      if (t->status != SI_ELEM_VALID || t->aux != twin || t->isNew != SI_ELEM_DESCRIBED || !t->fileName) continue;
      // A new node is made for the copy, with the sub-scene's own location instead of the twin's.
      SI_DbListNode* node = SI_dbScnGetListNode(t->fileName->fullName, location, 0);
      if (!node) continue;
      // Saved before the add, which may move the array t points into. Keeping the same number lets
      // relations find the copy by scene and number.
      const std::int32_t workId = t->workId;
      const std::int32_t k = SI_elemdictAddElem(dict, c, node, nullptr, scene, nullptr, workId);
      SI_Elem* e = SI_elemdictGetElem(dict, c, k);
      if (!e) {
        SI_dbListNodeFree(node);
        continue;
      }
      t = &dict->lists[c].elems[i];  // the array may have moved
      dr_copyEnvironment(*t, *e);
      e->level = t->level;
      e->substitution = t->substitution;
      e->isNew = SI_ELEM_DESCRIBED;
      dr_indexAdd(c, scene, workId, k);
    }
  }
}

// Walks twin and scene with two cursors, pairing the first described element of one with the first
// of the other, and so on. This relies on si_dscCopyTwinElements having added the copies in the
// twin's order.
void si_dscCopyTwinRelations(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t twin, std::int32_t scene) {
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    SI_ElemList& l = dict->lists[c];
    std::int32_t a = 0, b = 0;
    for (;;) {
      while (a < l.nbElems && (l.elems[a].aux != twin || l.elems[a].status != SI_ELEM_VALID ||
                               l.elems[a].isNew != SI_ELEM_DESCRIBED))
        ++a;
      while (b < l.nbElems && (l.elems[b].aux != scene || l.elems[b].status != SI_ELEM_VALID ||
                               l.elems[b].isNew != SI_ELEM_DESCRIBED))
        ++b;
      if (a >= l.nbElems || b >= l.nbElems) break;
      // Copied a second time, because a twin still being read when its elements were copied may
      // not have had its ENVIRONMENT yet.
      dr_copyEnvironment(l.elems[a], l.elems[b]);
      SI_Elem& t = l.elems[a];
      for (int g = 0; t.out.groups && g < t.out.nbGroups; ++g)
        for (std::int32_t r = 0; r < t.out.groups[g].count; ++r) {
          // Held by value, so it stays good whatever the add below does to the relation groups.
          const SI_RelEntry rel = t.out.groups[g].entries[r];
          std::int32_t to = -1;
          SI_Elem* related = SI_elemdictGetElem(dict, rel.chp, rel.elem);
          if (!related) continue;
          // The counterpart in this scene has the same number as the twin's target. If twin
          // element 2 relates to element 5, the copy of 2 is related to the copy of 5; a target
          // without a copy is left out.
          si_dscFindElemByTokenId(dict, rel.chp, scene, related->workId, &to);
          if (to < 0) continue;
          const int rule = si_reldictGetRelSub(rd, rel.relid, c, rel.chp, g, rel.grp, nullptr);
          SI_elemdictAddRelation(dict, rd, b, to, rel.relid, rule, 0);
        }
      ++a, ++b;
    }
  }
}

std::int16_t si_dscReadStream(DK_Stream* s, SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd,
                              std::int32_t scene, int level) {
  const std::int32_t scenes = SI_elemdictFindListByName(dict, "SCENES");
  if (scenes < 0) return 0;
  SI_Elem* entry = SI_elemdictGetElem(dict, scenes, scene);
  if (!entry) return 0;
  // Set before anything is read, so a description that names its own scene finds this entry as the
  // twin instead of opening the file again.
  entry->workFlag = 1;
  // Copied out because reading ELEMENTS can add scenes to this same list and move the array that
  // entry points into.
  const std::string location = entry->fileName && entry->fileName->sourcePath ? entry->fileName->sourcePath : "";
  float version = -1.0f;
  si_dscReadElements(s, dict, scene, location.c_str(), &version);
  auto subScenes = [&](bool second) {
    const std::int32_t n = dict->lists[scenes].nbElems;
    for (std::int32_t i = 0; i < n; ++i) {
      SI_Elem* e = SI_elemdictGetElem(dict, scenes, i);
      // Just the scenes this description names and that are not yet expanded. Those read from a
      // file in the first pass have workFlag set by then, so the second pass is left with the
      // twins.
      if (!e || i == scene || e->aux != scene || e->workFlag || e->isNew != SI_ELEM_DESCRIBED) continue;
      SI_Elem* twin = nullptr;
      std::int32_t twinIndex = -1;
      const bool found = si_dscFindTwinScene(dict, scenes, e, &twin, &twinIndex);
      if (!second) {
        // If a scene names the same file twice, the first is read here and the second then finds
        // it as its twin.
        if (found) si_dscCopyTwinElements(dict, e, i, twinIndex);
        else if (db) SI_elemdictExpandDscFile(db, dict, rd, i, e, level + 1);
      } else if (found) {
        si_dscCopyTwinRelations(dict, rd, twinIndex, i);
        // Fetched again, as the pointer is not trusted across the copying.
        if ((e = SI_elemdictGetElem(dict, scenes, i))) e->workFlag = 1;
      }
    }
  };
  subScenes(false);
  si_dscReadRelations(s, dict, rd, scene, version);
  si_dscReadEnvironment(s, dict, scene);
  // Comes after the relations and the environment, since it copies both from the twin, which may
  // be this very scene.
  subScenes(true);
  return 1;
}

// A description as its writer ends it: an ELEMENTS section that reaches
// "EndOfELEMENTS", and an end for every RELATIONS or ENVIRONMENT section
// after it. An empty file, or one cut short, is not one: read as far as
// it goes, it would load a scene with parts of it missing, and say nothing.
bool si_dscIsWhole(DK_Stream* s) {
  bool whole = dr_reach(s, "ELEMENTS") && dr_reach(s, "EndOfELEMENTS");
  while (whole && dr_tok(s)) {
    if (dr_is("RELATIONS")) whole = dr_reach(s, "EndOfRELATIONS");
    else if (dr_is("ENVIRONMENT")) whole = dr_reach(s, "EndOfENVIRONMENT");
  }
  // The check has used up the stream. Rewinding and clearing the end mark lets the real reading
  // start at the header.
  dk_seek(s, 0);
  s->hitEnd = false;
  return whole;
}

std::int16_t SI_elemdictExpandDscFile(SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t scene,
                                      SI_Elem* entry, int level) {
  // Level 0 is a scene being loaded and level 1 a scene it names; a file named from level 1 is not
  // opened.
  if (level >= 2) {
    std::fputs("ERROR - ExpandDscFile: One sub-level of scene for now!!!\n", stderr);
    return 0;
  }
  if (!db || !dict || !entry || !entry->fileName || !entry->fileName->fullName) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  const char* sub = entry->fileName->subDir ? entry->fileName->subDir : "";
  // The path must stay below the SCENES directory. The sub-directory may have slashes inside, but
  // may not start with one or contain "..".
  if (dr_unsafeName(entry->fileName->fullName) || (sub[0] && (sub[0] == '/' || std::strstr(sub, "..")))) return 0;
  // This is a global, and expanding a sub-scene overwrites it, so it no longer names this file
  // once si_dscReadStream has run.
  SI_dBWorkFnameExt = std::string(db->currentChapterPath ? db->currentChapterPath : "") + sub +
                      entry->fileName->fullName + ".dsc";
  DK_Stream s;
  if (!DK_streamLoad(SI_dBWorkFnameExt.c_str(), &s)) return 0;
  // The scene being loaded must be described whole; a sub-scene's
  // description is read as far as it goes.
  if (level == 0 && !si_dscIsWhole(&s)) {
    std::fprintf(stderr, "ERROR - ExpandDscFile: the scene description %s is empty or cut short\n",
                 SI_dBWorkFnameExt.c_str());
    return 0;
  }
  return si_dscReadStream(&s, db, dict, rd, scene, level);
}

std::int16_t SI_elemdictExpandDescriptions(SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd) {
  const std::int32_t scenes = dict ? SI_elemdictFindListByName(dict, "SCENES") : -1;
  if (scenes < 0) return 0;
  std::unordered_map<dr_Key, std::int32_t, dr_KeyHash> index;
  auto* outer = dr_g_index;
  // An index already in place is shared; otherwise the local one serves for this call.
  if (!outer) dr_g_index = &index;
  std::int16_t result = 1;
  // Scenes added while expanding lie beyond n and are dealt with by the description that named
  // them.
  const std::int32_t n = dict->lists[scenes].nbElems;
  for (std::int32_t i = 0; i < n && result; ++i) {
    SI_Elem* e = SI_elemdictGetElem(dict, scenes, i);
    if (!e || e->isNew != SI_ELEM_DESCRIBED || e->workFlag) continue;
    // The first failure ends the loop with 0; what was read before it stays in the dictionary.
    if (!SI_elemdictExpandDscFile(db, dict, rd, i, e, 0)) result = 0;
  }
  // Must be put back before returning, because the local index ends with this function.
  dr_g_index = outer;
  return result;
}
