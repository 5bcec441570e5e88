// NURB patches (primitive kind 532): the step-by-step construction through
// which the API, the script parser and the binary scene reader build a
// patch and its trim loops, the freeing of a patch, its binary scene block
// and listing, and the B-spline basis functions of its uniform evaluation.
// The record is the scene database's (toolkit/scene/nurb_patch_record.h).
#pragma once
#include <cstdint>

#include "toolkit/scene/nurb_patch_record.h"

class LX_BDF_Reader;
class LX_BDF_Writer;
struct LX_Prim_Node;

// Knot kinds of add_nurb_patch_knot (token codes of Lt_UKNOTS, Lt_VKNOTS).
inline constexpr std::int16_t LX_NURB_UKNOT = 533;
inline constexpr std::int16_t LX_NURB_VKNOT = 534;

// --- construction: 0 success, 1 refused after a report -----------------------

// A new patch on a new primitive of the object being defined (when
// new_primitive is set) with its arrays allocated; null when the counts or
// orders are refused (nothing is made then).
LX_NurbPatch_Struct* alloc_nurb_patch(std::int16_t new_primitive, std::int32_t nu, std::int32_t u_order,
                                      std::int32_t nv, std::int32_t v_order, std::int16_t usubdiv,
                                      std::int16_t vsubdiv, std::int16_t has_u_range, double umin, double umax,
                                      std::int16_t has_v_range, double vmin, double vmax, std::int16_t rational,
                                      std::int16_t reverse_normals);
int add_nurb_patch_knot(std::int16_t kind, double value);
int add_nurb_patch_ctl_pnt(std::int16_t value_count, double x, double y, double z, double w);
int alloc_nurb_patch_textures(std::int16_t value_count, const float* values);
int check_nurb_patch_data();
void start_new_nurb_patch_trim_loop(LX_NurbPatch_Struct* patch, std::int16_t boundary);
int add_nurb_patch_trim_curve(LX_NurbPatch_Struct* patch, std::int32_t count, std::int32_t order,
                              std::int16_t has_range, double umin, double umax, std::int16_t rational);
int add_nurb_patch_trimcurve_ctl_pnt(std::int16_t value_count, double u, double v, double third, double w);
int add_nurb_patch_trimcurve_knot(double value);
int check_nurb_curve_data();
int check_nurb_trim_curves();
// The patch the builder is filling, or null.
LX_NurbPatch_Struct* LX_Current_Nurb_Patch();

// --- freeing ------------------------------------------------------------------

void delete_nurb_patch(LX_NurbPatch_Struct* patch);
void delete_nurb_trim_curves(LX_NurbPatch_Struct* patch);
void delete_nurb_curve(LX_NurbCurve_Struct* curve);
// Clears the state word so that the kit is asked again.
void LX_Forget_Nurb_Tessellation(LX_NurbPatch_Struct* patch);

// --- through the NURBS kit ------------------------------------------------------

// A trim curve given as a polyline of count points (order -k in the API):
// appended to the patch's last loop as a NURB curve; 0 or 1.
int NLIB_ConvertDegree1Bezier2NURBTrimCurve(LX_NurbPatch_Struct* patch, std::int32_t count, std::int32_t order,
                                            std::int16_t has_range, double umin, double umax,
                                            std::int16_t has_weights, const double* weights, const double* points);
// A trim curve split in two at its middle knot (reversed first when asked)
// into two new records; 0, or 1 on failure.
int NLIB_Split_Lumora_Curve(const LX_NurbCurve_Struct* curve, int reverse, LX_NurbCurve_Struct** first,
                            LX_NurbCurve_Struct** second);
