// The enum and attribute sections of relation resource files (3.49 and
// later), with the attribute row, ranges and conditions they share with
// the operators.
#include "dbdk/database/si_rsrc_sections.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// Parses the enum and attribute sections of a token stream into the shared dictionaries SI_EVD and
// SI_ATD, and adds an animation rule to the relation dictionary for an attribute it stores.
// SI_reldictReadNewRelations drives it: enums come first because attribute rows look up enum types
// by name, then attributes, then operators, and last the attribute indexes. The readers hand
// tokens over through the global SI_dbInToken, so a token needed later must be copied before the
// next read. A read can deliver a token and report the end of the file at once, which is why many
// steps use the token before they test the result.
std::vector<std::string> rsrcSplit(const std::string& text, const char* seps) {
  std::vector<std::string> pieces;
  std::string cur;
  for (char c : text) {
    // Empty pieces are dropped, so "ENM(=T)" and "ENM(T)" split alike. strchr also matches the
    // terminator, so a zero byte in the text separates too.
    if (std::strchr(seps, c)) {
      if (!cur.empty()) pieces.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) pieces.push_back(cur);
  return pieces;
}

// An unknown word gives -1, which is stored as the topology without failing the row.
int rsrcTopology(const std::string& t) {
  if (t == "NODE" || t == "N") return 0;
  if (t == "BRANCH" || t == "B") return 1;
  if (t == "TREE") return 2;
  return -1;
}

// The next token; false when the file ended it.
bool rsrcNext(DK_Stream* s) { return SI_fileTokenRead(s) != 0; }

// Comma-separated pieces over as many tokens as it takes to have n; false
// when the file ended the last token read.
template <class Store>
bool rsrcReadList(DK_Stream* s, int n, Store store) {
  int taken = 0;
  bool ok = true;
  while (taken < n) {
    // With n = 3, the tokens "1,2" and "3,4" fill slots 0 to 2 and the 4 is dropped. A token the
    // file ended still has its pieces stored before the loop stops.
    ok = rsrcNext(s);
    for (const std::string& piece : rsrcSplit(SI_dbInToken, ","))
      if (taken < n) store(taken++, piece);
    if (!ok) break;
  }
  return ok;
}

void rsrcReadEnumValues(DK_Stream* s) {
  if (!SI_fileTokenReach(s, "ENUM_VALUES", ';')) return;
  if (!SI_fileTokenReach(s, "ENUM", ';')) return;
  while (SI_dbInToken != "EndOfENUM_VALUES") {
    if (!rsrcNext(s)) return;
    SI_EnumType* type = si_enmdictAddEnumType(&SI_EVD, SI_dbInToken.c_str());
    // When no type comes back, its ENM rows are passed over by the search for the next ENUM below.
    if (type && SI_fileTokenReach(s, "ENM", ';')) {
      while (SI_dbInToken != "EndOfENUM") {
        bool ok = rsrcNext(s);
        const int code = dk_atoi(SI_dbInToken.c_str());
        std::string name, label;
        // The name is copied even if the file ended this token, so a value cut off after its name
        // is still added, with an empty label.
        if (ok) ok = rsrcNext(s), name = SI_dbInToken;
        if (ok) ok = rsrcNext(s), label = SI_dbInToken;
        if (!name.empty()) si_enmdictAddValue(type, code, name.c_str(), label.c_str());
        if (!ok || !si_rsrcReachAny(s, {"EndOfENUM", "ENM"})) return;
      }
    }
    if (!si_rsrcReachAny(s, {"EndOfENUM_VALUES", "ENUM"})) return;
  }
}

// The rule every attribute adds: its fcurves hang from the owner.
void rsrcAttributeRule(SI_RelDict* rd, const SI_Attribute& a, int srcChap) {
  // The rule runs from srcChap to ANIMATION; for an attribute of a plain ELEMENT srcChap is -1.
  SI_reldictAddRelation(rd, a.name.c_str(), a.id, srcChap, SI_cid.ANIMATION, a.group, 0, a.rank, a.fanOut, a.display,
                        0, 0, nullptr, 1);
}

void rsrcReadElementsAttributes(SI_ElemDict* dict, SI_RelDict* rd, SI_AttDict* ad, DK_Stream* s) {
  if (!SI_fileTokenReach(s, "ELEMENTS_ATTRIBUTES", ';')) return;
  if (!si_rsrcReachAny(s, {"ELEMENT", "SUBELEMENT"})) return;
  for (;;) {
    // One work record serves all rows of a block, so the owner chapter set from the header goes
    // into each attribute read below it.
    SI_Attribute work;
    si_attdictInitAttribute(&work);
    work.ownerId = -1;
    const bool sub = SI_dbInToken == "SUBELEMENT";
    if (!rsrcNext(s)) return;
    const std::string name = SI_dbInToken;
    SI_AttGroup* group = nullptr;
    if (!sub) {
      si_attdictAddAttribGroup(ad, name.c_str(), nullptr, 0);
      group = SI_attdictAttribGroupGetByName(ad, name.c_str());
    } else {
      if (!SI_fileTokenReach(s, "OF", ';') || !rsrcNext(s)) return;
      const std::string parent = SI_dbInToken;
      // The sub-group is looked up under its parent, so the SUB row that declares it must come
      // earlier in the file.
      group = si_attdictAttribSubGroupGetByName(SI_attdictAttribGroupGetByName(ad, parent.c_str()), name.c_str());
      std::int32_t owner = SI_elemdictFindListByName(dict, name.c_str());
      // A sub-element that is no chapter itself hangs its curves from its parent's chapter; if
      // neither name is known the owner stays -1.
      if (owner < 0) owner = SI_elemdictFindListByName(dict, parent.c_str());
      work.ownerId = std::int16_t(owner < 0 ? -1 : owner);
    }
    // A SUBELEMENT whose sub-group no SUB row declared has nowhere to put
    // its rows: they are passed over.
    if (!SI_fileTokenReach(s, "EAT", ';')) return;
    while (SI_dbInToken != "EndOfELEMENT" && SI_dbInToken != "EndOfSUBELEMENT") {
      if (SI_dbInToken == "SUB") {
        // The first token after SUB is passed over; the second is the name and the third the
        // condition.
        bool ok = rsrcNext(s) && rsrcNext(s);
        const std::string subName = SI_dbInToken;
        if (ok) ok = rsrcNext(s);
        std::shared_ptr<SI_AttCond> cond;
        // A bad condition is reported, yet the sub-group is still added, with a null condition.
        // The attribute a condition names must already be in ad to be found.
        if (!si_reldictReadCondition(ad, SI_dbInToken, &cond))
          std::fprintf(stderr, "Invalid Condition Token [%s]\n", SI_dbInToken.c_str());
        // An index path holds four sub-group levels; deeper ones are refused.
        if (group && si_attdictGroupDepth(ad, group) < SI_ATT_MAX_SUBLEVELS)
          si_attdictAddAttribSubGroup(group, subName.c_str(), cond);
        if (!ok) return;
      } else {
        // A cut row ends this section. Rows added before it stay, and the caller goes on to the
        // operators.
        if (!si_reldictReadAttribute(s, &work)) {
          SI_error(4, "Error reading attribute in .cus file");
          return;
        }
        if (group) {
          si_attdictAddAttribute(ad, group, work);
          rsrcAttributeRule(rd, work, work.ownerId);
        }
      }
      // Searching for the next keyword skips leftover columns of the row.
      if (!si_rsrcReachAny(s, {"EndOfELEMENT", "EndOfSUBELEMENT", "SUB", "EAT"})) return;
    }
    if (!si_rsrcReachAny(s, {"EndOfELEMENTS_ATTRIBUTES", "ELEMENT", "SUBELEMENT"})) return;
    if (SI_dbInToken == "EndOfELEMENTS_ATTRIBUTES") return;
  }
}

}  // namespace

