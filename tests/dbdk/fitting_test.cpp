// Fitting and constraint records: defaults, list order, and disposal of
// everything they own (ASan reports what isn't freed or is freed twice).
#include <cstdlib>
#include <string>

#include "dbdk/dk_fitting.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_spline.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Fitting and constraint records are allocated, loaded with heap data in the fields they own, and
// disposed again. The checks on values cover defaults, list order and pointers set to null;
// whether the owned data was released shows only under a leak checker. Ownership moves to the
// record as soon as a pointer is stored in it, so the tests free nothing themselves.
class Fitting : public dk_test::Dk_Test {};

TEST_F(Fitting, NewFittingsHoldTheirDefaults) {
  DK_SplFitting* s = DK_spl_fittingAllocate();
  DK_PtchFitting* p = DK_ptch_fittingAllocate();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->scaling[i], 1.0f);
    EXPECT_EQ(s->translation[i], 0.0f);
    EXPECT_EQ(p->scaling[i], 1.0f);
    EXPECT_EQ(p->rotation[i], 0.0f);
    EXPECT_EQ(p->translation[i], 0.0f);
  }
  EXPECT_EQ(s->active, 1);
  EXPECT_EQ(p->active, 1);
  EXPECT_EQ(s->roll, 0.0f);
  EXPECT_EQ(s->spline, nullptr);
  for (DK_Fcurve* c : s->fcurves) EXPECT_EQ(c, nullptr);
  // A fitting without a spline, and one that owns everything it can.
  DK_spl_fittingDispose(&s);
  EXPECT_EQ(s, nullptr);
  // Disposing through a pointer that is already null has to be harmless.
  DK_spl_fittingDispose(&s);
  s = DK_spl_fittingAllocate();
  s->spline = DK_splineAllocate();
  // A second spline in the chain makes disposal follow next instead of freeing just the first.
  s->spline->next = DK_splineAllocate();
  s->targetModel = dk_strdup("path");
  // targetModel and splineName are two names for the same field, so the string has one owner and
  // must be freed once.
  EXPECT_STREQ(s->splineName, "path");
  s->extra = std::malloc(8);
  s->fcurves[3] = DK_fcurveAllocate();
  s->activeFcurves[6].fcurve = DK_fcurveAllocate();
  DK_spl_fittingDispose(&s);
  p->patchName = dk_strdup("ground");
  p->fcurves[8] = DK_fcurveAllocate();
  p->activeFcurves[0].fcurve = DK_fcurveAllocate();
  DK_ptch_fittingDispose(&p);
  EXPECT_EQ(p, nullptr);
}

TEST_F(Fitting, ConstraintsPushInFrontAndDisposeWhatTheyHold) {
  DK_Constraint* head = nullptr;
  for (int type : {1, 2, 3}) {
    // The new record takes the old head as its next and is returned as the new head, which is why
    // types 1, 2, 3 read back as 321.
    head = DK_constraintAllocate(head);
    head->type = type;
  }
  std::string order;
  for (const DK_Constraint* c = head; c; c = c->next) order += std::to_string(c->type);
  EXPECT_EQ(order, "321");

  // Expressions with no pairs, with pairs, and another type's data.
  struct Case {
    int type;
    int pairs;
  } cases[] = {{DK_CONSTRAINT_EXPRESSION, 0}, {DK_CONSTRAINT_EXPRESSION, 2}, {DK_CONSTRAINT_EXPRESSION, -1}, {7, 0}};
  for (const Case& c : cases) {
    head = DK_constraintAllocate(head);
    head->type = c.type;
    head->name1 = dk_strdup("a");
    head->fcurve.fcurve = DK_fcurveAllocate();
    if (c.type != DK_CONSTRAINT_EXPRESSION) {
      head->data = std::malloc(16);
      continue;
    }
    // Zeroed memory leaves pairs null when the count is 0 or -1, so disposal must not walk the
    // array in those cases.
    auto* e = static_cast<DK_ConstraintExpression*>(std::calloc(1, sizeof(DK_ConstraintExpression)));
    e->text = dk_strdup("x * 2");
    e->nbPairs = c.pairs;
    if (c.pairs > 0) {
      e->pairs = static_cast<DK_StringPair*>(std::calloc(static_cast<std::size_t>(c.pairs), sizeof(DK_StringPair)));
      for (int i = 0; i < c.pairs; ++i) e->pairs[i] = {dk_strdup("x"), dk_strdup("y")};
    }
    head->data = e;
  }
  // One call releases seven records: the three bare ones from the first loop and the four loaded
  // ones.
  DK_constraintDispose(&head);
  EXPECT_EQ(head, nullptr);
}

TEST_F(Fitting, ModelDisposeFreesSplinesFittingsAndConstraints) {
  DK_Model* m = DK_modelAllocate();
  // The type tells what definition points to, so it has to agree with the spline stored below.
  m->type = DK_MODEL_SPLINE;
  m->definition = DK_splineAllocate();
  m->splineFittingNode = DK_spl_fittingAllocate();
  m->splineFittingTree = DK_spl_fittingAllocate();
  m->patchFittingNode = DK_ptch_fittingAllocate();
  m->patchFittingTree = DK_ptch_fittingAllocate();
  // The inner call makes the tail and the outer one goes in front of it, giving a list of two.
  m->constraint = DK_constraintAllocate(DK_constraintAllocate(nullptr));
  DK_modelDispose(&m);
  EXPECT_EQ(m, nullptr);
}

}  // namespace
