// Fitting and constraint records: allocation and disposal.
#include "dbdk/dk_fitting.h"

#include <cstdlib>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_spline.h"

// Creates and frees fitting and constraint records. Allocation starts from zeroed memory, so
// pointers are null until filled and disposal copes with half-filled records. A record owns its
// strings, curves and extra data, which go before the record itself, and each dispose function
// then clears the caller's pointer.
DK_SplFitting* DK_spl_fittingAllocate() {
  auto* f = static_cast<DK_SplFitting*>(dk_calloc(1, sizeof(DK_SplFitting)));
  if (!f) return nullptr;
  f->active = 1;
  f->scaling[0] = f->scaling[1] = f->scaling[2] = 1.0f;
  return f;
}

DK_PtchFitting* DK_ptch_fittingAllocate() {
  auto* f = static_cast<DK_PtchFitting*>(dk_calloc(1, sizeof(DK_PtchFitting)));
  if (!f) return nullptr;
  f->active = 1;
  f->scaling[0] = f->scaling[1] = f->scaling[2] = 1.0f;
  return f;
}

void DK_spl_fittingDispose(DK_SplFitting** fitting) {
  if (!fitting || !*fitting) return;
  DK_SplFitting* f = *fitting;
  if (f->spline) DK_splineDispose(&f->spline);
  // The name shares its field with targetModel, as extra does with targetPrefix, so these two
  // calls free either use.
  std::free(f->splineName);
  std::free(f->extra);
  // The curve arrays lie inside the record, so their contents must go before it is freed.
  DK_fcurveArrayDispose(f->fcurves, DK_SPL_FITTING_CURVES);
  DK_actFcurveArrayDispose(f->activeFcurves, DK_SPL_FITTING_CURVES);
  std::free(f);
  *fitting = nullptr;
}

void DK_ptch_fittingDispose(DK_PtchFitting** fitting) {
  if (!fitting || !*fitting) return;
  DK_PtchFitting* f = *fitting;
  std::free(f->patchName);
  std::free(f->extra);
  DK_fcurveArrayDispose(f->fcurves, DK_PTCH_FITTING_CURVES);
  DK_actFcurveArrayDispose(f->activeFcurves, DK_PTCH_FITTING_CURVES);
  std::free(f);
  *fitting = nullptr;
}

DK_Constraint* DK_constraintAllocate(DK_Constraint* next) {
  auto* c = static_cast<DK_Constraint*>(dk_calloc(1, sizeof(DK_Constraint)));
  // When memory runs out the result is null and the list at next is untouched.
  if (c) c->next = next;
  return c;
}

void DK_constraintDispose(DK_Constraint** head) {
  if (!head) return;
  for (DK_Constraint* c = *head; c;) {
    DK_Constraint* next = c->next;
    std::free(c->name1);
    std::free(c->name2);
    // data is untyped: only the expression type has inner pointers to free first, while other
    // types' data goes as a single block.
    if (c->type == DK_CONSTRAINT_EXPRESSION && c->data) {
      auto* e = static_cast<DK_ConstraintExpression*>(c->data);
      if (e->nbPairs > 0 && e->pairs) {
        for (int i = 0; i < e->nbPairs; ++i) std::free(e->pairs[i].first), std::free(e->pairs[i].second);
        std::free(e->pairs);
      }
      std::free(e->text);
    }
    std::free(c->data);
    DK_fcurveDispose(&c->fcurve.fcurve);
    std::free(c);
    c = next;
  }
  *head = nullptr;
}
