// Parameter references of expressions: "element.parameter" checked against
// the dictionaries and made into a value.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_eddict.h"
#include "dbdk/database/si_expr_parser.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_model.h"

namespace {

// Turns a scanned "element.parameter" reference into an expression value. si_exprObjectId has
// si_expCheckObjectParam fill a Checked, then builds the value unless an error was recorded or
// only the syntax is being checked. With si_validateArgs set, names are looked up in the
// dictionary and the model; otherwise custom and cluster names are kept as text, and
// si_exprResolveRelation can fill in the elements later.
struct Checked {
  // An elemIndex of -2 means that the element was never looked up, as opposed to -1 for not found.
  std::int32_t elemIndex = -2, fcurveType = 0, subId = -1, clusterElem = -1;
  std::string clusterName, customName;
};

bool fail(const char* message, const char* where) {
  si_exprRecord(message, where);
  return false;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// paramAt and elemAt point into the statement for the messages.
bool si_expCheckObjectParam(std::int32_t chapter, const std::string& elem, const std::string& param,
                            const char* elemAt, const char* paramAt, Checked* out) {
  // The prefix ends at the first underscore: abc_arm_2 gives abc, and a name without one is taken
  // whole. An empty parameter is let through here, as the reference may name an element alone.
  std::string prefix = param.substr(0, param.find('_'));
  if (!param.empty() && prefix.empty()) return fail("Unknown parameter", paramAt);
  if (si_validateArgs) {
    SI_ElemDict* dict = SI_elemdictCurrent();
    std::int32_t idx = -1;
    if (dict) {
      // A name with a dash is split at the first one and looked up by both halves.
      std::size_t dash = elem.find('-');
      if (dash != std::string::npos)
        idx = SI_elemdictFindElemByPrjName(dict, chapter, nullptr, elem.substr(0, dash).c_str(),
                                           elem.substr(dash + 1).c_str(), 0, -1, 0);
      else
        idx = SI_elemdictFindElemByNameOnly(dict, chapter, nullptr, elem.c_str(), -1, 0);
    }
    if (idx < 0) return fail("Unknown element", elemAt);
    out->elemIndex = idx;
  }
  if (!param.empty()) {
    std::int32_t type = -1;
    // A name of four or more characters starting with CUS skips the dictionary. Without validation
    // it becomes custom type 566 under its full name, as does any unknown name; with validation it
    // is refused.
    if (!(param.size() >= 4 && param.compare(0, 3, "CUS") == 0)) type = SI_attdictGetFcurveFromName(&SI_ATD, prefix.c_str());
    if (type == -1 && !si_validateArgs) {
      type = 566;
      out->customName = param;
    }
    if (type == -1) return fail("Unknown parameter", paramAt);
    out->fcurveType = type;
  }
  if (chapter != SI_cid.MODELS) return true;
  std::int32_t t = out->fcurveType;
  const DK_Model* model = nullptr;
  // The model is needed for these four types alone. It stays null without validation, and the
  // interpolation tests below then pass.
  if (si_validateArgs && (t == 8 || t == 154 || t == 183 || t == 184)) {
    SI_Elem* el = SI_elemdictGetElem(SI_elemdictCurrent(), chapter, out->elemIndex);
    if (!el) return false;
    model = static_cast<const DK_Model*>(el->data);
  }
  // Type 8 is refused for shapeInterpolation 2, and type 154 further down for everything else.
  if (t == 8 && model && model->shapeInterpolation == 2)
    return fail("Parameter doesn't match the interpolation type.", paramAt);
  if (t == 8 && si_validateArgs) {
    // The shape curve hangs on the model's SHAPES element, by relation 201
    // in the group the relation dictionary gives it.
    int group = 0;
    SI_reldictGetRelChapGrp(&SI_RD, 201, &group);
    SI_Elem* shapes = SI_edGetElemFromShape(const_cast<DK_Model*>(model), nullptr);
    if (!model || !shapes || !SI_edFindFcv(shapes, group, 201))
      return fail("No shape exists for this model.", paramAt);
  }
  if (t == 154 && model && model->shapeInterpolation != 2)
    return fail("Parameter doesn't match the interpolation type.", paramAt);
  if (t == 154) {
    std::size_t us = param.find('_');
    std::string num = us == std::string::npos ? "" : param.substr(us + 1);
    char* end = nullptr;
    long v = num.empty() ? 0 : std::strtol(num.c_str(), &end, 10);
    // The number after the first underscore is the sub curve: abc_3 gives subId 3. No digits there
    // is an error, and with validation the number must be below nbShapes.
    if (num.empty() || end == num.c_str()) return fail("Information doesn't match the type of shape parameter.", paramAt);
    out->subId = static_cast<std::int32_t>(v);
    if (si_validateArgs && (v < 0 || !model || v >= model->nbShapes)) return fail("Invalid sub fcurve id.", paramAt);
  } else if (t == 183 || t == 184) {
    std::size_t us = param.find('_');
    std::string part = us == std::string::npos ? "" : param.substr(us + 1);
    bool ok = !part.empty();
    if (ok && t == 184) {
      // Type 184 needs a cluster name and a number, split at the last underscore so the name may
      // contain others: abc_left_arm_3 gives cluster left_arm and subId 3. Type 183 keeps
      // everything after the first underscore as the name.
      std::size_t last = part.rfind('_');
      ok = last != std::string::npos && last > 0 && allDigits(part.substr(last + 1));
      if (ok) {
        out->subId = std::atoi(part.substr(last + 1).c_str());
        part.resize(last);
      }
    }
    if (!ok) return fail("Information doesn't match the type of cluster parameter.", paramAt);
    out->clusterName = part;
    if (si_validateArgs) {
      std::int32_t code = 0;
      si_expFindValidCluster(model ? model->clusters : nullptr, part.c_str(), t, out->subId, &out->clusterElem, &code);
      if (code && SI_exprGetErrorMsg(code)) return fail(SI_exprGetErrorMsg(code), paramAt);
    }
  }
  return true;
}

// A camera or light interest stands for its camera or light.
void si_expResolveInterest(std::int32_t chapter, std::int32_t* index) {
  std::int32_t relid = chapter == SI_cid.CAMERAS ? 1110 : chapter == SI_cid.LIGHTS ? 2110 : 0;
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!relid || !dict || *index < 0) return;
  SI_Elem* el = SI_elemdictGetElem(dict, chapter, *index);
  if (!el) return;
  int chp = 0;
  std::int32_t other = -1;
  // Without such a relation the index is left alone, so a camera or light named directly stays
  // itself.
  if (SI_elemdictFindRelatedElem(dict, el, 1, 1, relid, chapter, &chp, &other) && other >= 0) *index = other;
}

}  // namespace

