// Expression trees: operators, chapter words, releasing trees and the
// argument names of an expression.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_expr_walk.h"
#include "dbdk/dk_memory.h"

// Operators are compared with the SI_EXPR_PAREN bit masked off, so a parenthesised node is treated
// like the plain one; a null node gives 0. Releasing trees and looking up parameters both use the
// masked operator to tell a leaf, whose left side is a value, from an operator node, whose left
// side is another node. Freeing a node frees its value, and freeing a call value comes back to
// free the nodes of its arguments. The other functions turn operator codes and chapter ids into
// text or back, and list argument names.
std::int32_t SI_expGetOper(const SI_ExprNode* node) { return node ? (node->oper & ~SI_EXPR_PAREN) : 0; }

void SI_getExprOperStr(std::int32_t op, char* out) {
  static const char* const kText[] = {nullptr, "=",  "+=", "-=", "*=", "/=", "+",  "-",  "*",  "/",  "%",
                                      nullptr, nullptr, "LIKE", "==", "!=", "<",  "<=", ">",  ">=", "&&", "||"};
  // The code is the index into kText, so the table order must follow the operator codes: 2 gives
  // "+=", 13 gives "LIKE". For codes without text (0, 11, 12 or out of range) out is left
  // untouched, so the caller has to preset it.
  if (!out || op < 0 || op > SI_EXPR_OR || !kText[op]) return;
  std::strcpy(out, kText[op]);
}

int si_getChapidFromText(const char* text) {
  if (!text) return -1;
  const struct {
    const char* word;
    std::int32_t id;
  } words[] = {{"MOD", SI_cid.MODELS},         {"CAM", SI_cid.CAMERAS},    {"LIG", SI_cid.LIGHTS},
               {"MAT", SI_cid.MATERIALS},      {"T2D", SI_cid.TEXTURES2D}, {"T3D", SI_cid.TEXTURES3D},
               {"WAV", SI_cid.WAVES},          {"CHN", SI_cid.SETUP_CHANNELS}};
  // Only the first three characters count, so "MOD " and "MODELS" both match; the comparison is
  // case-sensitive.
  for (const auto& w : words)
    if (std::strncmp(text, w.word, 3) == 0) return w.id;
  return -1;
}

// Writes four characters and the terminator, so out needs five bytes. A chapter without a branch
// of its own gives "MOD ".
void SI_getObjTypeFromChapid(std::int32_t chapter, char* out) {
  const char* word = "MOD ";
  if (chapter == SI_cid.MODELS) word = "MOD ";
  else if (chapter == SI_cid.CAMERAS) word = "CAM ";
  else if (chapter == SI_cid.LIGHTS) word = "LIG ";
  else if (chapter == SI_cid.MATERIALS) word = "MAT ";
  else if (chapter == SI_cid.TEXTURES2D) word = "T2D ";
  else if (chapter == SI_cid.TEXTURES3D) word = "T3D ";
  else if (chapter == SI_cid.WAVES) word = "WAV ";
  std::strcpy(out, word);
}

void si_expValueFree(SI_ExprValue* value) {
  if (!value) return;
  std::vector<SI_ExprNode*> nodes;
  switch (value->kind) {
    case SI_EXPV_STRING:
    case SI_EXPV_VAR: std::free(value->u.s); break;
    case SI_EXPV_ENUM: std::free(value->u.en); break;
    case SI_EXPV_RANDOM: std::free(value->u.rnd); break;
    case SI_EXPV_PARAM:
    case SI_EXPV_CUSPARAM:
      if (value->u.param) {
        std::free(value->u.param->clusterName);
        std::free(value->u.param->customName);
        std::free(value->u.param);
      }
      break;
    case SI_EXPV_CALL:
      if (value->u.call) {
        // Argument slots may be null; si_expNodeFree ignores those.
        for (int i = 0; i < value->u.call->nbArgs; ++i) si_expNodeFree(value->u.call->args[i]);
        std::free(value->u.call->args);
        std::free(value->u.call);
      }
      break;
    default: break;
  }
  std::free(value);
}

// Iterative: a call's arguments start their own walk, and calls nest only as
// deep as the parser's stack allows.
void si_expNodeFree(SI_ExprNode* node) {
  std::vector<SI_ExprNode*> todo;
  if (node) todo.push_back(node);
  while (!todo.empty()) {
    SI_ExprNode* n = todo.back();
    todo.pop_back();
    if (SI_expGetOper(n) == SI_EXPR_LEAF) {
      si_expValueFree(n->left.value);
    } else {
      // The children are queued before the node is freed, because their pointers live inside it.
      if (n->left.node) todo.push_back(n->left.node);
      if (n->right) todo.push_back(n->right);
    }
    std::free(n);
  }
}

// Frees what the expression holds but not the expression itself. The fields are reset, so a second
// call finds nothing left to free.
void SI_expressDataDispose(SI_Expression* expr, void*, int) {
  if (!expr) return;
  for (int i = 0; i < expr->nbVariables; ++i) {
    si_expNodeFree(expr->variables[i].tree);
    std::free(expr->variables[i].name);
  }
  std::free(expr->variables);
  expr->variables = nullptr;
  expr->nbVariables = 0;
  si_expNodeFree(expr->root);
  expr->root = nullptr;
}

void si_exprVarDefsFree(SI_ExprVarDef* defs, std::int32_t count) {
  if (!defs) return;
  for (int i = 0; i < count; ++i) {
    std::free(defs[i].name);
    std::free(defs[i].text);
  }
  std::free(defs);
}

char** si_getExprArgList(const SI_Expression* expr) {
  if (!expr) return nullptr;
  std::vector<std::int32_t> nums;
  auto add = [&](const SI_ExprValue* v) {
    if ((v->kind == SI_EXPV_PARAM || v->kind == SI_EXPV_CUSPARAM) && v->u.param) nums.push_back(v->u.param->argNum);
  };
  // Only the right side of the root is walked, so a parameter on its left side is not listed. The
  // variables' trees follow in order, and an argument used twice appears twice.
  if (expr->root) si_exprWalkValues(expr->root->right, add);
  for (int i = 0; i < expr->nbVariables; ++i) si_exprWalkValues(expr->variables[i].tree, add);
  if (nums.empty()) return nullptr;
  // Null-terminated; six zeroed slots first, then five more at a time.
  std::size_t slots = 6;
  while (slots < nums.size() + 1) slots += 5;
  // Five names fit the first six slots with the last one left null as the end mark; six names need
  // seven slots and get eleven.
  char** names = static_cast<char**>(dk_calloc(slots, sizeof(char*)));
  for (std::size_t i = 0; i < nums.size(); ++i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "arg%d", nums[i]);
    names[i] = strdup(buf);
  }
  return names;
}

void si_freeExprArgList(char** names) {
  if (!names) return;
  for (char** p = names; *p; ++p) std::free(*p);
  std::free(names);
}

// Relies on the assignment codes being consecutive, from SI_EXPR_ASSIGN to SI_EXPR_ASS_DIV.
std::int16_t si_expIsAssignOper(std::int32_t op) { return op >= SI_EXPR_ASSIGN && op <= SI_EXPR_ASS_DIV; }

// The value returned still belongs to the tree and goes away when si_expNodeFree releases the
// node.
SI_ExprValue* si_expGetParamValue(const SI_ExprNode* node) {
  if (!node || SI_expGetOper(node) != SI_EXPR_LEAF || !node->left.value) return nullptr;
  SI_ExprValue* v = node->left.value;
  return v->kind == SI_EXPV_PARAM || v->kind == SI_EXPV_CUSPARAM ? v : nullptr;
}
