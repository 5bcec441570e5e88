// Transformations of scene nodes: one elementary operation (translate,
// scale, rotate, rotate about a line, shear) applied to the matrix of a
// named object, instance or light, to every member of a group, to every
// node of one kind ("all"), or to a procedural texture; the replacement of
// such a matrix; and the same two on the matrix trio (matrix, inverse,
// class) of a texture or a surface's texture layer. Lx_Transform and the
// script language's transformation commands call these.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Node_List;

// Operation codes, and the pre-multiplying forms the script language's
// "ptranslate", "pscale", "protate", "protate3d" and "pshear" produce.
inline constexpr std::int16_t LX_OP_TRANSLATE = 282;
inline constexpr std::int16_t LX_OP_SCALE = 283;
inline constexpr std::int16_t LX_OP_ROTATE = 284;
inline constexpr std::int16_t LX_OP_ROTATE3D = 330;
inline constexpr std::int16_t LX_OP_MATRIX = 360;
inline constexpr std::int16_t LX_OP_SHEAR = 365;
inline constexpr std::int16_t LX_OP_PRE_TRANSLATE = 397;
inline constexpr std::int16_t LX_OP_PRE_SHEAR = 398;
inline constexpr std::int16_t LX_OP_PRE_SCALE = 399;
inline constexpr std::int16_t LX_OP_PRE_ROTATE = 400;
inline constexpr std::int16_t LX_OP_PRE_ROTATE3D = 401;

// The change-flag bit every do_matrix_op sets.
inline constexpr std::uint32_t LX_CHANGED_TRANSFORM = 0x4000;

// The matrix of a texture or texture layer with its inverse and class. Both
// blocks are null until first use and owned by the record once allocated.
struct LX_Matrix_Trio {
  LdMatrix** matrix;
  LdMatrix** inverse;
  std::uint8_t* matrix_class;  // an LX_Matrix_Class
};
// The trio of any record with the fields matrix, inverse and matrix_class
// (LdTexture, the surface texture layer).
template <typename Record>
LX_Matrix_Trio LX_Trio_Of(Record* record) {
  return {&record->matrix, &record->inverse, &record->matrix_class};
}

// Applies one operation to the named target. multiply is Lt_PREMULTIPLY,
// Lt_POSTMULTIPLY or null (then the codes 397 to 401 pre-multiply). kind is
// a node-kind code (280, 281, 308, 366, 415). a and b are three floats each:
// the offset or factors in a; the points P (a) and Q (b) of a rotation
// about the line from P towards Q; the first (a) and second (b) vector of a
// shear. 0 when applied, 1 after a refusal (reported).
int do_matrix_op(std::int16_t code, LdToken multiply, const char* name, std::int16_t kind, std::int16_t axis,
                 const float* a, const float* b, float angle);
// Replaces the matrix of the named object, instance, light or procedural
// texture (a texture's class becomes 5). 0, or 1 after a refusal.
int change_matrix(std::int16_t kind, const char* name, const LdMatrix* matrix);

// The same operations on a trio, always post-multiplied, with the plain
// operation codes; the first use allocates the identity. 0, or 1.
int do_texture_matrix_op(std::int16_t code, LX_Matrix_Trio trio, std::int16_t axis, const float* a,
                         const float* b, float angle);
int change_texture_matrix(LX_Matrix_Trio trio, const LdMatrix* matrix);

// The class of a matrix after the operation, from its class before.
std::uint8_t update_matrix_classification(std::int16_t code, std::uint8_t matrix_class);

// One operation, post-multiplied, into every member of a group or every
// node of a list. 0, or 1 after a report (an empty group or list, a
// degenerate rotation line).
int trans_group(Comm_Type* group, const float* xyz);
int scale_group(Comm_Type* group, const float* xyz);
int rot_group(Comm_Type* group, std::int16_t axis, float angle);
int rot_3d_group(Comm_Type* group, const float* p, const float* q, float angle);
int shear_group(Comm_Type* group, const float* v1, const float* v2, float angle);
int trans_all(const LX_Node_List* list, const float* xyz);
int scale_all(const LX_Node_List* list, const float* xyz);
int rot_all(const LX_Node_List* list, std::int16_t axis, float angle);
int rot_3d_all(const LX_Node_List* list, const float* p, const float* q, float angle);
int shear_all(const LX_Node_List* list, const float* v1, const float* v2, float angle);
