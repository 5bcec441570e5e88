// The built-in functions of expressions and the expression messages. Nothing
// evaluates an expression: the routines only stand in the table.
#include <cstring>

#include "dbdk/database/si_expr.h"

namespace {

// Holds the table of functions an expression can call and the texts of its messages, with lookups
// by keyword and by index. A row's position is the function's index, which si_getFctIndex finds
// and si_getFctPtr turns back into the row. All rows share this routine, which ignores its
// argument and returns 0.
float si_exprZero(void*) { return 0.0f; }

// Each list has one entry per argument of the function, in order, and functions with the same
// arguments share a list. The row for av, whose count is -1, has a single entry.
const int kOne[] = {1};
const int kOneOne[] = {1, 1};
const int kThreeOnes[] = {1, 1, 1};
const int kOneTen[] = {1, 10};
const int kTenTen[] = {10, 10};
const int kTen[] = {10};
const int kSinus[] = {1, 1, 4};
const int kOscil[] = {4, 4, 1, 1, 1, 1, 1, 1};
const int kEase[] = {4, 4, 4};
const int kHasRel[] = {10, 4, 4};

// The rows must fill SI_EXPR_NB_FCT, because si_getFctIndex compares every keyword and an unfilled
// row would hold a null one. Moving a row changes its index: sin is 0, at_time is 11.
const SI_ExprFct kFunctions[SI_EXPR_NB_FCT] = {
    {"Sine", "sin", "(", si_exprZero, 1, kOne},
    {"Cosine", "cos", "(", si_exprZero, 1, kOne},
    {"Logarithm", "log", "(", si_exprZero, 1, kOne},
    {"Exponential", "exp", "(", si_exprZero, 1, kOne},
    {"Absolute", "abs", "(", si_exprZero, 1, kOne},
    {"Square root", "sqrt", "(", si_exprZero, 1, kOne},
    {"Power", "pow", "( <x> , <y> )", si_exprZero, 2, kOneOne},
    {"Minimum value", "MIN", "( <val1> , <val2> )", si_exprZero, 2, kOneOne},
    {"Maximum value", "MAX", "( <val1> , <val2> )", si_exprZero, 2, kOneOne},
    {"Average", "av", "(", si_exprZero, -1, kOne},
    {"Condition", "cond", "( <cond> , <true_expr> , <false_expr> )", si_exprZero, 3, kThreeOnes},
    {"Time Offset", "at_time", "( <T-1.0> , <elm.fcv> )", si_exprZero, 2, kOneTen},
    {"Frame Offset", "at_frame", "( <Fc-30> , <elm.fcv> )", si_exprZero, 2, kOneTen},
    {"Center Distance", "ctr_dist", "( <elem1> , <elm2> )", si_exprZero, 2, kTenTen},
    {"Dist. to Camera", "ctr_dist_cam", "( <elem1> )", si_exprZero, 1, kTen},
    {"Dist. to Cam. Int.", "ctr_dist_cam_int", "( <elem1> )", si_exprZero, 1, kTen},
    {"Sinus", "sinus", "( <period> , <amplitude>, [<offset>] )", si_exprZero, 3, kSinus},
    {"Oscillation", "oscil", "(<sf>, <ef>, <sp>, <ep>, <interp>, <sa>, <ea>, <interp>)", si_exprZero, 8, kOscil},
    {"Ease In", "ease_in", "( <start frame> , <end frame>, <interp> )", si_exprZero, 3, kEase},
    {"Ease Out", "ease_out", "( <start frame> , <end frame>, <interp> )", si_exprZero, 3, kEase},
    {"Noise", "noise", "( <x>, <y>, <z> )", si_exprZero, 3, kThreeOnes},
    {"Fmod", "fmod", "( <val1>, <val2> )", si_exprZero, 2, kOneOne},
    {"Has Relation", "has_relation", "( <elem>, <relation name>, <direction> )", si_exprZero, 3, kHasRel},
};

// The position is the message code, and si_expFindValidCluster sets 1 to 3 as plain numbers, so
// the order must stay.
const char* const kMessages[] = {
    "",
    "The given cluster doesn't match the fcurve interpolation type.",
    "Invalid sub fcurve id.",
    "Invalid cluster name.",
    "Expression divided by 0",
    "Square root: Argument Invalid ",
    "Power : Domain error ",
    "Logarithm : Argument Invalid",
};

}  // namespace

// Case counts: MIN gives 7, min gives -1.
int si_getFctIndex(const char* keyword) {
  if (!keyword) return -1;
  for (int i = 0; i < SI_EXPR_NB_FCT; ++i)
    if (std::strcmp(kFunctions[i].keyword, keyword) == 0) return i;
  return -1;
}

// A failed search's -1 can be passed straight in and gives null.
const SI_ExprFct* si_getFctPtr(int index) {
  return index >= 0 && index < SI_EXPR_NB_FCT ? &kFunctions[index] : nullptr;
}

// The caller's buffer must hold the longest keyword, ctr_dist_cam_int, which takes 17 bytes with
// its terminator. An unknown index writes an empty string.
void si_getValidFct(int index, char* out) {
  if (!out) return;
  const SI_ExprFct* f = si_getFctPtr(index);
  std::strcpy(out, f ? f->keyword : "");
}

// Code 0 gives an empty text and not null, so callers test the code as well.
const char* SI_exprGetErrorMsg(int code) {
  return code >= 0 && code < static_cast<int>(sizeof kMessages / sizeof kMessages[0]) ? kMessages[code] : nullptr;
}