int si_rsrcReachAny(DK_Stream* s, std::initializer_list<const char*> words) {
  for (;;) {
    const int ok = SI_fileTokenRead(s);
    // The words are compared before the end of the file is tested, so a closing word that is the
    // very last token is still found.
    for (const char* w : words)
      if (SI_dbInToken == w) return 1;
    if (!ok) return 0;
  }
}

// Unknown tokens count as FLT (1).
int si_reldictValueTypeFromToken(const std::string& t, SI_Attribute* a) {
  if (t == "FLT") return 1;
  if (t == "BOO") return 2;
  if (t.compare(0, 3, "ENM") == 0) {
    // "ENM(T)" splits into ENM and T and gives 3 with T's index in SI_EVD; a bare "ENM" gives 4,
    // the code of INT.
    const std::vector<std::string> pieces = rsrcSplit(t, "(=,)");
    if (pieces.size() >= 2) {
      a->enumType = std::int16_t(SI_enmdictEnumTypeGetName(&SI_EVD, pieces[1].c_str()));
      return 3;
    }
    return 4;
  }
  if (t == "INT") return 4;
  if (t == "STR") return 5;
  if (t == "COORD") return 9;
  if (t == "COL") return 11;
  return 1;
}

// Mode 0 is no bound, 1 a bound and 2 a bound written with "~". On a 0 return the fields may be
// half set, so the caller must reset the modes.
int si_reldictReadRange(const std::string& token, SI_Attribute* a) {
  a->lowMode = a->highMode = 1;
  a->low = a->high = 0;
  // Exclusive bounds are moved inward by one step, so valueType must be set before this call: for
  // an INT, "(0,10)" becomes low 1 and high 9. Types other than FLT and INT have step 0.
  const float step = a->valueType == 1 ? 0.0001f : a->valueType == 4 ? 1.0f : 0.0f;
  const std::size_t comma = token.find(',');
  if (comma == std::string::npos) return 0;
  const std::string before = token.substr(0, comma), after = token.substr(comma + 1);
  const std::size_t open = before.find_first_of("[(");
  if (open == std::string::npos) return 0;
  std::string low = before.substr(open + 1);
  if (low.empty()) {
    a->lowMode = 0;
  } else {
    a->lowInclusive = before[open] == '[';
    if (low[0] == '~') {
      // "~5" is a mode 2 bound of 5, while "~" alone leaves the low side open.
      a->lowMode = low.size() == 1 ? 0 : 2;
      low.erase(0, 1);
    }
    a->low = dk_atof(low.c_str());
    if (!a->lowInclusive) a->low += step;
  }
  // A bracket right after the comma, as in "[0,]", leaves the high side open.
  if (!after.empty() && (after[0] == ']' || after[0] == ')')) {
    a->highMode = 0;
    return 1;
  }
  const std::size_t close = after.find_first_of("])");
  if (close == std::string::npos) return 0;
  a->highInclusive = after[close] == ']';
  std::string high = after.substr(0, close);
  if (!high.empty() && high[0] == '~') {
    if (high.size() == 1) return 0;
    a->highMode = 2;
    high.erase(0, 1);
  }
  a->high = dk_atof(high.c_str());
  if (!a->highInclusive) a->high -= step;
  return 1;
}

