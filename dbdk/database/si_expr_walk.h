// Depth-first walk of an expression tree without recursion: trees of long
// operator chains are as deep as they are long.
#pragma once

#include <vector>

#include "dbdk/database/si_expr.h"

// Calls visit(value) for every leaf value in tree order (left operand before
// right, call arguments in order), the call's own value before its arguments.
template <class Visit>
void si_exprWalkValues(const SI_ExprNode* root, Visit&& visit) {
  std::vector<const SI_ExprNode*> todo;
  if (root) todo.push_back(root);
  while (!todo.empty()) {
    const SI_ExprNode* n = todo.back();
    todo.pop_back();
    if (SI_expGetOper(n) == SI_EXPR_LEAF) {
      const SI_ExprValue* v = n->left.value;
      if (!v) continue;
      visit(v);
      if (v->kind == SI_EXPV_CALL && v->u.call)
        for (int i = v->u.call->nbArgs - 1; i >= 0; --i)
          if (v->u.call->args[i]) todo.push_back(v->u.call->args[i]);
      continue;
    }
    if (n->right) todo.push_back(n->right);
    if (n->left.node) todo.push_back(n->left.node);
  }
}
