// Fittings of a model along a spline or onto a patch, and the constraint
// lists of materials, textures, lights, waves, scenes and models. The
// database layer fills them; their owners dispose of them.
#pragma once
#include "dbdk/dk_fcurve.h"

struct DK_Spline;

inline constexpr int DK_SPL_FITTING_CURVES = 7;   // scaling x y z, roll, translation x y z
inline constexpr int DK_PTCH_FITTING_CURVES = 9;  // scaling, rotation, translation x y z
// Curve ids of the fitting parameters: the first of each run of the node
// (N) and tree (T) fittings.
enum { DK_NFIT_SCLX = 107, DK_TFIT_SCLX = 114, DK_PNFIT_SCLX = 121, DK_PTFIT_SCLX = 130 };
// The relation id of the expression constraint.
inline constexpr int DK_CONSTRAINT_EXPRESSION = 20010;

struct DK_SplFitting {
  int active;
  DK_Spline* spline;
  union {
    char* splineName;
    char* targetModel;  // the other name of the same field
  };
  union {
    void* extra;
    char* targetPrefix;  // the target model's prefix (none: as the owner's)
  };
  float scaling[3];
  float roll;
  float translation[3];
  DK_Fcurve* fcurves[DK_SPL_FITTING_CURVES];
  DK_ActFcurve activeFcurves[DK_SPL_FITTING_CURVES];
};

struct DK_PtchFitting {
  int active;
  char* patchName;
  union {
    void* extra;
    char* targetPrefix;  // the target model's prefix (none: as the owner's)
  };
  float scaling[3];
  float rotation[3];
  float translation[3];
  DK_Fcurve* fcurves[DK_PTCH_FITTING_CURVES];
  DK_ActFcurve activeFcurves[DK_PTCH_FITTING_CURVES];
};

struct DK_StringPair {
  char* first;
  char* second;
};

// The data of an expression constraint.
struct DK_ConstraintExpression {
  char* text;
  int nbPairs;
  DK_StringPair* pairs;
};

struct DK_Constraint {
  int type;
  int elementKind;  // 1 to 5: the chapter of the constraining element
  char* name1;      // the constraining element's prefix (null: none)
  char* name2;      // the constraining element's name
  DK_ActFcurve fcurve;
  void* data;  // a DK_ConstraintExpression for the expression constraint
  DK_Constraint* next;
};
using DK_RelationDesc = DK_Constraint;

DK_SplFitting* DK_spl_fittingAllocate();
DK_PtchFitting* DK_ptch_fittingAllocate();
void DK_spl_fittingDispose(DK_SplFitting** fitting);
void DK_ptch_fittingDispose(DK_PtchFitting** fitting);
// A new constraint in front of `next`: store the result as the list head.
DK_Constraint* DK_constraintAllocate(DK_Constraint* next);
// Frees the whole list from *head on and clears the pointer.
void DK_constraintDispose(DK_Constraint** head);
