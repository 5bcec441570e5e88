// Checking and building expressions with their variable definitions.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_expr_parser.h"
#include "dbdk/dk_memory.h"

namespace {
// The definitions that si_isVarUsed searches. They are borrowed, not copied, and are set just
// before the formula is checked, once each definition has passed on its own.
const SI_ExprVarDef* gVars = nullptr;
std::int32_t gNbVars = 0;

// Only the blank counts as empty, so a tab is text.
bool hasText(const char* s) {
  if (!s) return false;
  for (; *s; ++s)
    if (*s != ' ') return true;
  return false;
}
}  // namespace

std::int16_t si_isVarUsed(const char* name) {
  for (int i = 0; gVars && i < gNbVars; ++i)
    if (gVars[i].name && std::strcmp(gVars[i].name, name) == 0 && hasText(gVars[i].text)) return 1;
  return 0;
}

// Checks without building a tree: first each definition, in which variables are not allowed, then
// the formula, which may use them. Null means all passed. Otherwise the result points into the
// faulty text, and badDef tells which one: an index for a definition, -1 for the formula.
const char* SI_validCustomExpress(const char* text, SI_ExprVarDef* defs, std::int32_t count, std::int32_t* badDef,
                                  std::int16_t validateArgs, int /*flag*/) {
  si_checkExprSyntaxOnly = 1;
  si_validateArgs = validateArgs;
  si_loadingMode = 0;
  si_setArgNextNum(0);
  si_parserGenAssNode = 0;
  si_parseVariableAccepted = 0;
  for (int i = 0; defs && i < count; ++i) {
    if (!hasText(defs[i].text)) continue;
    std::string buf = std::string("= ") + defs[i].text;
    const char* err = si_expParseString(buf.c_str());
    if (err) {
      if (badDef) *badDef = i;
      std::size_t off = static_cast<std::size_t>(err - buf.c_str());
      // Takes off the "= " put in front. For "1 +" an error at offset 4 of the buffer is offset 2
      // in the definition; anything before that maps to its start.
      return defs[i].text + (off >= 2 ? off - 2 : 0);
    }
  }
  if (badDef) *badDef = -1;
  gVars = defs;
  gNbVars = defs ? count : 0;
  si_parserGenAssNode = 1;
  si_parseVariableAccepted = 1;
  return si_expParseString(text);
}

// Expects text that SI_validCustomExpress has accepted, since the variable rules in
// si_exprIdentWithParam are applied in check-only mode. *out is set even when the formula fails,
// then with a null root, and belongs to the caller.
const char* SI_genCusExprParsingTree(const char* text, SI_ExprVarDef* defs, std::int32_t count,
                                     SI_Expression** out, std::int16_t validateArgs, char** argNames) {
  auto* expr = static_cast<SI_Expression*>(dk_calloc(1, sizeof(SI_Expression)));
  si_checkExprSyntaxOnly = 0;
  si_validateArgs = validateArgs;
  si_setArgNameList(argNames);
  si_loadingMode = argNames ? 1 : 0;
  // Set once for all the parses below, so numbering goes on from the variables into the formula.
  si_setArgNextNum(0);
  si_parserGenAssNode = 0;
  si_parseVariableAccepted = 0;
  for (int i = 0; defs && i < count; ++i) {
    if (!hasText(defs[i].text)) continue;
    std::string buf = std::string("= ") + defs[i].text;
    si_expParseString(buf.c_str());
    expr->variables = static_cast<SI_ExprVariable*>(
        dk_realloc(expr->variables, (expr->nbVariables + 1) * sizeof(SI_ExprVariable)));
    // Copied, so the expression doesn't depend on the caller's definitions.
    expr->variables[expr->nbVariables].name = strdup(defs[i].name ? defs[i].name : "");
    expr->variables[expr->nbVariables].tree = si_getReturnedExpression();
    ++expr->nbVariables;
  }
  si_parserGenAssNode = 1;
  si_parseVariableAccepted = 1;
  const char* err = si_expParseString(text);
  expr->root = si_getReturnedExpression();
  // The list belongs to the caller and may be gone after this call.
  si_setArgNameList(nullptr);
  *out = expr;
  return err;
}
