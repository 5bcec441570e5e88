// Internal 4x4 matrix library of the toolkit. Row-vector convention: a point
// is the row (x, y, z, 1) times the matrix, translation in row 3, and A x B
// applies A first. "pre" non-zero multiplies an operation in before the
// matrix (in its own space), zero after it (in the space it maps into).
// Angles of the elementary operations are degrees.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_math.h"

void make_identity(LdMatrix* m);
void reset_matrix(LdMatrix* m);
void copy_ctm(const LdMatrix* src, LdMatrix* dst);
// API and internal matrices share one layout: plain copies.
void LX_Matrix_Convert(const LdMatrix* src, LdMatrix* dst);
void LX_Matrix_Unconvert(const LdMatrix* src, LdMatrix* dst);

// a = a x b (b may be a).
void matrix_mult(LdMatrix* a, const LdMatrix* b);
// c = a x b (c may be a or b).
void matrix_mult_2(const LdMatrix* a, const LdMatrix* b, LdMatrix* c);

void trans_matrix(LdMatrix* m, float x, float y, float z, std::int16_t pre);
void scale_matrix(LdMatrix* m, float x, float y, float z, std::int16_t pre);
// axis is LX_CODE_XAXIS, LX_CODE_YAXIS or LX_CODE_ZAXIS; others change nothing.
void rot_matrix(LdMatrix* m, std::int16_t axis, float degrees, std::int16_t pre);
// Rotation about the line from p towards q. 0, or 1 (reported, m unchanged)
// when the points coincide or are not finite.
int rot_3d_matrix(LdMatrix* m, float degrees, const float* p, const float* q, std::int16_t pre);
// Moves points along v2 in proportion to their component along v1. 0, or 1
// (reported, m unchanged) when a vector is degenerate.
int shear_matrix(LdMatrix* m, const float* v1, const float* v2, float degrees, std::int16_t pre);
// The rotation about the line from p towards q into out; 0, or 1 (reported,
// out unchanged) when the points coincide or are not finite.
int create_3d_rot_matrix(float degrees, const float* p, const float* q, LdMatrix* out);

// Inverse of the affine matrix src; 0, or -1 when singular (dst then holds
// the unscaled adjoint). dst must be distinct from src.
std::int16_t InvertMatrix(const LdMatrix* src, LdMatrix* dst);
// Adjoint of the 3x3 part padded to an affine matrix; returns the determinant.
float Calc_Adjoint(const LdMatrix* src, LdMatrix* dst);
// The determinant of the 3x3 part, worked out in double so that tiny
// scales keep their sign.
double LX_Determinant_3x3(const LdMatrix& m);
// Whether the 3x3 part mirrors (its determinant is below 0).
bool LX_Mirrors(const LdMatrix& m);
// out[i][j] = a[j] b[i] factor for i, j < 3; identity elsewhere.
void MatrixTensorProduct(const float* a, const float* b, float factor, LdMatrix* out);
void TransposeMatrix(const LdMatrix* src, LdMatrix* dst);
// Frame taking p1 to the origin and the line towards p2 (from p2 with
// reverse set) onto +Y, and its inverse; 1, or 0 when the points coincide.
std::int16_t Create_Line2Yaxis_Matrix(const float* p1, const float* p2, LdMatrix* out,
                                      LdMatrix* inverse, std::int16_t reverse);
// Rotation about a unit axis through the origin; radians.
void create_axis_rotate_matrix(LdMatrix* out, const float* axis, double radians);
// Basis matrix of a bicubic spline (LX_CODE_BEZIER ... LX_CODE_TENSION).
void setup_bicubic_matrix(LdMatrix* out, std::int16_t basis, float shape1, float shape2);
LX_Matrix_Class LX_DetermineMatrixClassification(const LdMatrix* m);

// Matrix text: four rows of "%-8.3g " values, on the console (through
// more_printf) or to a stream.
void show_matrix(const LdMatrix* m);
void show_matrix_to_file(FILE* stream, const LdMatrix* m);
// A matrix value of the script language, each line led by indent.
void LX_Lumscript_Show_Matrix2File(FILE* stream, const char* indent, const LdMatrix* m);
// Lists the renderer's matrices of the current scene into the file (found
// as LX_Search_Open_File finds it), or on the console when file_name is null.
void list_matrices(const char* file_name);
// list_matrices asks the scene seam (LX_Scene_Matrices_For_Listing,
// scene_access.h) for the current scene's nine renderer matrices in listing
// order (primitive to eye, eye to primitive, world to eye, eye to world,
// world to NDC, eye to NDC, NDC to eye, 2D map to NDC, NDC to 2D map) and its
// confirm-overwrite option.

// Quaternion of a rotation matrix in the column-vector layout, not rescaled.
LdQuaternion LX_Quaternion_Of_Column_Matrix(const LdMatrix& m);

// Lx_QLog of Lx_QDivide(a, b).
double LX_QLogDifference(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out);

// --- homogeneous tuples (row vectors) ----------------------------------------

// In place: x' = x m00 + y m10 + z m20 + w m30 (likewise y', z'); w kept.
// The number of tuples processed (0 for count <= 0).
int transform_tuples(LdHVector* points, int count, const LdMatrix* matrix);
// One tuple (in may be out): translation scaled by w, w' = 1.
void xform_tuple(const LdHVector* in, LdHVector* out, const LdMatrix* matrix);
// The transform shortened by the matrix class (LX_Matrix_Class); w' = 1.
void opt_xform_tuple(const LdHVector* in, LdHVector* out, const LdMatrix* matrix, std::int16_t kind);
// Direction times the transpose of the 3x3 part (pass the inverse of the
// point matrix); out.w untouched; not normalised.
void norm_xform_tuple(const float* in, float* out, const LdMatrix* matrix);
