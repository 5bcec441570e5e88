// The expression parser's state, the grammar's actions and the parse entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_expr_parser.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_memory.h"

// Runs one expression parse at a time over a single shared state. si_expParseString copies the
// statement, resets the state and calls EXP_yyparse; the grammar's actions then make values and
// nodes or record an error. In check-only mode the makers return null and just the argument counts
// of calls are tracked. A good parse leaves its tree for si_getReturnedExpression; a failed one
// frees what it built and returns the error's place in the caller's text. The mode flags and the
// next argument number are not reset by a parse, so callers set them first.
std::int16_t si_checkExprSyntaxOnly = 1;
std::int16_t si_validateArgs = 1;
std::int16_t si_loadingMode = 0;
std::int16_t si_parserGenAssNode = 1;
std::int16_t si_parseVariableAccepted = 1;

namespace {

struct ParseState {
  std::string input;  // the statement and two blanks
  // Points into input, so it is only good until the next parse replaces that string.
  const char* pos = nullptr;
  bool error = false;
  std::string message;
  const char* errorPtr = nullptr;
  int randomCount = 0;
  // One counter per open call, innermost last, so that nested calls in check-only mode don't mix
  // their counts.
  std::vector<std::int32_t> argCounts;
  // A deque, because appending to it leaves the earlier strings where they are: the pointers
  // handed out by si_exprKeep stay good until the next parse clears it.
  std::deque<std::string> texts;
  // Every node and value made by this parse: a failed parse frees them.
  std::vector<SI_ExprNode*> nodes;
  std::vector<SI_ExprValue*> values;
  SI_ExprValue tempCall{};
  SI_ExprCall tempCallRecord{};
};
ParseState st;
SI_ExprNode* gReturned = nullptr;
std::int32_t gArgNext = 0;
char** gArgNames = nullptr;

// Shallow because the argument nodes of a call are themselves listed in st.nodes and freed from
// there; going down into them here would free them twice. The argument array belongs to the call
// record and does go.
void freeValueShallow(SI_ExprValue* v) {
  switch (v->kind) {
    case SI_EXPV_STRING:
    case SI_EXPV_VAR: std::free(v->u.s); break;
    case SI_EXPV_ENUM: std::free(v->u.en); break;
    case SI_EXPV_RANDOM: std::free(v->u.rnd); break;
    case SI_EXPV_PARAM:
    case SI_EXPV_CUSPARAM:
      std::free(v->u.param->clusterName);
      std::free(v->u.param->customName);
      std::free(v->u.param);
      break;
    case SI_EXPV_CALL:
      std::free(v->u.call->args);
      std::free(v->u.call);
      break;
    default: break;
  }
  std::free(v);
}

}  // namespace

const char*& si_exprCursor() { return st.pos; }
const char* si_exprKeep(const char* p, int n) { return st.texts.emplace_back(p, n).c_str(); }

void si_exprResetState() {
  st.error = false;
  st.message.clear();
  st.randomCount = 0;
  st.argCounts.clear();
  st.errorPtr = nullptr;
}
bool si_exprHasError() { return st.error; }
const char* si_exprReadPos() { return st.pos; }
const char* si_expGetMessage() { return st.message.c_str(); }

void si_exprRecord(const char* message, const char* where) {
  // An action's precise message must survive the general syntax error that the parser may report
  // after it.
  if (st.error) return;
  st.error = true;
  st.message = message ? message : "";
  st.errorPtr = where ? where : st.pos;
}

void EXP_yyerror(const char* message) {
  std::string m = message ? message : "";
  // The comparison is with the whole text, so a longer parser message passes through unchanged.
  if (m == "memory exhausted") m = "Yacc stack overflow";
  else if (m == "syntax error") m = "Syntax error";
  si_exprRecord(m.c_str(), nullptr);
}

// Moves the error place back to the nearest occurrence of text at or before the scan position. The
// error flag and the message stay as they are. When text is not found the place becomes null, and
// si_expParseString falls back to the scan position.
void si_setParsedStringErrorPtr(const char* text) {
  std::size_t n = std::strlen(text);
  for (const char* p = st.pos; p >= st.input.c_str(); --p)
    if (std::strncmp(p, text, n) == 0) {
      st.errorPtr = p;
      return;
    }
  st.errorPtr = nullptr;
}

