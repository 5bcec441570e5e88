// Printing expression trees back as text: with element names (mode 1) or
// argument names (mode 2). The walk keeps its own stack: chains of
// operators make trees as deep as they are long.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_memory.h"

// Turns expression trees into text that the caller frees. SI_getExprNodeFormat runs one Printer
// over a tree: it takes items from a work list, writes leaves at once and queues operands, commas
// and closing brackets for later. Each word is written with a blank after it, and the blanks at
// the end are cut off last. SI_getCompleteExprFormat uses this to give the target, the formula and
// the variables of an expression as separate texts. SI_checkAllocStr stands apart: it appends to a
// buffer sized in steps of 100 bytes and may replace it, so callers must go on with the returned
// pointer.
char* SI_checkAllocStr(char* buffer, const char* text, int addBlank) {
  if (!buffer) buffer = static_cast<char*>(dk_calloc(100, 1));
  std::size_t len = std::strlen(buffer);
  std::size_t add = std::strlen(text) + (addBlank ? 1 : 0);
  std::size_t need = (len + add + 2) / 100 + 1;
  if (need != len / 100 + 1) {
    char* grown = static_cast<char*>(dk_calloc(need * 100, 1));
    std::memcpy(grown, buffer, len);
    std::free(buffer);
    buffer = grown;
  }
  std::strcpy(buffer + len, text);
  if (addBlank) std::strcpy(buffer + len + std::strlen(text), " ");
  return buffer;
}

namespace {

// "%3.6f" cut after the last digit that is not 0, one digit kept after the point.
std::string realText(double r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3.6f", r);
  std::string s = buf;
  std::size_t dot = s.find('.');
  // Infinity and not-a-number print without a point and are left alone.
  if (dot != std::string::npos) {
    // "2.500000" ends up as "2.5" and "3.000000" as "3.0": the cut stops two places after the
    // point's index, which keeps the text recognizable as a real.
    std::size_t end = s.size();
    while (end > dot + 2 && s[end - 1] == '0') --end;
    s.resize(end);
  }
  return s;
}

std::string elemName(std::int32_t chapter, std::int32_t index) {
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return "";
  SI_Elem* el = SI_elemdictGetElem(dict, chapter, index);
  if (!el || !el->fileName || !el->fileName->name) return "";
  // A camera or light is shown under the name of the element related to it through 1110 or 2110.
  // If there is no such element, or it has no name, the element's own name is used.
  std::int32_t relid = chapter == SI_cid.CAMERAS ? 1110 : chapter == SI_cid.LIGHTS ? 2110 : 0;
  if (relid) {
    int chp = 0;
    std::int32_t idx = 0;
    SI_Elem* owner = SI_elemdictFindRelatedElem(dict, el, 0, 1, relid, -1, &chp, &idx);
    if (owner && owner->fileName && owner->fileName->name) el = owner;
  }
  const SI_DbListNode* fn = el->fileName;
  std::string s;
  // Prefix "A" and name "B" give "A-B"; an empty prefix adds no dash.
  if (fn->prefix && fn->prefix[0]) s = std::string(fn->prefix) + "-";
  return s + fn->name;
}

struct Printer {
  int mode;
  std::string out;
  // Work items: a node to print, or a text (with its blank), or "remove one
  // trailing blank".
  struct Item {
    const SI_ExprNode* node;
    std::string text;
    // Kind 2 exists because each printed operand ends in a blank, which has to go before a comma
    // can follow.
    int kind;  // 0 node, 1 text, 2 trim one blank
  };
  // Used as a stack: the back item is printed next, so items must be pushed in the reverse of
  // their reading order.
  std::vector<Item> todo;

  void put(const std::string& s, bool blank) {
    out += s;
    if (blank) out += ' ';
  }