// "COND(T=a,b)" gives the index of attribute T and the codes of a and b. A bare "COND" is valid
// and leaves *cond null.
int si_reldictReadCondition(const SI_AttDict* ad, const std::string& token, std::shared_ptr<SI_AttCond>* cond) {
  cond->reset();
  const std::vector<std::string> pieces = rsrcSplit(token, "(=,)");
  if (pieces.empty() || strcasecmp(pieces[0].c_str(), "COND") != 0) return 0;
  if (pieces.size() < 2) return 1;
  auto c = std::make_shared<SI_AttCond>();
  c->attribute = si_attdictAttributeFindNoCase(ad, pieces[1].c_str());
  for (std::size_t i = 2; i < pieces.size(); ++i) {
    const SI_EnumValue* v = c->attribute < 0
                                ? nullptr
                                : si_enmdictValueFindNoCase(&SI_EVD, ad->attributes[c->attribute].enumType,
                                                            pieces[i].c_str());
    // An unknown value, or any value of an unknown attribute, is kept as -1, so codes has one
    // entry per listed value.
    c->codes.push_back(v ? v->code : -1);
  }
  *cond = std::move(c);
  return 1;
}

// The columns come in a fixed order, and each is read just while the file lasts. The type must
// come before the range, whose step depends on it.
int si_reldictReadAttribute(DK_Stream* s, SI_Attribute* a) {
  bool ok = rsrcNext(s);
  a->id = dk_atoi(SI_dbInToken.c_str());
  if (ok) ok = rsrcNext(s), a->name = SI_dbInToken;
  if (ok) {
    ok = rsrcNext(s);
    const std::string& acc = SI_dbInToken;
    // Bit flags: "RW" gives 3 and "RWA" gives 7.
    a->access = std::int16_t((acc.find('R') != std::string::npos ? 1 : 0) |
                             (acc.find('W') != std::string::npos ? 2 : 0) |
                             (acc.find('A') != std::string::npos ? 4 : 0));
  }
  if (ok) ok = rsrcNext(s), a->topology = std::int16_t(rsrcTopology(SI_dbInToken));
  if (ok) ok = rsrcNext(s), a->valueType = si_reldictValueTypeFromToken(SI_dbInToken, a);
  if (ok) {
    ok = rsrcNext(s);
    if (SI_dbInToken == "-") {
      a->lowMode = a->highMode = 0;
    } else if (!si_reldictReadRange(SI_dbInToken, a)) {
      std::printf("Attribute \"%s\" : invalid range\n", a->name.c_str());
      a->lowMode = a->highMode = 0;
    }
  }
  if (ok) ok = rsrcNext(s), a->group = std::int16_t(SI_reldictGroupFromKeyword(SI_dbInToken.c_str()));
  if (ok) ok = rsrcNext(s), a->rank = std::int16_t(dk_atoi(SI_dbInToken.c_str()));
  int count = 0;
  if (ok) {
    ok = rsrcNext(s);
    if (SI_dbInToken == "INF") {
      // INF stores the largest 16-bit fan-out but still reads one curve type and one curve name.
      a->fanOut = 32767;
      count = 1;
    } else {
      count = dk_atoi(SI_dbInToken.c_str());
      a->fanOut = std::int16_t(count);
    }
  }
  // The count is untrusted: one the bytes left can't hold cuts the row.
  if (count < 0) count = 0;
  // The min keeps the unsigned subtraction from wrapping if pos lies past the end.
  if (std::size_t(count) > s->bytes.size() - std::min(s->pos, s->bytes.size())) return 0;
  if (ok) ok = rsrcNext(s), a->display = std::int16_t(dk_atoi(SI_dbInToken.c_str()));
  // The arrays must have their size before the lists below write into them by index.
  si_attdictAllocateFcurveArray(a, ok ? count : 0);
  if (ok && count > 0) {
    ok = rsrcReadList(s, count, [a](int i, const std::string& p) { a->fcvTypes[i] = std::int16_t(dk_atoi(p.c_str())); });
    if (ok) ok = rsrcReadList(s, count, [a](int i, const std::string& p) { a->fcvNames[i] = p; });
  }
  if (!ok) return 0;
  a->label.clear();
  a->hasLabel = false;
  // The label is taken from the raw bytes, since a quoted text may hold blanks that would split it
  // into tokens. With no quote here, pos is left alone and the next token read is unaffected.
  std::size_t p = s->pos;
  while (p < s->bytes.size() && std::strchr(" \t\r\n", s->bytes[p])) ++p;
  if (p < s->bytes.size() && s->bytes[p] == '"') {
    const std::size_t start = p + 1;
    std::size_t end = start;
    while (end < s->bytes.size() && s->bytes[end] != '"') ++end;
    a->label.assign(reinterpret_cast<const char*>(s->bytes.data()) + start, end - start);
    a->hasLabel = true;
    // Reading resumes after the closing quote; an unclosed label takes everything to the end.
    s->pos = end < s->bytes.size() ? end + 1 : end;
  }
  return 1;
}

int SI_reldictReadNewRelations(SI_ElemDict* dict, SI_RelDict* rd, DK_Stream* s) {
  SI_attdictInit(&SI_ATD);
  rsrcReadEnumValues(s);
  rsrcReadElementsAttributes(dict, rd, &SI_ATD, s);
  // The result is that of the operators alone; trouble in the two sections before does not show in
  // it.
  const int result = si_reldictReadOperators(dict, rd, &SI_ATD, s);
  // The indexes are built once the last attribute is in.
  SI_attdictSortAttribFromFcurveIds(&SI_ATD);
  SI_attdictUpdateIndexes(&SI_ATD);
  return result;
}