void si_setReturnedExpression(SI_ExprNode* tree) { gReturned = tree; }
SI_ExprNode* si_getReturnedExpression() { return gReturned; }
// Numbers follow the order in which parameter values are made. The counter runs on from one parse
// to the next until si_setArgNextNum, so the variables and the formula of one expression share a
// single sequence.
std::int32_t si_getArgNextNum() { return gArgNext++; }
void si_setArgNextNum(std::int32_t n) { gArgNext = n; }
void si_setArgNameList(char** names) { gArgNames = names; }

std::int32_t si_getArgNumFromList(const char* name) {
  // The list ends with a null pointer; of two equal names the first one wins.
  for (int i = 0; gArgNames && gArgNames[i]; ++i)
    if (std::strcmp(gArgNames[i], name) == 0) return i;
  std::printf("Invalid arg %s\n", name);
  return -1;
}
std::int32_t si_expArgNumFromName(const char* name) { return si_loadingMode ? si_getArgNumFromList(name) : -1; }

SI_ExprNode* si_expNodeNew(SI_ExprNode* left, SI_ExprNode* right, std::int32_t op) {
  // Callers must expect null here: in check-only mode there is no tree at all.
  if (si_checkExprSyntaxOnly) return nullptr;
  auto* n = static_cast<SI_ExprNode*>(dk_calloc(1, sizeof(SI_ExprNode)));
  n->oper = op;
  n->left.node = left;
  n->right = right;
  // Listed so that a failed parse can free it even if no other node points to it yet.
  st.nodes.push_back(n);
  return n;
}

SI_ExprNode* si_expLeafNew(SI_ExprValue* value) {
  if (si_checkExprSyntaxOnly) return nullptr;
  SI_ExprNode* n = si_expNodeNew(nullptr, nullptr, SI_EXPR_LEAF);
  n->left.value = value;
  return n;
}

SI_ExprValue* si_expValueNew(std::int32_t kind) {
  if (si_checkExprSyntaxOnly) return nullptr;
  auto* v = static_cast<SI_ExprValue*>(dk_calloc(1, sizeof(SI_ExprValue)));
  v->kind = kind;
  // Kinds that need a record get a zeroed one here; the others keep their data in the value
  // itself, and strings are filled in later.
  switch (kind) {
    case SI_EXPV_ENUM: v->u.en = static_cast<SI_ExprEnum*>(dk_calloc(1, sizeof(SI_ExprEnum))); break;
    case SI_EXPV_RANDOM: v->u.rnd = static_cast<SI_ExprRandom*>(dk_calloc(1, sizeof(SI_ExprRandom))); break;
    case SI_EXPV_PARAM:
    case SI_EXPV_CUSPARAM:
      v->u.param = static_cast<SI_ExprParam*>(dk_calloc(1, sizeof(SI_ExprParam)));
      v->u.param->argNum = si_getArgNextNum();
      break;
    case SI_EXPV_CALL: v->u.call = static_cast<SI_ExprCall*>(dk_calloc(1, sizeof(SI_ExprCall))); break;
    default: break;
  }
  st.values.push_back(v);
  return v;
}

SI_ExprValue* si_expAddCallArg(SI_ExprValue* call, SI_ExprNode* arg) {
  // Check-only mode has no call value to extend, so the argument is counted on the innermost open
  // call.
  if (si_checkExprSyntaxOnly) {
    if (!st.argCounts.empty()) ++st.argCounts.back();
    return nullptr;
  }
  if (!call || call->kind != SI_EXPV_CALL) return call;
  SI_ExprCall* c = call->u.call;
  // The array grows in steps of five: the first argument makes room for 5, the sixth, with nbArgs
  // at 5, for 10. This relies on nbArgs starting at 0 and rising by one.
  if (c->nbArgs % 5 == 0)
    c->args = static_cast<SI_ExprNode**>(dk_realloc(c->args, (c->nbArgs + 5) * sizeof(SI_ExprNode*)));
  c->args[c->nbArgs++] = arg;
  return call;
}