// Returns false once any error is recorded. In a syntax check it returns true with *out still
// null, so callers must not take true to mean that a value exists.
bool si_exprObjectId(std::int32_t chapter, const SI_ExprObjTok& tok, SI_ExprValue** out) {
  *out = nullptr;
  std::string elem = tok.elem, param = tok.param;
  const char* elemAt = tok.where;
  // The position skips the element, the two characters of a scope and the dot: in cube.G.rotx that
  // is 4 + 2 + 1 = 7, the r of rotx.
  const char* paramAt = tok.where + elem.size() + (tok.scope != 'D' ? 2 : 0) + 1;
  // This only records the message; the error test further down stops the build.
  if (tok.scope != 'D' && chapter != SI_cid.MODELS)
    si_exprRecord(".G or .L not allowed for this type of element.", paramAt);
  Checked c;
  bool passed = si_expCheckObjectParam(chapter, elem, param, elemAt, paramAt, &c);
  std::int32_t kind = SI_EXPV_PARAM;
  if (passed && tok.scope != 'D' && chapter == SI_cid.MODELS &&
      !((c.fcurveType >= 1 && c.fcurveType <= 6) || (c.fcurveType >= 139 && c.fcurveType <= 141)))
    si_exprRecord(".G or .L not allowed for the given parameter.", paramAt);
  if (c.fcurveType == 566) kind = SI_EXPV_CUSPARAM;
  if (si_exprHasError()) return false;
  if (si_checkExprSyntaxOnly) {
    // An element without a parameter is accepted only inside a function's arguments, as for
    // ctr_dist.
    if (si_exprArgStackEmpty() && c.fcurveType == 0) {
      si_exprRecord("A function curve must be specified", paramAt);
      return false;
    }
    return true;
  }
  SI_ExprValue* v = si_expValueNew(kind);
  SI_ExprParam* p = v->u.param;
  // An element name that is an argument name sets argNum, which later picks the slot in
  // resolveParam.
  std::int32_t num = si_expArgNumFromName(elem.c_str());
  if (num != -1) p->argNum = num;
  if (kind == SI_EXPV_CUSPARAM) p->customName = strdup(c.customName.c_str());
  p->chapter = chapter;
  p->elemIndex = c.elemIndex;
  if (si_validateArgs) si_expResolveInterest(chapter, &p->elemIndex);
  p->fcurveType = c.fcurveType;
  p->clusterElem = -1;
  if (c.fcurveType == 154 || c.fcurveType == 8) {
    p->subId = c.subId;
  } else if (c.fcurveType == 183 || c.fcurveType == 184) {
    p->subId = c.subId;
    p->clusterElem = c.clusterElem;
    // The name is kept only while the cluster is unresolved, since resolveParam needs it later; a
    // validated reference already has clusterElem.
    if (!si_validateArgs) p->clusterName = strdup(c.clusterName.c_str());
  } else {
    // For the remaining types subId holds the scope: 1 for .G, 0 for .L or none.
    p->subId = tok.scope == 'G' ? 1 : 0;
  }
  *out = v;
  return true;
}