// Cleans the surface and trim curves of the current primitive's patch, each
// unless its clean flag is set; 0, or 1 when a step failed (the patch is
// then as it was before that step).
int cleanup_current_nurb_patch();
// The surface through the kit's checks; sets the surface-is-clean flag.
// 0, or 1 after a report (the patch unchanged).
int NLib_Cleanup_Lumora_NURB_Patch(LX_NurbPatch_Struct* patch);
// The trim loops rebuilt through the kit: a boundary loop first (the
// rectangle of the range when the patch had only holes), the curves of a
// loop joined into one where their ends meet within 5e-6, the automatic
// boundary off. An untrimmed patch stays untrimmed. Sets the
// curves-are-clean flag; 0, or 1 (the patch unchanged).
int NLib_Cleanup_Lumora_NURB_TrimCurves(LX_NurbPatch_Struct* patch);
// Unclamps both knot vectors of *patch and every trim curve: into a new
// record (not a primitive; free it with delete_nurb_patch and free) when
// new_patch is given, else in place. Loops are rebuilt as the trim
// clean-up does. 0, or 1 on failure (nothing made or changed).
int NLIB_Unclamp_Lumora_Trimmed_Patch(LX_NurbPatch_Struct** patch, LX_NurbPatch_Struct** new_patch);
// Tessellates the patch into the primitive's cached mesh; 0 made, 1 failed
// (the patch's state is then 1).
int NLib_NurbPatch2Mesh(LX_Prim_Node* prim, LX_NurbPatch_Struct* patch, int no_draw, int own_deviations);
void NLib_DisplayTrimCurves(LX_Prim_Node* prim, LX_NurbPatch_Struct* patch, int own_deviations);
// Diagnostics: the test of one trim loop (its first argument is not read);
// the kit's text dump of one patch to "obj<counter>_sur" and its loop files
// in the current folder (the counter is raised after a whole dump), of every
// patch of the scene from 1, and of a patch's tessellated trim curves.
void NLib_CheckTrimCurve(int flag, const LX_NurbPatch_Struct* patch, std::int16_t loop, std::int16_t* degenerate,
                         std::int16_t* self_intersecting);
void NLib_ListNURBData2File(LX_Prim_Node* prim, const LX_NurbPatch_Struct* patch, std::int16_t* counter, int own);
void LX_ListNlib_NURBData2File();
void NLib_ListTesselatedTrimCurvesToFile(const char* file_name, int flag, const LX_NurbPatch_Struct* patch, int own);
// Reports the kit's last error; 1 when it was a work memory running out.
int NLib_Report_Error();
// Lx_Object's CREATENURBMESH: the patch's mesh made now, when it has none
// and the scene tessellates NURB patches adaptively.
void LX_Create_Nurb_Patch_Mesh(LX_Prim_Node* prim);

// --- binary scene block and listing --------------------------------------------

inline constexpr std::uint16_t LX_BDF_NURB_PATCH_BLOCK = 1054;
inline constexpr std::uint16_t LX_BDF_NURB_CURVE_BLOCK = 1106;
int LX_Write_BDF_NURB_Patch(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Write_BDF_NURB_Curve(LX_BDF_Writer* file, const LX_NurbCurve_Struct* curve);
// After the block start 1054: a new patch primitive in the object being read.
int LX_Read_BDF_NURB_Patch(LX_BDF_Reader* file, const char* path);
int LX_Read_BDF_NURB_Curve(LX_BDF_Reader* file, const char* path, LX_NurbPatch_Struct* patch);
void list_nurb_patch(LX_Prim_Node* prim);
void list_nurb_curve(const LX_NurbCurve_Struct* curve);

// --- basis functions -------------------------------------------------------------

// 1 / (knot[i + j] - knot[i]) for j = 1 .. k - 1 (rows) and i = 0 .. n (row
// width n + 1), 0 where the knots are equal.
void LX_Nurb_Reciprocals(const double* knots, int n, int k, double* out);
// The n basis functions of order k at t, and their first derivatives.
void compute_basis_fn(double* values, double* derivatives, const double* knots, std::int16_t n, std::int16_t k,
                      double t, const double* reciprocals);
double bspline_recurance(const double* knots, int i, int k, double t, int level, double* derivative,
                         const double* reciprocals, int n);