  // Writes a leaf's text straight to out. A call is the exception: just its name and opening
  // bracket go out now, and its arguments are added to later, since they are whole trees.
  void value(const SI_ExprValue* v, std::vector<Item>& later) {
    switch (v->kind) {
      case SI_EXPV_INT: put(std::to_string(v->u.i), true); break;
      case SI_EXPV_REAL: put(realText(v->u.r), true); break;
      case SI_EXPV_STRING: put("\"", false); put(v->u.s ? v->u.s : "", false); put("\"", true); break;
      case SI_EXPV_ENUM: {
        const char* code = nullptr;
        // Type and value both -1 stand for every member and have no dictionary entry.
        if (v->u.en && v->u.en->type == -1 && v->u.en->value == -1) code = "ALL";
        else if (v->u.en) code = SI_enmdictEnumCodeGetByValue(&SI_EVD, v->u.en->type, v->u.en->value);
        put(code ? code : "", true);
        break;
      }
      case SI_EXPV_FS: put("Fs", true); break;
      case SI_EXPV_FE: put("Fe", true); break;
      case SI_EXPV_FC: put("Fc", true); break;
      case SI_EXPV_TIME: put("T", true); break;
      case SI_EXPV_RANDOM: random(v->u.rnd); break;
      case SI_EXPV_PARAM:
      case SI_EXPV_CUSPARAM: param(v); break;
      case SI_EXPV_CALL: {
        char kw[32];
        si_getValidFct(v->u.call->fctIndex, kw);
        put(kw, false);
        put("(", true);
        // Pushed back to front. For f with arguments a and b, later holds ")", b, ",", trim, a;
        // taken from the back this prints "f( a, b ) ".
        later.push_back({nullptr, ")", 1});
        for (int i = v->u.call->nbArgs - 1; i >= 0; --i) {
          later.push_back({v->u.call->args[i], "", 0});
          if (i > 0) {
            later.push_back({nullptr, ",", 1});
            later.push_back({nullptr, "", 2});
          }
        }
        break;
      }
      case SI_EXPV_VAR: put(v->u.s ? v->u.s : "", true); break;
      case SI_EXPV_PI: put("PI", true); break;
      case SI_EXPV_E: put("E", true); break;
      case SI_EXPV_TRUE: put("TRUE", true); break;
      case SI_EXPV_FALSE: put("FALSE", true); break;
      case SI_EXPV_LINEAR: put("LinearInterp", true); break;
      case SI_EXPV_SPLINE: put("SplineInterp", true); break;
      case SI_EXPV_RELID: {
        const char* name = SI_reldictGetRelName(&SI_RD, v->u.i);
        put(name ? name : "", true);
        break;
      }
      case SI_EXPV_FORWARD: put("FORWARD", true); break;
      case SI_EXPV_BACKWARD: put("BACKWARD", true); break;
      default: break;
    }
  }

  void random(const SI_ExprRandom* r) {
    static const char* const kWords[] = {"RAND(", "randBool(", "rand_0_1("};
    // A kind outside 0 to 2 borrows the first word, which keeps the index inside the table.
    put(kWords[r->kind >= 0 && r->kind <= 2 ? r->kind : 0], true);
    // A seed of -1 means none was given, and its place is left blank.
    if (r->seed == -1) put("", true);
    else put(std::to_string(r->seed), false);
    // Only kind 0 has bounds; the others close after the seed, as in "randBool( 7 ) ".
    if (r->kind != 0) {
      put(" )", true);
      return;
    }
    std::string lo = r->isReal ? realText(r->min) : std::to_string(static_cast<int>(r->min));
    put(", " + lo + ",", true);
    // The record holds the width, not the upper bound. Real bounds with seed 7, min 2 and range 3
    // print as "RAND( 7, 2.0, 5.0 ) ".
    float hi = r->min + r->range;
    std::string his = r->isReal ? realText(hi) : std::to_string(static_cast<int>(hi)) + " ";
    put(his + " )", true);
  }

  void param(const SI_ExprValue* v) {
    const SI_ExprParam* p = v->u.param;
    // Models are the default chapter and carry no type word. For others the word is joined
    // directly to the name that follows.
    if (p->chapter != SI_cid.MODELS) {
      char word[8];
      SI_getObjTypeFromChapid(p->chapter, word);
      put(word, false);
    }
    // Mode 2 needs no element dictionary, since the argument number is in the record; mode 1 looks
    // the name up and may print nothing for a missing element.
    if (mode == 2) put("arg" + std::to_string(p->argNum), false);
    else if (mode == 1) put(elemName(p->chapter, p->elemIndex), false);
    else put("???", false);
    put(".", false);
    if (v->kind == SI_EXPV_CUSPARAM) {
      put(p->customName ? p->customName : "", true);
    } else {
      char* name = SI_expGetFtypeName(p, nullptr);
      put(name, true);
      // The name is a fresh copy on each path of SI_expGetFtypeName, so it is freed here.
      std::free(name);
    }
  }

