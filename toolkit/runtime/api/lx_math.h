// Vector, polygon, matrix and rotation calls of the toolkit API, with the
// records they hand out (Euler angles, affine parts). Matrices follow the
// row-vector convention of LdMatrix; angles of these calls are radians.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Three doubles: translations and stretch factors of affine parts.
struct LdDoubleVector {
  double x, y, z;
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
};

// Three angles in radians and the axis-order code (0..23) held as a double.
struct LdEulerAngles {
  double a1, a2, a3;
  double order;
};

// Axis-order codes of LdEulerAngles: the axes about which angles 1, 2, 3
// turn; "S" static (fixed) axes, "R" rotating axes.
enum LX_Euler_Order : int {
  LX_EUL_XYZ_S = 0, LX_EUL_ZYX_R = 1, LX_EUL_XYX_S = 2, LX_EUL_XYX_R = 3,
  LX_EUL_XZY_S = 4, LX_EUL_YZX_R = 5, LX_EUL_XZX_S = 6, LX_EUL_XZX_R = 7,
  LX_EUL_YZX_S = 8, LX_EUL_XZY_R = 9, LX_EUL_YZY_S = 10, LX_EUL_YZY_R = 11,
  LX_EUL_YXZ_S = 12, LX_EUL_ZXY_R = 13, LX_EUL_YXY_S = 14, LX_EUL_YXY_R = 15,
  LX_EUL_ZXY_S = 16, LX_EUL_YXZ_R = 17, LX_EUL_ZXZ_S = 18, LX_EUL_ZXZ_R = 19,
  LX_EUL_ZYX_S = 20, LX_EUL_XYZ_R = 21, LX_EUL_ZYZ_S = 22, LX_EUL_ZYZ_R = 23,
};

// A matrix split into stretch, rotation, mirror and translation: for row
// vectors M = U^T K U R F T (U, R the rotations of u and q, K = diag(k),
// F = diag(f, f, f), T the translation by t).
struct LdAffineParts {
  LdDoubleVector t;  // translation
  LdQuaternion q;    // essential rotation
  LdQuaternion u;    // stretch rotation
  LdDoubleVector k;  // stretch factors
  float f;           // sign of the determinant, +1 or -1
};

// Class of a matrix, kept beside texture matrices for fast paths.
enum LX_Matrix_Class : std::uint8_t {
  LX_MATRIX_IDENTITY = 0,
  LX_MATRIX_TRANSLATE = 1,
  LX_MATRIX_SCALE = 2,
  LX_MATRIX_SCALE_TRANSLATE = 3,
  LX_MATRIX_GENERAL_3X3 = 4,
  LX_MATRIX_GENERAL = 5,
};

// Keyword codes of the principal axes and the bicubic spline bases.
inline constexpr std::int16_t LX_CODE_XAXIS = 291;
inline constexpr std::int16_t LX_CODE_YAXIS = 292;
inline constexpr std::int16_t LX_CODE_ZAXIS = 293;
inline constexpr std::int16_t LX_CODE_BEZIER = 310;
inline constexpr std::int16_t LX_CODE_BETA = 382;
inline constexpr std::int16_t LX_CODE_BETA2 = 383;
inline constexpr std::int16_t LX_CODE_CARDINAL = 384;
inline constexpr std::int16_t LX_CODE_TENSION = 385;

// Vectors. Results may overwrite an argument.
void Lx_Vector_Scale(const LdVector* v, float s, LdVector* out);
void Lx_Vector_Add(const LdVector* a, const LdVector* b, LdVector* out);
void Lx_Vector_Subtract(const LdVector* a, const LdVector* b, LdVector* out);
void Lx_Vector_Zero(LdVector* v);
void Lx_Vector_Reflect(LdVector* v);
float Lx_Vector_Normalize(LdVector* v);
float Lx_Vector_Direction(const LdVector* p, const LdVector* q, LdVector* out);
void Lx_Compute_Cross_Product(const LdVector* a, const LdVector* b, LdVector* out);
float Lx_Compute_Power(float x, std::int16_t n);

// Polygons of count points.
int Lx_Compute_Normal(const LdVector* points, int count, LdVector* normal);
float Lx_Compute_Polygon_Area(const LdVector* points, int count);

// Transforms count points by matrix into out (which may be points). Only
// the flagged components are written; w' divides unless no_divide is set.
void Lx_Vector_Transform(int count, std::int16_t row_vector, std::int16_t no_divide,
                         std::int16_t x_flag, std::int16_t y_flag, std::int16_t z_flag,
                         const LdVector* points, const LdMatrix* matrix, LdVector* out);
void Lx_DblVector_Transform(int count, std::int16_t row_vector, std::int16_t no_divide,
                            std::int16_t x_flag, std::int16_t y_flag, std::int16_t z_flag,
                            const LdDoubleVector* points, const LdMatrix* matrix,
                            LdDoubleVector* out);

// CRC-16/ARC of the first length modulo 65536 bytes (none when negative).
std::uint16_t Lx_Crc16(const void* buffer, int length);
// CRC-16 of MacBinary II headers (polynomial 0x1021, initial value 0, bits
// most significant first, no final inversion: the XMODEM variant).
std::uint16_t lx_macbinary_crc16(const void* buffer, std::size_t length);

