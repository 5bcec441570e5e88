// The data records of the parametric primitive kinds (sphere, disc, cone,
// cylinder, box, prism, rectangle, superquadric, bicubic patch), their
// constructors and definition steps, and the listings of every procedural
// kind. The records of polygons, surfaces of revolution and generalized
// cylinders are the scene database's (toolkit/scene/nodes.h). A record
// belongs to its primitive node and is freed with it.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Prim_Node;

// Spline basis codes.
inline constexpr std::int16_t LX_BASIS_BEZIER = 310;
inline constexpr std::int16_t LX_BASIS_BETA = 382;
inline constexpr std::int16_t LX_BASIS_BETA2 = 383;
inline constexpr std::int16_t LX_BASIS_CARDINAL = 384;
inline constexpr std::int16_t LX_BASIS_TENSION = 385;

// Axis codes.
inline constexpr std::int16_t LX_AXIS_X = 291;
inline constexpr std::int16_t LX_AXIS_Y = 292;
inline constexpr std::int16_t LX_AXIS_Z = 293;

// Superquadric models.
inline constexpr std::int16_t LX_SUPERQ_ELLIPSOID = 491;
inline constexpr std::int16_t LX_SUPERQ_TOROID = 492;

// Shared by the sphere (348), disc (389), cone (547) and cylinder (548).
struct LX_SDC_Struct {
  std::int16_t axis;
  LdHVector base;  // sphere and disc: the centre
  LdHVector apex;
  float radius1;  // base radius; disc: inner; sphere: the radius
  float radius2;  // apex radius; disc: outer
  std::int16_t capped;
  float angle;  // degrees swept
  std::int16_t closed;
  std::int16_t twist;  // disc: texture runs around it
  std::int16_t subdivision;
  std::int16_t subdivision2;  // sphere: v subdivision
};

// Box (402) and prism (407).
struct LX_Box_Struct {
  float width, height, depth;
  std::int16_t face_mask;  // 0: all faces
  float centre[3];
};

// Rectangle (549).
struct LX_Rectangle_Struct {
  float width, length, offset;
  std::int16_t axis;
  std::int16_t reverse;
  float centre[3];
};

// Superquadric (482).
struct LX_Superquadric_Struct {
  std::int16_t usub, vsub;
  float e1, e2;
  float twist;  // degrees
  float taper;
  std::int16_t model;
  float scale[3];
  float radius;
  float umin, umax, vmin, vmax;
  std::int16_t closed;
};

// Bicubic patch (408); point (row r, column c) at r * nu + c.
struct LX_Patch_Struct {
  float (*points)[3];
  std::int16_t ubasis, vbasis;
  float u1, u2, v1, v2;
  std::int16_t nu, nv;
  std::int16_t usub, vsub;
};

// --- constructors (inside an object definition) -------------------------------

// Cone (547) or cylinder (548); 0 made, 1 refused after a report.
int alloc_cylcone(std::int16_t axis, float base_radius, const LdVector* base, float apex_radius, float length,
                  std::int16_t capped, float angle, std::int16_t closed, std::int16_t subdivision, std::int16_t kind);
// 0 made, 1 refused after a report.
int alloc_disc(std::int16_t axis, float inner, float outer, const LdVector* centre, float angle, std::int16_t twist,
               std::int16_t subdivision);
void alloc_sphere(float radius, const LdVector* centre, float angle, std::int16_t closed, std::int16_t usub,
                  std::int16_t vsub);
// kind 402 or 407.
void alloc_box(float width, float height, float depth, std::int16_t mask, const LdVector* centre, std::int16_t kind);
void alloc_rectangle(float width, float length, float offset, std::int16_t axis, std::int16_t reverse,
                     const LdVector* centre);
// The box of a rectangle from its record.
void LX_Rectangle_Box(LX_Prim_Node* prim);
void alloc_superquadric(std::int16_t model, std::int16_t scale_given, const LdVector* scale, float radius,
                        std::int16_t usub, std::int16_t vsub, float e1, float e2, float twist, float taper,
                        std::int16_t urange_given, float umin, float umax, std::int16_t vrange_given, float vmin,
                        float vmax, std::int16_t closed);
// A patch definition: alloc_patch, nu * nv add_patch_knot, check_patch_knots.
// alloc_patch returns 1 (reported, nothing made) for counts whose product
// does not fit a record.
int alloc_patch(std::int16_t ubasis, float u1, float u2, std::int16_t vbasis, float v1, float v2, std::int32_t nu,
                std::int32_t nv, std::int16_t usub, std::int16_t vsub);
int add_patch_knot(float x, float y, float z);
int check_patch_knots(int fatal);
void delete_patch(LX_Prim_Node* prim);

// --- listings ------------------------------------------------------------------

void print_bb_info(const float* box);
// The keyword of a code with its first letter in capitals.
void LX_Print_Keyword_Capitalised(std::int16_t code);
void list_cylcone(LX_Prim_Node* prim, std::int16_t kind);
void list_disc(LX_Prim_Node* prim);
void list_sphere(LX_Prim_Node* prim);
void list_box_prism(std::int16_t kind, LX_Prim_Node* prim);
void list_rectangle(LX_Prim_Node* prim);
void list_polygon(LX_Prim_Node* prim);
void list_revolve(LX_Prim_Node* prim);
void list_gencyl(LX_Prim_Node* prim);
void list_patch(LX_Prim_Node* prim);
void list_superquadric(LX_Prim_Node* prim);
void list_userdefined_prim(LX_Prim_Node* prim);
// A mesh primitive in the scene listing (mesh_listing.cpp).
void list_indexedpolygons(LX_Prim_Node* prim);
// Every object's mesh primitives as Lumscript text, to the file (made anew)
// or, without a name, to standard output.
void list_indexedpolygons_to_file(const char* file_name);
// The lister of the primitive's kind; kinds without one are reported as
// not available.
void LX_List_Primitive(LX_Prim_Node* prim);