void si_exprPushArgCount() { st.argCounts.push_back(0); }
SI_ExprValue* si_exprPopArgCount() {
  std::int32_t n = st.argCounts.empty() ? 0 : st.argCounts.back();
  if (!st.argCounts.empty()) st.argCounts.pop_back();
  // The record is shared and overwritten by the next pop, so it must be read before then. It has
  // no argument array, and the function index stays -1 because the name is checked separately. It
  // must not be freed.
  st.tempCallRecord = {-1, n, nullptr};
  st.tempCall.kind = SI_EXPV_CALL;
  st.tempCall.u.call = &st.tempCallRecord;
  return &st.tempCall;
}
int si_exprArgStackEmpty() { return st.argCounts.empty(); }
int si_exprNextRandom() { return st.randomCount++; }

std::int32_t si_exprObjectType(std::int32_t type, std::int32_t value, const char* where) {
  // A value unknown to the dictionary aborts without a message of its own, whereas a bad chapter
  // records one.
  const char* code = SI_enmdictEnumCodeGetByValue(&SI_EVD, type, value);
  if (!code) return -2;
  std::int32_t chapter = si_getChapidFromText(code);
  if (chapter == -1) {
    si_exprRecord("Invalid Chapter Id", where);
    return -2;
  }
  return chapter;
}

// Settles what a word means once the part after it is known. With a value, a call is checked
// against the function table; without one, which is accepted in check-only mode alone, the word
// must be a defined variable. In check-only mode success still leaves *out null, so the result
// must be judged by the return value.
bool si_exprIdentWithParam(const char* word, const char* where, SI_ExprValue* v, SI_ExprValue** out) {
  *out = nullptr;
  int fct = si_getFctIndex(word);
  if (v) {
    if (v->kind == SI_EXPV_CALL) {
      const SI_ExprFct* f = si_getFctPtr(fct);
      if (fct == -1) si_exprRecord("Unknown function", where);
      else if (f->nbArgs != -1 && f->nbArgs != v->u.call->nbArgs)
        si_exprRecord("The number of arguments doesn't match.", where);
    }
  } else if (!si_checkExprSyntaxOnly) {
    si_exprRecord("Parsing error...", where);
  } else if (fct != -1) {
    si_exprRecord("Incomplete function. Argument(s) missing.", where);
  } else if (si_parseVariableAccepted) {
    if (!si_isVarUsed(word)) si_exprRecord("Variable not defined or empty", where);
  } else {
    si_exprRecord("Cannot use a variable within a variable.", where);
  }
  // Catches errors recorded earlier in the parse too. It also guards the lines below: a null v
  // outside check-only mode has just recorded an error, so v can be used without a test.
  if (st.error) return false;
  if (si_checkExprSyntaxOnly) return true;
  if (v->kind == SI_EXPV_CALL) v->u.call->fctIndex = fct;
  else v->u.s = strdup(word);
  *out = v;
  return true;
}

// Returns null on success, otherwise a pointer into text at the place of the error. The message
// stays readable through si_expGetMessage until the next reset.
const char* si_expParseString(const char* text) {
  gReturned = nullptr;
  st.input = std::string(text ? text : "") + "  ";
  st.pos = st.input.c_str();
  st.texts.clear();
  st.nodes.clear();
  st.values.clear();
  si_exprResetState();
  int r = EXP_yyparse();
  if (r != 0 || st.error) {
    // Nothing built by a failed parse is kept.
    for (SI_ExprValue* v : st.values) freeValueShallow(v);
    for (SI_ExprNode* n : st.nodes) std::free(n);
    gReturned = nullptr;
    const char* base = st.input.c_str();
    // The place is known in the copy and has to be carried over to the caller's text. It is kept
    // inside the copy, then moved back over blanks to the last visible character. For "= 1 + "
    // with the scan stopped at the end, offset 8 goes back to 4, the plus sign.
    const char* at = st.errorPtr ? st.errorPtr : st.pos;
    if (at < base) at = base;
    if (at > base + st.input.size()) at = base + st.input.size();
    while (at > base && (*at == ' ' || *at == '\t' || *at == '\0')) --at;
    std::size_t offset = static_cast<std::size_t>(at - base);
    std::size_t len = std::strlen(text ? text : "");
    if (offset > len) offset = len;
    st.nodes.clear();
    st.values.clear();
    return (text ? text : "") + offset;
  }
  // The lists are emptied without freeing: the tree now belongs to whoever fetches it.
  st.nodes.clear();
  st.values.clear();
  return nullptr;
}
