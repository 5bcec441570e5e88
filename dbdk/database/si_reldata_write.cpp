// Writing RELDATA blocks: every token followed by one blank, no line break.
#include <climits>
#include <cstdlib>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldata_fields.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_memory.h"

using namespace si_reldata;

// Turns the data record of a relation into the text block that SI_elemdictReadRelationData takes
// in again. SI_elemdictWriteRelationData filters by chapter and relation id, picks one writer for
// the record's shape and closes the block with kEnd. Field tables, group order and float counts
// are shared with the reading side, so a change to one side has to fit the other. Positional
// records are disposed of once written, so their entry can't be written a second time from the
// same data.
const float SI_identite[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The reader allocates this many floats and refuses a block with more. For 220 and 221 it is 3 for
// SCLE, 1 for ROLL and 3 for TRNS; for 230 and 231 ROTN takes 3, which makes 9. An id without a
// float record gives 0.
int SI_relDataFloatCount(std::int32_t relid) {
  switch (relid) {
    case 220: case 221: return 7;
    case 230: case 231: return 9;
    case 247: case 800: return 16;
    case 807: return 1;
    default: return 0;
  }
}

SI_SymmetryData* SI_symmetryCreateData(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  auto* s = static_cast<SI_SymmetryData*>(SI_calloc(1, sizeof(SI_SymmetryData)));
  if (!s) return nullptr;
  s->plane = a;
  s->hclen = b;
  s->fstrt = c;
  s->fdurn = d;
  s->ref = 0;
  return s;
}

namespace {

template <typename T>
const T* at(const void* record, std::size_t offset) {
  return reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

// Seven significant digits hide the noise of a widened float: 0.1f is written as 0.1. The blank at
// the end separates it from the next token.
void writeG(DK_Stream* s, double v) { dk_printf(s, "%.7g ", v); }

// Truncated toward zero; values beyond int (or NaN) can't be converted as
// they are, so they end at the nearest bound (NaN at 0).
int truncated(float v) {
  // Only NaN differs from itself. It has to be caught first, since it would fail both bound tests
  // and reach the cast.
  if (!(v == v)) return 0;
  // The bound is 2 to the 31st, which a float holds exactly; INT_MAX would be rounded up to it.
  // Values inside the bounds lose their fraction: -2.7 gives -2.
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

void writeKeywords(DK_Stream* s, const Layout& layout, const void* record) {
  for (int k = 0; k < layout.nbFields; ++k) {
    const Field& f = layout.fields[k];
    if (f.type == Type::ProjCurve) {
      const auto* p = static_cast<const SI_RelProjectData*>(record);
      dk_printf(s, "%s ", f.keyword);
      // A missing array leaves the keyword with no values after it.
      for (std::int32_t i = 0; p->projCurve && i < p->projCurveLength; ++i) dk_printf(s, "%d ", p->projCurve[i]);
      continue;
    }
    // An offset only means something within its own layout, so the relation id is tested as well.
    // If nbProjCurve says 5 but three values are held, 3 is written, and reading back doesn't take
    // following keywords for curve values.
    if (layout.relid == 257 && f.offset == offsetof(SI_RelProjectData, nbProjCurve)) {
      // The count written is the count of values that follow.
      const auto* p = static_cast<const SI_RelProjectData*>(record);
      dk_printf(s, "%s %d ", f.keyword, p->projCurve ? p->projCurveLength : 0);
      continue;
    }
    dk_printf(s, "%s ", f.keyword);
    for (int i = 0; i < f.count; ++i) {
      switch (f.type) {
        case Type::I16: dk_printf(s, "%d ", at<std::int16_t>(record, f.offset)[i]); break;
        case Type::I32: dk_printf(s, "%d ", at<std::int32_t>(record, f.offset)[i]); break;
        case Type::F32: writeG(s, at<float>(record, f.offset)[i]); break;
        case Type::F64: writeG(s, static_cast<float>(at<double>(record, f.offset)[i])); break;
        case Type::ProjCurve: break;
      }
    }
  }
}

void writeFlex(DK_Stream* s, const SI_RelFlexData* f) {
  // The keyword comes once, then one item for each group in kFlexOrder; readFlex assigns them by
  // place alone.
  auto each = [&](const char* key, auto write) {
    dk_printf(s, "%s ", key);
    for (int k = 0; k < SI_REL_FLEX_GROUPS; ++k) write(f->groups[kFlexOrder[k]]);
  };
  each("MODE", [&](const SI_RelFlexGroup& g) { dk_printf(s, "%d ", g.mode); });
  each("SENSITIVITY", [&](const SI_RelFlexGroup& g) { writeG(s, g.sensitivity); });
  each("OPTION", [&](const SI_RelFlexGroup& g) { dk_printf(s, "%d ", g.option); });
  // A group's three constraints stay together, as readFlex splits them by k / 3 and k % 3.
  each("CONSTRAINT", [&](const SI_RelFlexGroup& g) {
    dk_printf(s, "%d %d %d ", g.constraint[0], g.constraint[1], g.constraint[2]);
  });
  each("MAXDEFORM", [&](const SI_RelFlexGroup& g) { writeG(s, g.maxDeform); });
  dk_printf(s, "PARENT_OVER %d AUTO_SWING %d WIND_SENSITIVE %d ", f->parentOver, f->autoSwing, f->windSensitive);
}

// Positional records: the keywords announce their values in order.
void writePositional(DK_Stream* s, std::int32_t relid, const float* v) {
  // These two are written as whole numbers though the record holds floats. The index i runs on
  // across the keywords, so their counts together must not exceed the record: 16 floats for 800, 1
  // for 807.
  if (relid == 800 || relid == 807) {
    int nb = 0;
    const Announce* keys = positionalKeywords(relid, &nb);
    int i = 0;
    for (int k = 0; k < nb; ++k) {
      dk_printf(s, "%s ", keys[k].keyword);
      for (int n = 0; n < keys[k].count; ++n) dk_printf(s, "%d ", truncated(v[i++]));
    }
    return;
  }
  const bool fitting7 = relid == 220 || relid == 221;
  dk_printf(s, "SCLE ");
  for (int i = 0; i < 3; ++i) writeG(s, v[i]);
  dk_printf(s, fitting7 ? "ROLL " : "ROTN ");
  // The length of the turn moves the translation: with ROLL it is v[4] to v[6], with ROTN v[6] to
  // v[8].
  const int turn = fitting7 ? 1 : 3;
  for (int i = 3; i < 3 + turn; ++i) writeG(s, v[i]);
  dk_printf(s, "TRNS ");
  for (int i = 3 + turn; i < 6 + turn; ++i) writeG(s, v[i]);
}

// A missing name is written so that the tokens after it keep their places.
const char* nameOrUnknown(const char* name) { return name && *name ? name : "_UNKNOWN_"; }

void writeCustom(DK_Stream* s, const SI_RelCustomData* c) {
  dk_printf(s, "%d %d %s %d %d ", c->first, c->rule, nameOrUnknown(c->operatorName), c->third, c->fourth);
  dk_printf(s, "AOCC %d ROCC %d ", c->aocc, c->rocc);
  // An empty name leaves out its keyword as well, because readCustom would take the next token as
  // the name.
  if (c->ename && *c->ename) dk_printf(s, "ENAME %s ", c->ename);
  if (c->mname && *c->mname) dk_printf(s, "MNAME %s ", c->mname);
}

}  // namespace

void SI_elemdictWriteRelationData(DK_Stream* s, std::int32_t chapter, SI_RelEntry* entry) {
  if (!s || !entry || !entry->data) return;
  const std::int32_t relid = entry->relid;
  // Outside the MODELS chapter only custom and expression relations have their data written.
  if (chapter != SI_cid.MODELS && relid != SI_REL_CUSTOM && relid != SI_REL_EXPRESSION) return;
  const void* data = entry->data;
  const Layout* layout = keywordLayout(relid);
  const bool positional = relid == 220 || relid == 221 || relid == 230 || relid == 231 || relid == 800 || relid == 807;
  // This test comes before "RELDATA" is written, so an unsupported id never opens a block.
  if (!layout && !positional && relid != 239 && relid != 247 && relid != SI_REL_CUSTOM && relid != SI_REL_EXPRESSION)
    return;
  dk_printf(s, "RELDATA ");
  if (layout) {
    writeKeywords(s, *layout, data);
  } else if (relid == 239) {
    writeFlex(s, static_cast<const SI_RelFlexData*>(data));
  } else if (positional) {
    writePositional(s, relid, static_cast<const float*>(data));
  } else if (relid == 247) {
    for (int i = 0; i < 16; ++i) writeG(s, static_cast<const float*>(data)[i]);
  } else if (relid == SI_REL_CUSTOM) {
    writeCustom(s, static_cast<const SI_RelCustomData*>(data));
  } else {
    // After the test above only SI_REL_EXPRESSION is left for this branch.
    const auto* e = static_cast<const SI_ExprRelData*>(data);
    dk_printf(s, "%d ", e->fcurveType);
    // The quotes are what makes readQuotedName accept the name on reading.
    if (e->fcurveType == SI_EXPR_CUSTOM_PARAM) dk_printf(s, "'%s' ", nameOrUnknown(e->customName));
  }
  dk_printf(s, "%s ", kEnd);
  // These records live only from their derivation to this write.
  if (positional) SI_elemdictDisposeRelationData(entry);
}