  void run(const SI_ExprNode* root) {
    todo.push_back({root, "", 0});
    while (!todo.empty()) {
      Item it = std::move(todo.back());
      todo.pop_back();
      if (it.kind == 1) { put(it.text, true); continue; }
      if (it.kind == 2) {
        // Removes one blank at most, the one put after the last word.
        if (!out.empty() && out.back() == ' ') out.pop_back();
        continue;
      }
      const SI_ExprNode* n = it.node;
      if (!n) continue;
      std::vector<Item> later;  // in reverse order
      // The bracket mark is a bit stored beside the operator, so it is tested on the raw field,
      // while comparisons with an operator go through SI_expGetOper.
      bool paren = n->oper & SI_EXPR_PAREN;
      if (paren) put("(", true);
      // Must be pushed before anything else of this node, so that it comes out after all of it.
      if (paren) later.push_back({nullptr, ")", 1});
      std::int32_t op = SI_expGetOper(n);
      if (op == SI_EXPR_LEAF) {
        if (n->left.value) value(n->left.value, later);
      } else {
        // The sign goes out at once and without a blank, so it stands directly before its operand.
        if (op == SI_EXPR_NEG) put("-", false);
        if (op == SI_EXPR_NOT) put("!", false);
        // Right, operator, left: popped from the back, this reads as "a + b ".
        if (n->right) later.push_back({n->right, "", 0});
        char text[8] = "";
        SI_getExprOperStr(op, text);
        later.push_back({nullptr, text, 1});
        if (n->left.node) later.push_back({n->left.node, "", 0});
      }
      for (auto& l : later) todo.push_back(std::move(l));
    }
  }
};

char* toMalloc(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Allocated with strdup, so callers release the text with free.
  return strdup(s.c_str());
}

}  // namespace

// Builds the channel name of a parameter as a new string that the caller frees. Suffixes apply to
// models alone. With base name "N", cluster "C" and subId 2, type 154 gives "N_2", type 183 "N_C"
// and type 184 "N_C_2". Other types get the prefix "G." when subId is 1.
char* SI_expGetFtypeName(const SI_ExprParam* param, const void* /*element*/) {
  std::string base;
  // Type 566 has its name in the record itself, and type 0 gives an empty base name.
  if (param->fcurveType == 566) base = param->customName ? param->customName : "";
  else if (param->fcurveType != 0) base = SI_attdictGetNameFromFcurve(&SI_ATD, param->fcurveType);
  if (param->chapter != SI_cid.MODELS) return strdup(base.c_str());
  if (param->fcurveType == 154 && param->subId != -1) {
    base += "_" + std::to_string(param->subId);
  } else if (param->fcurveType == 183 || param->fcurveType == 184) {
    base += "_";
    // A name stored in the record wins over the one found through the cluster element.
    if (param->clusterName) {
      base += param->clusterName;
    } else if (param->clusterElem >= 0) {
      // The cluster's element holds the cluster, which holds the name.
      SI_Elem* el = SI_elemdictGetElem(SI_elemdictCurrent(), SI_cid.CLUSTERS, param->clusterElem);
      const auto* k = static_cast<const DK_Kluster*>(el ? el->data : nullptr);
      if (k && k->name) base += k->name;
    }
    if (param->fcurveType == 184 && param->subId != -1) base += "_" + std::to_string(param->subId);
  } else if (param->subId == 1) {
    base = "G." + base;
  }
  return strdup(base.c_str());
}

char* SI_getExprNodeFormat(const SI_Expression* /*expr*/, const SI_ExprNode* node, int mode, int /*flag*/) {
  if (!node) return nullptr;
  Printer p{mode, {}, {}};
  p.run(node);
  return toMalloc(std::move(p.out));
}

// For an assignment the target goes to left and the right side is returned; any other tree is
// returned whole and left stays null. The caller frees the texts and the array, including each
// name and text in it. Variables are handed out only when both count and defs are given, and a
// null expr returns before either is set.
char* SI_getCompleteExprFormat(const SI_Expression* expr, char** left, std::int32_t* count, SI_ExprVarDef** defs,
                               int mode, int flag) {
  if (left) *left = nullptr;
  if (!expr) return nullptr;
  const SI_ExprNode* root = expr->root;
  bool assign = root && si_expIsAssignOper(SI_expGetOper(root));
  if (left && assign) *left = SI_getExprNodeFormat(expr, root->left.node, mode, flag);
  if (count && defs) {
    *count = expr->nbVariables;
    *defs = expr->nbVariables ? static_cast<SI_ExprVarDef*>(dk_calloc(expr->nbVariables, sizeof(SI_ExprVarDef)))
                              : nullptr;
    for (int i = 0; i < expr->nbVariables; ++i) {
      (*defs)[i].name = strdup(expr->variables[i].name ? expr->variables[i].name : "");
      (*defs)[i].text = SI_getExprNodeFormat(expr, expr->variables[i].tree, mode, flag);
    }
  }
  return root ? SI_getExprNodeFormat(expr, assign ? root->right : root, mode, flag) : nullptr;
}
