// Reading RELDATA blocks. "EndOfRELDATA" ends a block wherever it comes,
// also among the values of a keyword, so a short block never reads on into
// the relation lines after it; every loop also ends at the end of the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldata_fields.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

using namespace si_reldata;

namespace {

// Tokens of one block: next() is false once "EndOfRELDATA" or the end of
// the file is met, and stays false.
struct Block {
  DK_Stream* s;
  bool ended = false;

  // Each call overwrites the global SI_dbInToken. The test of ended comes first, so a closed block
  // never consumes a token of whatever follows its end marker.
  bool next() {
    if (ended) return false;
    SI_fileTokenRead(s);
    if (SI_dbInToken.empty() || SI_dbInToken == kEnd) ended = true;
    return !ended;
  }
  // This refers to the global token and is no copy: the next call of next() changes it, so a
  // caller that needs it longer has to copy it.
  const std::string& token() const { return SI_dbInToken; }
  void skipRest() {
    while (next()) {
    }
  }
};

// atol: leading digits (0 without), kept at 64 bits; fields keep their
// width's low bits.
long long toInteger(const std::string& t) { return std::strtoll(t.c_str(), nullptr, 10); }
double toFloat(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

template <typename T>
T* at(void* record, std::size_t offset) {
  // The offset counts bytes and is added before the cast; an index on the returned pointer then
  // counts whole elements of T.
  return reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

// The caller keeps i below the field's count; nothing is checked here. A value too wide for its
// field is cut: "70000" in an I16 field is kept as 4464, that is 70000 - 65536.
void storeValue(void* record, Type type, std::size_t offset, int i, const std::string& t) {
  switch (type) {
    case Type::I16: at<std::int16_t>(record, offset)[i] = static_cast<std::int16_t>(toInteger(t)); break;
    case Type::I32: at<std::int32_t>(record, offset)[i] = static_cast<std::int32_t>(toInteger(t)); break;
    case Type::F32: at<float>(record, offset)[i] = static_cast<float>(toFloat(t)); break;
    case Type::F64: at<double>(record, offset)[i] = toFloat(t); break;
    // readKeywords sends this type to readProjCurve before it gets here.
    case Type::ProjCurve: break;
  }
}

// PROJ_CURVE: at most NB_PROJ_CURVE values, never more than the block
// holds; the array keeps its own length whatever NB_PROJ_CURVE says later.
void readProjCurve(Block& b, SI_RelProjectData* p) {
  // The old array goes first, so a repeated keyword replaces the earlier curve and both early
  // returns below leave a null pointer with length 0.
  std::free(p->projCurve);
  p->projCurve = nullptr;
  p->projCurveLength = 0;
  std::vector<std::int16_t> values;
  // The limit is the count read so far, so NB_PROJ_CURVE has to stand before PROJ_CURVE. It is
  // tested before next(), so the token after the last value is left for readKeywords. With a count
  // of 5 and three values before the end marker, the length becomes 3.
  for (std::int32_t i = 0; i < p->nbProjCurve && b.next(); ++i)
    values.push_back(static_cast<std::int16_t>(toInteger(b.token())));
  if (values.empty()) return;
  p->projCurve = static_cast<std::int16_t*>(SI_calloc(static_cast<int>(values.size()), sizeof(std::int16_t)));
  if (!p->projCurve) return;
  std::memcpy(p->projCurve, values.data(), values.size() * sizeof(std::int16_t));
  p->projCurveLength = static_cast<std::int32_t>(values.size());
}

void readFlex(Block& b, SI_RelFlexData* f) {
  while (b.next()) {
    // A copy is needed, because reading the values overwrites the token that token() refers to.
    const std::string key = b.token();
    // Gives one token to each group, in the order of kFlexOrder that writeFlex also uses. If the
    // block ends midway, the remaining groups keep what they had, and the outer loop stops too
    // because next() stays false.
    auto each = [&](auto store) {
      for (int k = 0; k < SI_REL_FLEX_GROUPS; ++k) {
        if (!b.next()) return;
        store(f->groups[kFlexOrder[k]], b.token());
      }
    };
    if (key == "MODE") {
      each([](SI_RelFlexGroup& g, const std::string& t) { g.mode = static_cast<std::int16_t>(toInteger(t)); });
    } else if (key == "SENSITIVITY") {
      each([](SI_RelFlexGroup& g, const std::string& t) { g.sensitivity = static_cast<float>(toFloat(t)); });
    } else if (key == "OPTION") {
      each([](SI_RelFlexGroup& g, const std::string& t) { g.option = static_cast<std::int16_t>(toInteger(t)); });
    } else if (key == "CONSTRAINT") {
      // Three values in a row belong to one group: k = 4 goes to the second group in kFlexOrder,
      // constraint[1].
      for (int k = 0; k < SI_REL_FLEX_GROUPS * 3; ++k) {
        if (!b.next()) break;
        f->groups[kFlexOrder[k / 3]].constraint[k % 3] = static_cast<std::int16_t>(toInteger(b.token()));
      }
    } else if (key == "MAXDEFORM") {
      each([](SI_RelFlexGroup& g, const std::string& t) { g.maxDeform = static_cast<float>(toFloat(t)); });
    } else if (key == "PARENT_OVER" || key == "AUTO_SWING" || key == "WIND_SENSITIVE") {
      // No inner loop is open here, so this break leaves the while loop itself.
      if (!b.next()) break;
      const auto v = static_cast<std::int16_t>(toInteger(b.token()));
      (key == "PARENT_OVER" ? f->parentOver : key == "AUTO_SWING" ? f->autoSwing : f->windSensitive) = v;
    }
  }
}

void readKeywords(Block& b, const Layout& layout, void* record) {
  while (b.next()) {
    const Field* field = nullptr;
    for (int k = 0; k < layout.nbFields && !field; ++k)
      if (b.token() == layout.fields[k].keyword) field = &layout.fields[k];
    if (!field) continue;  // any other token is passed over
    if (field->type == Type::ProjCurve) {
      readProjCurve(b, static_cast<SI_RelProjectData*>(record));
      continue;
    }
    // The next count tokens are taken as values whatever they say. Only the end of the block cuts
    // them short, and elements not reached keep their earlier contents.
    for (int i = 0; i < field->count && b.next(); ++i) storeValue(record, field->type, field->offset, i, b.token());
  }
}

// Nine significant digits, about as many as the float results can hold.
constexpr double kDegreesToRadians = 0.0174532925;

// Every value of a positional block goes to the next float, whatever its
// keyword announced; more values than the record holds make it invalid.
float* readPositional(Block& b, std::int32_t relid) {
  int nbKeys = 0;
  const Announce* keys = positionalKeywords(relid, &nbKeys);
  const int size = SI_relDataFloatCount(relid);
  auto* values = static_cast<float*>(SI_calloc(size, sizeof(float)));
  // Without a record the block is still read to its end, so the caller finds the stream behind the
  // marker.
  if (!values) {
    b.skipRest();
    return nullptr;
  }
  int stored = 0;
  bool overflow = false;
  while (b.next()) {
    int announced = 0;
    // A token that is no keyword of this relation announces 0 values and is passed over.
    for (int k = 0; k < nbKeys; ++k)
      if (b.token() == keys[k].keyword) announced = keys[k].count;
    // The position in stored runs on across keywords. For relation 220 the size is 7, so an eighth
    // value sets overflow; reading goes on all the same, so the end marker is consumed before the
    // record is given up.
    for (int i = 0; i < announced && b.next(); ++i) {
      if (stored < size)
        values[stored++] = static_cast<float>(toFloat(b.token()));
      else
        overflow = true;
    }
  }
  if (overflow) {
    std::fputs("ERROR: Invalid Relation Data encountered while reading scene\n", stderr);
    std::free(values);
    return nullptr;
  }
  return values;
}

float* readMatrix(Block& b) {
  auto* m = static_cast<float*>(SI_calloc(16, sizeof(float)));
  // Starting from the identity lets a short block leave a usable matrix: after five values, m[5]
  // to m[15] still hold identity elements. Values past the sixteenth are read and dropped, and
  // without memory the loop only empties the block.
  if (m) std::memcpy(m, SI_identite, sizeof(SI_identite));
  for (int i = 0; b.next(); ++i)
    if (m && i < 16) m[i] = static_cast<float>(toFloat(b.token()));
  return m;
}

// Tokens share one buffer, so a name kept in a record needs its own heap copy; the record owns it.
char* copyOf(const std::string& t) { return dk_strndup(t.data(), t.size()); }

SI_RelCustomData* readCustom(Block& b) {
  auto* c = static_cast<SI_RelCustomData*>(SI_calloc(1, sizeof(SI_RelCustomData)));
  if (!c) {
    b.skipRest();
    return nullptr;
  }
  // The first five tokens have no keywords and count by position, in the order writeCustom puts
  // them. Once the block has ended, each later test fails and its field stays untouched.
  if (b.next()) c->first = static_cast<std::int32_t>(toInteger(b.token()));
  if (b.next()) c->rule = static_cast<std::int32_t>(toInteger(b.token()));
  if (b.next()) c->operatorName = copyOf(b.token());
  if (b.next()) c->third = static_cast<std::int32_t>(toInteger(b.token()));
  if (b.next()) c->fourth = static_cast<std::int32_t>(toInteger(b.token()));
  while (b.next()) {
    const std::string key = b.token();
    if (key == "ENAME" || key == "MNAME") {
      if (!b.next()) break;
      // A reference to the pointer, so that freeing and replacing act on the record. A repeated
      // ENAME or MNAME keeps the last name without leaking the one before.
      char*& name = key == "ENAME" ? c->ename : c->mname;
      std::free(name);
      name = copyOf(b.token());
    } else if (key == "AOCC" || key == "ROCC") {
      if (!b.next()) break;
      (key == "AOCC" ? c->aocc : c->rocc) = static_cast<std::int32_t>(toInteger(b.token()));
    }
  }
  return c;
}

// The quoted name after a custom parameter id, only when a quote follows:
// anything else stays a token of the block.
char* readQuotedName(DK_Stream* s) {
  int c;
  while ((c = dk_getc(s)) == ' ' || c == '\t' || c == '\n' || c == '\r') {
  }
  if (c == -1) return nullptr;
  // The first character that is not blank goes back before it is judged: si_stringAsciiRead then
  // meets the opening quote, or the next token read gets its first character.
  dk_ungetc(s);
  return c == '\'' ? si_stringAsciiRead(s) : nullptr;
}

SI_ExprRelData* readExpression(Block& b) {
  auto* e = static_cast<SI_ExprRelData*>(SI_calloc(1, sizeof(SI_ExprRelData)));
  if (!e) {
    b.skipRest();
    return nullptr;
  }
  while (b.next()) {
    // The old type tells whether customName holds a name to free, so this has to come before
    // fcurveType is overwritten. With several types in one block the last one stays.
    if (e->fcurveType == SI_EXPR_CUSTOM_PARAM) std::free(e->customName);
    e->customName = nullptr;
    e->fcurveType = static_cast<std::int32_t>(toInteger(b.token()));
    e->subId = 0;
    if (e->fcurveType == SI_EXPR_CUSTOM_PARAM) e->customName = readQuotedName(b.s);
  }
  return e;
}

}  // namespace

// Builds the record for one relation id and hands it to the caller, who owns it. The opening
// "RELDATA" must already be consumed, since readMatrix and readCustom take the first token as a
// value. Except for a null stream, every path reads up to the end marker or the end of the file.
// Null also comes back for a failed allocation, for too many positional values and for an id that
// has no reader.
void* SI_elemdictReadRelationData(DK_Stream* stream, std::int32_t relid) {
  if (!stream) return nullptr;
  Block b{stream};
  if (const Layout* layout = keywordLayout(relid)) {
    void* record = relid == 150 ? static_cast<void*>(SI_symmetryCreateData(0, 0, 0, 0))
                                : SI_calloc(1, static_cast<int>(layout->size));
    if (!record) {
      b.skipRest();
      return nullptr;
    }
    readKeywords(b, *layout, record);
    // The radians are derived only after the whole block is read, when both limits are final: a
    // limit of 90 gives about 1.570796.
    if (relid == 103) {
      auto* r = static_cast<SI_RelLimitRotData*>(record);
      for (int i = 0; i < 3; ++i) {
        r->minRadians[i] = static_cast<float>(r->minLimit[i] * kDegreesToRadians);
        r->maxRadians[i] = static_cast<float>(r->maxLimit[i] * kDegreesToRadians);
      }
    }
    return record;
  }
  switch (relid) {
    case 239: {
      auto* f = static_cast<SI_RelFlexData*>(SI_calloc(1, sizeof(SI_RelFlexData)));
      if (f) readFlex(b, f);
      // This matters when the allocation failed; after readFlex the block has already ended and
      // nothing more is read.
      b.skipRest();
      return f;
    }
    case 220: case 221: case 230: case 231: case 800: case 807:
      return readPositional(b, relid);
    case 247:
      return readMatrix(b);
    case SI_REL_CUSTOM:
      return readCustom(b);
    case SI_REL_EXPRESSION:
      return readExpression(b);
    default:
      b.skipRest();
      return nullptr;
  }
}
