// The body of an expression in the expressions file: a head naming the
// target parameter, the argument names, the variables and the formula.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"
#include "dbdk/dk_tokens.h"

namespace {

// The blank after each word keeps it a token of its own when the body is read back.
void piece(DK_Stream* f, const char* s) { dk_printf(f, "%s ", s); }
void line(DK_Stream* f) { dk_printf(f, "\n"); }

// A read that reports failure but leaves a word in SI_dbInToken still counts, which lets the last
// word of a file through.
bool nextToken(DK_Stream* f) { return SI_fileTokenRead(f) || !SI_dbInToken.empty(); }

// A word that ends the file counts as reached: the last body of a file need
// not end in a line feed.
bool reach(DK_Stream* f, const char* word, char stop) {
  return SI_fileTokenReach(f, word, stop) || SI_dbInToken == word;
}

}  // namespace

// Writes the head, the argument list in round brackets, then the variables and the return line in
// braces. SI_expressionRead depends on this order and on ";" standing alone after each variable.
// Returns 0 only for a null file.
int SI_expressionWrite(DK_Stream* file, const SI_Expression* expr) {
  if (!file) return 0;
  const SI_ExprValue* target = expr && expr->root ? si_expGetParamValue(expr->root->left.node) : nullptr;
  if (target) {
    char word[8];
    SI_getObjTypeFromChapid(target->u.param->chapter, word);
    piece(file, word);
    // Both branches give an allocated string, so one free serves for either.
    char* name = target->kind == SI_EXPV_CUSPARAM ? strdup(target->u.param->customName ? target->u.param->customName : "")
                                                   : SI_expGetFtypeName(target->u.param, nullptr);
    piece(file, name);
    std::free(name);
  } else {
    // Without a parameter as target, the head falls back to a model and the name of type 139, so
    // the reader still finds its two words.
    piece(file, "MOD");
    piece(file, SI_fcvGetNameFromType(139));
  }
  piece(file, "ret_el");
  line(file);
  piece(file, "   ");
  piece(file, "(");
  line(file);
  char** names = si_getExprArgList(expr);
  for (int i = 0; names && names[i]; ++i) {
    piece(file, "      ");
    piece(file, names[i]);
    if (names[i + 1]) piece(file, ",");
    line(file);
  }
  si_freeExprArgList(names);
  piece(file, "   ");
  piece(file, ")");
  line(file);
  piece(file, "{");
  line(file);
  for (int i = 0; expr && i < expr->nbVariables; ++i) {
    char* text = SI_getExprNodeFormat(expr, expr->variables[i].tree, 2);
    piece(file, "   ");
    piece(file, expr->variables[i].name ? expr->variables[i].name : "");
    piece(file, "=");
    piece(file, text ? text : "");
    piece(file, ";");
    line(file);
    std::free(text);
  }
  // The target is already in the head, so just the right side of an assignment is written.
  const SI_ExprNode* formula = expr && expr->root
                                   ? (si_expIsAssignOper(SI_expGetOper(expr->root)) ? expr->root->right : expr->root)
                                   : nullptr;
  char* text = SI_getExprNodeFormat(expr, formula, 2);
  piece(file, "   ");
  // The opening bracket belongs to this word; the reader looks for it there when it starts
  // counting.
  piece(file, "return(");
  piece(file, text ? text : "");
  piece(file, ");");
  line(file);
  std::free(text);
  piece(file, "}");
  line(file);
  return 1;
}

// Collects the body's parts as plain text, checks them with SI_validCustomExpress and only then
// builds the tree. Returns null when the body breaks off or the check fails.
SI_Expression* SI_expressionRead(DK_Stream* file, std::int32_t, std::int32_t) {
  if (!file) return nullptr;
  std::vector<std::string> names;
  std::vector<SI_ExprVarDef> defs;
  std::string text;
  auto release = [&]() {
    for (auto& d : defs) {
      std::free(d.name);
      std::free(d.text);
    }
  };
  bool ok = nextToken(file);
  std::string chapterWord = SI_dbInToken;
  ok = ok && nextToken(file);
  if (!ok) return nullptr;
  // Rebuilds the assignment that the head stands for: "MOD" and a name "N" become "MOD ret_el.N =
  // ", and the formula is appended below.
  text = chapterWord + " ret_el." + SI_dbInToken + " = ";

  ok = reach(file, "(", ';') && nextToken(file);
  while (ok && SI_dbInToken != ")") {
    std::string name = SI_dbInToken;
    // A comma is accepted both attached to the name and as a word of its own.
    if (!name.empty() && name.back() == ',') name.pop_back();
    // Slot 0 is taken by the target, so the first listed argument has number 1. With no arguments
    // the list stays empty and no names are passed on.
    if (names.empty()) names.push_back("ret_el");
    names.push_back(name);
    ok = nextToken(file);
    if (ok && SI_dbInToken == ",") ok = nextToken(file);
  }

  ok = ok && reach(file, "{", '}') && nextToken(file);
  while (ok && SI_dbInToken.compare(0, 6, "return") != 0) {
    SI_ExprVarDef d{strdup(SI_dbInToken.c_str()), nullptr};
    std::string def;
    ok = reach(file, "=", '=') && nextToken(file);
    while (ok && SI_dbInToken != ";") {
      def += SI_dbInToken + " ";
      ok = nextToken(file);
    }
    // A variable without a definition keeps a null text, which hasText treats as empty.
    if (!def.empty()) d.text = strdup(def.c_str());
    // Stored even if reading has just failed, so that release frees its strings.
    defs.push_back(d);
    ok = ok && nextToken(file);
  }

  if (ok) {
    // Starts at 1 when the bracket is part of the return word, otherwise at 0, and then the first
    // bracket met below is the outer one.
    int depth = SI_dbInToken.find('(') != std::string::npos ? 1 : 0;
    bool done = false;
    while (!done && (ok = nextToken(file))) {
      std::string tok = SI_dbInToken;
      // Blanks out the outer pair of brackets and keeps the inner ones. After "return(", the words
      // "(", "arg1", ")" take the depth to 2 and back to 1; the bracket in ");" brings it to 0, so
      // that word becomes " ;" and the formula ends.
      for (char& c : tok) {
        if (c == '(') {
          if (depth == 0) c = ' ';
          ++depth;
        } else if (c == ')') {
          if (--depth <= 0) {
            c = ' ';
            done = true;
          }
        }
      }
      text += tok + " ";
    }
    ok = ok && reach(file, "}", ';');
  }
  if (!ok) {
    release();
    return nullptr;
  }

  // The pointers lead into names, which must stay unchanged until the tree is built. The null at
  // the end stops the search in si_getArgNumFromList.
  std::vector<char*> list;
  for (auto& n : names) list.push_back(n.data());
  list.push_back(nullptr);
  std::int32_t bad = -1;
  SI_Expression* expr = nullptr;
  // The check comes first because the build doesn't test the result for each definition. If it
  // fails, expr stays null.
  if (!SI_validCustomExpress(text.c_str(), defs.data(), static_cast<std::int32_t>(defs.size()), &bad, 0, 1))
    SI_genCusExprParsingTree(text.c_str(), defs.data(), static_cast<std::int32_t>(defs.size()), &expr, 0,
                             names.empty() ? nullptr : list.data());
  release();
  return expr;
}
