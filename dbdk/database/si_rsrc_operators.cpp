// The OPERATORS section of relation resource files (3.49 and later): each
// operator's results, arguments (one rule of the operator's relation each)
// and attributes.
#include <cstdint>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/database/si_rsrc_sections.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// Reads the operators of a resource file token by token and adds them to the relation and
// attribute dictionaries. si_reldictReadOperators finds the section and calls
// SI_reldictReadOneOperator for each block, which takes the header words and then the RES, ARG and
// OAT rows. The two share the global SI_dbInToken: a successful block leaves there the keyword
// that ended it, and the outer loop decides by it. Results have to precede arguments, and
// arguments attributes, since each rule takes its source from rows already read.
struct RsrcOperand {
  std::int16_t id;
  std::string name;
  // The chapter is a list index, SI_ANY_CHAPTER for "*", or -1 for a cut operand; the group is -1
  // for an unknown word.
  int chapter, group, rank;
};

struct RsrcOperatorHeader {
  int id = 0;
  std::string name;
  // The zeros equal NODE, SINGLE and NO_OP, so a header without such words reads as if it had
  // them.
  int topology = 0, multi = 0, kind = 0, rendering = 0;
};

// Stores the word's value through a member pointer. A later word for the same field wins:
// GENERATOR followed by CREATOR leaves kind at 3. False means the token is no header word, which
// ends the header.
bool rsrcHeaderKeyword(const std::string& t, RsrcOperatorHeader* h) {
  static const struct {
    const char* word;
    int RsrcOperatorHeader::*field;
    int value;
  } kWords[] = {
      {"NODE", &RsrcOperatorHeader::topology, 0},      {"N", &RsrcOperatorHeader::topology, 0},
      {"BRANCH", &RsrcOperatorHeader::topology, 1},    {"B", &RsrcOperatorHeader::topology, 1},
      {"TREE", &RsrcOperatorHeader::topology, 2},      {"MULTI", &RsrcOperatorHeader::multi, 1},
      {"SINGLE", &RsrcOperatorHeader::multi, 0},       {"CV_BASED", &RsrcOperatorHeader::kind, 1},
      {"GENERATOR", &RsrcOperatorHeader::kind, 2},     {"CREATOR", &RsrcOperatorHeader::kind, 3},
      {"SPATIAL_DEF", &RsrcOperatorHeader::kind, 4},   {"SUBSTITUTION", &RsrcOperatorHeader::kind, 5},
      {"BIDIRECTIONAL", &RsrcOperatorHeader::kind, 6}, {"NO_OP", &RsrcOperatorHeader::kind, 0},
      {"RENDERING", &RsrcOperatorHeader::rendering, 1},
  };
  for (const auto& w : kWords)
    if (t == w.word) {
      h->*w.field = w.value;
      return true;
    }
  return false;
}

// "OPERATOR" counts too, so a block without its own end marker stops where the next one starts.
bool rsrcEndsBlock(const std::string& t) {
  return t == "OPERATOR" || t == "EndOfOPERATOR" || t == "EndOfOPERATORS";
}

// Five tokens; false when the file ended the rank.
bool rsrcReadOperand(SI_ElemDict* dict, DK_Stream* s, RsrcOperand* o) {
  bool ok = SI_fileTokenRead(s) != 0;
  o->id = std::int16_t(dk_atoi(SI_dbInToken.c_str()));
  // The comma binds weaker than the assignment: ok takes the result of the read, and then the
  // token is stored. The lines below work alike, and after a failed read the rest are skipped.
  if (ok) ok = SI_fileTokenRead(s), o->name = SI_dbInToken;
  std::string chapter;
  // The name is held back as text, because looking it up may add a list to the dictionary; that
  // has to wait until the whole operand is read.
  if (ok) ok = SI_fileTokenRead(s), chapter = SI_dbInToken;
  if (ok) ok = SI_fileTokenRead(s), o->group = SI_reldictGroupFromKeyword(SI_dbInToken.c_str());
  if (ok) ok = SI_fileTokenRead(s), o->rank = dk_atoi(SI_dbInToken.c_str());
  // A cut operand names no chapter: no list is made for it.
  o->chapter = ok ? si_reldictChapterColumn(dict, chapter) : -1;
  return ok;
}

}  // namespace

