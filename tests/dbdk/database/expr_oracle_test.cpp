// Our grammar against an independent one: a python3-lark grammar written from
// the same precedence list brackets a generated corpus of operator mixes;
// ours must bracket every formula the same way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_expr.h"

namespace {

// Compares our operator precedence with that of a second grammar, run as a Python process. Each
// line it prints holds a formula, a tab and the bracketed form. The formula goes through
// SI_genCusExprParsingTree, and bracket() turns the tree back into text by recursion, with
// parentheses round every operator, so the texts agree only if the trees have the same shape.
std::string bracket(const SI_ExprNode* n) {
  std::int32_t op = SI_expGetOper(n);
  if (op == SI_EXPR_LEAF) return n->left.value->u.s;
  if (op == SI_EXPR_NEG) return "(-" + bracket(n->left.node) + ")";
  if (op == SI_EXPR_NOT) return "(!" + bracket(n->left.node) + ")";
  char text[8] = "";
  SI_getExprOperStr(op, text);
  return "(" + bracket(n->left.node) + " " + text + " " + bracket(n->right) + ")";
}

TEST(ExprOracle, LarkBracketsAsWeDo) {
  SI_ChapterIds saved = SI_cid;
  SI_chapterIdsSetByRow(&SI_cid);
  const std::string cmd = std::string("/usr/bin/python3 ") + VX_SOURCE_DIR +
                          "/tests/dbdk/database/expr_precedence_oracle.py 2000";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << "python3-lark is needed (scripts/install-deps.sh)";
  int lines = 0;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    std::string line = all.substr(at, end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    // Without a target the root is still an assignment, so the formula is its right side.
    std::string formula = "= " + line.substr(0, tab);
    SI_Expression* e = nullptr;
    const char* err = SI_genCusExprParsingTree(formula.c_str(), nullptr, 0, &e, 0, nullptr);
    EXPECT_EQ(err, nullptr) << formula << ": " << si_expGetMessage();
    if (!err) EXPECT_EQ(bracket(e->root->right), line.substr(tab + 1)) << formula;
    SI_expressDataDispose(e);
    std::free(e);
    ++lines;
  }
  // Guards against a script that ends normally but prints too little.
  EXPECT_EQ(lines, 2000);
  SI_cid = saved;
}

}  // namespace
