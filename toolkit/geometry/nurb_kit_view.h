// The NURBS kit's view of a NURB patch: its surface record and its trim
// loops as arrays of kit curves, with their counts as upper indices. Made
// by the conversion the tessellation, the trim display and the kit dumps
// share; everything lives in the work memories handed to it.
#pragma once
#include "toolkit/nurbs/nlib.h"
#include "toolkit/scene/nurb_patch_record.h"

struct LX_Nurb_Kit_View {
  NL_Surface surface;
  NL_Curve*** outer = nullptr;
  NL_Curve**** inner = nullptr;
  int outer_count = 0;
  int* outer_curves = nullptr;
  int* inner_counts = nullptr;
  int** inner_curves = nullptr;
  int untrimmed = 0;  // 1: the patch's loops could not be converted, so it is seen untrimmed
};

// 0, or 1 when the surface was not set up (reported); trim loops that
// cannot be built leave the patch untrimmed.
int LX_ConvertLumoraNURBS2NLib(const LX_NurbPatch_Struct* patch, LX_Nurb_Kit_View& view, NL_Memory* surface_memory,
                               NL_Memory* curve_memory);
// One trim curve as a kit curve; 0, or 1 after a report.
int LX_ConvertLumoraCurve2NLibCurve(const LX_NurbCurve_Struct* curve, NL_Curve* out, NL_Memory* memory);
// The curve tolerance as the tessellation computes it: the deviation (the
// patch's own when own is set) times the surface's largest extent, at
// least 1e-4; the surface tolerance likewise. 0, or 1 when the box failed.
int LX_Nurb_Tolerances(const LX_NurbPatch_Struct* patch, const NL_Surface& surface, int own, double* epc,
                       double* eps);

// Kit curves back into trim curves: appended to the patch's last loop
// through the construction steps (unclamped first when asked; the fourth
// argument is not read), or made into a new record. Both return 0.
int LX_AddNLibCurve2LumoraTrimLoop(LX_NurbPatch_Struct* patch, NL_Curve* curve, int unclamp, int flag);
int LX_ConvertAndAllocNLibCurve2LumoraCurve(const NL_Curve* curve, LX_NurbCurve_Struct** out, int unclamp);

// A kit surface back into a patch: reuse 0 allocates a new record (not a
// primitive) returned through patch; reuse 1 writes into *patch, whose
// counts and orders must match. The ranges become the knot domain. 0 or 1.
int LX_ConvertNLibNURBS2Lumora(const NL_Surface* surface, LX_NurbPatch_Struct** patch, std::int16_t reuse);
// Replaces the patch's trim loops by the kit's (as LX_Nurb_Kit_View holds
// them; outer_count is a count, the others upper indices): each boundary
// loop followed by its holes, every loop of several curves joined into one
// where their ends meet. No boundary loop turns the automatic boundary on.
// The third argument is not read; returns 0.
int LX_ConvertNLibTrimCurves2Lumora(LX_NurbPatch_Struct* patch, int unclamp, int flag, NL_Curve*** outer,
                                    NL_Curve**** inner, int outer_count, const int* outer_curves,
                                    const int* inner_counts, int* const* inner_curves, NL_Memory* memory,
                                    NL_Memory* scratch);