// Starts just after the "OPERATOR" keyword. It returns 1 with the closing keyword in SI_dbInToken,
// and 0 when the file ends early or a row is cut; rules added before that stay.
int SI_reldictReadOneOperator(SI_ElemDict* dict, SI_RelDict* rd, SI_AttDict* ad, DK_Stream* s) {
  RsrcOperatorHeader h;
  bool ok = SI_fileTokenRead(s) != 0;
  h.id = dk_atoi(SI_dbInToken.c_str());
  if (ok) ok = SI_fileTokenRead(s), h.name = SI_dbInToken;
  if (!ok) return 0;
  do {
    // The first token that is no header word ends the loop and stays current, so it becomes the
    // first row below.
    ok = SI_fileTokenRead(s) != 0;
  } while (ok && rsrcHeaderKeyword(SI_dbInToken, &h));
  if (rsrcEndsBlock(SI_dbInToken)) return 1;
  if (!ok) return 0;

  std::vector<RsrcOperand> results, args;
  SI_Attribute work;
  si_attdictInitAttribute(&work);
  work.ownerKind = 1;
  work.ownerId = std::int16_t(h.id);
  // Made at the first accepted OAT row, so an operator without attributes adds no group.
  SI_AttGroup* group = nullptr;
  for (;;) {
    // Copied, since reading the row overwrites the token.
    const std::string row = SI_dbInToken;
    if (row == "RES") {
      RsrcOperand o;
      if (!rsrcReadOperand(dict, s, &o)) {
        SI_error(4, "Error reading operator result in .cus file");
        return 0;
      }
      results.push_back(o);
    } else if (row == "ARG") {
      RsrcOperand o;
      bool full = rsrcReadOperand(dict, s, &o);
      int fanOut = 0, display = 0, upd1 = 0, upd2 = 0;
      // "INF" becomes 32767, the dictionary's mark for an unlimited fan-out and the largest value
      // its 16-bit field holds.
      if (full) full = SI_fileTokenRead(s), fanOut = SI_dbInToken == "INF" ? 32767 : dk_atoi(SI_dbInToken.c_str());
      if (full) full = SI_fileTokenRead(s), display = dk_atoi(SI_dbInToken.c_str());
      if (full) full = SI_fileTokenRead(s), upd1 = dk_atoi(SI_dbInToken.c_str());
      if (full) full = SI_fileTokenRead(s), upd2 = dk_atoi(SI_dbInToken.c_str());
      // One token after the four numbers must be readable as well; a row that ends the file right
      // there counts as cut.
      if (full) full = SI_fileTokenRead(s);
      if (!full) {
        SI_error(4, "Error reading operator argument in .cus file");
        return 0;
      }
      // An argument's rule takes its source from the first result: with no
      // result yet the row is refused.
      if (!results.empty()) {
        const RsrcOperand& r = results.front();
        // Each accepted argument adds one rule under the operator's id, in a row, as the
        // dictionary's queries need. The name is copied because h goes away on return.
        SI_reldictAddRelation(rd, h.name.c_str(), h.id, r.chapter, o.chapter, r.group, o.group, r.rank, fanOut,
                              display, upd1, upd2, nullptr, 1);
        if (rd->nbRules > 0) rd->rules[rd->nbRules - 1].render = std::int16_t(h.rendering);
        args.push_back(o);
      }
    } else if (row == "OAT") {
      const bool read = si_reldictReadAttribute(s, &work) != 0;
      // The attribute's source is the latest argument's chapter or the
      // first result's: without an argument the row is refused.
      if (!args.empty() && !results.empty()) {
        if (!group) group = si_attdictAddAttribGroup(ad, h.name.c_str(), nullptr, 1);
        si_attdictAddAttribute(ad, group, work);
        const int last = args.back().chapter;
        // Shapes, clusters and lattices are the source themselves when they are the latest
        // argument; for other chapters the first result's chapter is used.
        const int src = (last == SI_cid.SHAPES || last == SI_cid.CLUSTERS || last == SI_cid.LATTICES)
                            ? last
                            : results.front().chapter;
        SI_reldictAddRelation(rd, work.name.c_str(), work.id, src, SI_cid.ANIMATION, work.group, 0, work.rank,
                              work.fanOut, work.display, 0, 0, nullptr, 1);
      }
      if (!read) return 0;
    }
    // Moves on to the next row or closing keyword, which also passes over rows of an unknown kind.
    if (!si_rsrcReachAny(s, {"OPERATOR", "EndOfOPERATOR", "EndOfOPERATORS", "RES", "ARG", "OAT"})) return 0;
    if (rsrcEndsBlock(SI_dbInToken)) return 1;
  }
}

int si_reldictReadOperators(SI_ElemDict* dict, SI_RelDict* rd, SI_AttDict* ad, DK_Stream* s) {
  if (!SI_fileTokenReach(s, "OPERATORS", ';')) return 0;
  if (!si_rsrcReachAny(s, {"OPERATOR", "EndOfOPERATORS"})) return 0;
  // Here the token is "OPERATOR" or the section's end. A block ended by the next "OPERATOR" has
  // already consumed that keyword, so the following call starts directly at its id.
  while (SI_dbInToken != "EndOfOPERATORS") {
    if (!SI_reldictReadOneOperator(dict, rd, ad, s)) return 0;
    // "EndOfOPERATOR" closes a block: the next one starts at its own
    // "OPERATOR" keyword, whatever lies between.
    if (SI_dbInToken == "EndOfOPERATOR" && !si_rsrcReachAny(s, {"OPERATOR", "EndOfOPERATORS"})) return 0;
  }
  return 1;
}