// Matrices.
void Lx_Matrix_Identity(LdMatrix* m);
void Lx_Matrix_Copy(const LdMatrix* src, LdMatrix* dst);
// Prints m on the console, each row led by indent tab characters.
void Lx_Matrix_Display(const LdMatrix* m, std::int16_t indent);
// out = a x b when order is non-zero, b x a when 0; out may be a or b.
void Lx_Matrix_Multiply(std::int16_t order, const LdMatrix* a, const LdMatrix* b, LdMatrix* out);
// 1 when inverted, 0 when singular (dst then holds the adjoint).
int Lx_Matrix_Invert(const LdMatrix* src, LdMatrix* dst);
float Lx_Matrix_Adjoint(const LdMatrix* src, LdMatrix* dst);
void Lx_Matrix_Transpose(const LdMatrix* src, LdMatrix* dst);
// One transformation appended to the client's matrix, in the list form of
// Lx_Transform (a multiply token and an operation, or Lt_MATRIX); the
// matrix is left as it was after a refusal.
int Lx_Matrix_Append_Transform(LdMatrix* matrix, LdToken first, ...);
void Lx_Matrix_Create_Axis_Rotation(float angle, const LdVector* axis, LdMatrix* out);
void Lx_Matrix_Create_Line2YaxisMatrix(const LdVector* p1, const LdVector* p2, LdMatrix* out,
                                       LdMatrix* inverse, int* status);

// Euler angles and rotation matrices. Lx_Euler2Matrix and Lx_Matrix2Euler
// use the column-vector layout (the transpose of the toolkit's).
void Lx_SetEulerAngles(float a1, float a2, float a3, int order, LdEulerAngles* ea);
void Lx_Euler2Q(const LdEulerAngles* ea, LdQuaternion* q);
void Lx_Euler2Matrix(const LdEulerAngles* ea, LdMatrix* m);
void Lx_Matrix2Euler(const LdMatrix* m, int order, LdEulerAngles* ea);
void Lx_Q2Euler(const LdQuaternion* q, int order, LdEulerAngles* ea);
void Lx_Matrix2HPB(const LdMatrix* m, LdEulerAngles* ea);

// Angle-axis pairs.
void Lx_AngleAxis2Q(LdVector* axis, double angle, LdQuaternion* q, std::int16_t clamp);
void Lx_Q2AngleAxis(LdQuaternion* q, LdVector* axis, double* angle);
void Lx_QClampAngleAxisTo180(LdQuaternion* q);
void Lx_ClampAngleAxisTo180(LdVector* axis, double* angle);
void Lx_MakeAngleAxisPositive(LdVector* axis, double* angle);

// Quaternion algebra; out may be an argument.
void Lx_QSet(LdQuaternion* q, float x, float y, float z, float w);
void Lx_QConjugate(const LdQuaternion* q, LdQuaternion* out);
void Lx_QNegate(const LdQuaternion* q, LdQuaternion* out);
void Lx_QScale(const LdQuaternion* q, double factor, LdQuaternion* out);
void Lx_QMultiply(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out);
double Lx_QInvert(const LdQuaternion* q, LdQuaternion* out);
void Lx_QDivide(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out);
double Lx_QDot(const LdQuaternion* a, const LdQuaternion* b);
double Lx_QNormalize(const LdQuaternion* q, LdQuaternion* out);
double Lx_QLog(const LdQuaternion* q, LdQuaternion* out);
double Lx_QExp(const double* v, LdQuaternion* out);
void Lx_QRotate90OnAxis(const LdQuaternion* q, const LdVector* axis, LdQuaternion* out);
void Lx_Matrix_Q2RotationMatrix(const LdQuaternion* q, LdMatrix* m);

// Interpolation.
void Lx_QSlerp(const LdQuaternion* a, const LdQuaternion* b, double t, LdQuaternion* out);
void Lx_QSlerpWithDerivs(const LdQuaternion* key0, const LdQuaternion* ctrl0,
                         const LdQuaternion* ctrl1, const LdQuaternion* key1, double t,
                         LdQuaternion* out);
void Lx_QMultipleSlerpWithDerivs(double total_angle, const LdQuaternion* key0,
                                 const LdQuaternion* ctrl0, const LdQuaternion* ctrl1,
                                 const LdQuaternion* key1, const LdVector* axis, double t,
                                 LdQuaternion* out);

// Decompositions. Polar and spectral work on the column-vector layout.
void Lx_Matrix_Decompose(const LdMatrix* m, LdVector* scale, LdVector* shear, LdVector* rotation,
                         LdVector* translation);
void Lx_Matrix_DecomposeAffine(const LdMatrix* m, LdAffineParts* parts);
void Lx_Matrix_AffineParts2Matrix(const LdAffineParts* parts, LdMatrix* m);
void Lx_Matrix_InvertAffine(const LdAffineParts* parts, LdAffineParts* inverse);
void Lx_Matrix_RotationMatrix2Q(const LdMatrix* m, LdQuaternion* q);
float Lx_Matrix_PolarDecomposition(const LdMatrix* m, LdMatrix* q, LdMatrix* s);
LdDoubleVector Lx_Matrix_SpectralDecomposition(const LdMatrix* s, LdMatrix* u);
LdQuaternion Lx_QSnuggle(LdQuaternion q, LdDoubleVector* k);
float Lx_Matrix_Norm(const LdMatrix* m, std::int16_t column_sums);
float Lx_Matrix_NormInf(const LdMatrix* m);
float Lx_Matrix_NormOne(const LdMatrix* m);
int Lx_Matrix_FindMaxColumnIndex(const LdMatrix* m);
void Lx_Matrix_DoRank1(LdMatrix* m, LdMatrix* q);
void Lx_Matrix_DoRank2(LdMatrix* m, const LdMatrix* adjoint_transpose, LdMatrix* q);
