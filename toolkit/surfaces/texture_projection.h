// Texture projection of objects and instances: the projection record, its
// defaults and derived axes, and the per-polygon projection that computes
// (u, v) for every vertex by a planar, box, spherical or cylindrical model.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Poly_Pipeline_Info;

// Model and space codes.
inline constexpr std::int16_t LX_TXTRPROJ_ORTHOGRAPHIC = 307;
inline constexpr std::int16_t LX_TXTRPROJ_BOX = 402;
inline constexpr std::int16_t LX_TXTRPROJ_SPHERICAL = 523;
inline constexpr std::int16_t LX_TXTRPROJ_CYLINDRICAL = 524;
inline constexpr std::int16_t LX_TXTRPROJ_PRIMITIVE = 557;
inline constexpr std::int16_t LX_TXTRPROJ_OBJECT = 280;
inline constexpr std::int16_t LX_TXTRPROJ_INSTANCE = 281;
inline constexpr std::int16_t LX_TXTRPROJ_WORLD = 432;

// An object or instance holds a block of three of these; the first is used.
struct Lx_TxtrParam {
  std::int16_t enabled;
  std::int16_t model;
  std::int16_t space;
  LdVector origin;
  LdVector u_point;
  LdVector v_point;
  LdVector w_point;  // box only
  LdVector u_axis;   // derived unit vectors
  LdVector v_axis;
  LdVector w_axis;
  float u_length;  // derived distances of the points from the origin
  float v_length;
  float w_length;
};
using LdTxtrParam = Lx_TxtrParam;

inline constexpr int LX_TXTRPARAM_BLOCK = 3;

// Allocates the block of three records with their defaults when *link is null.
void init_txtr_params(LdTxtrParam** link);
void init_txtr_param_defaults(LdTxtrParam* record);
void LX_Free_Txtr_Params(LdTxtrParam** link);
// Copies a whole block.
void LX_Copy_Txtr_Params(LdTxtrParam* target, const LdTxtrParam* source);
// Derives the axes and lengths; 0, or 1 after ERR_BAD_TXTRP_AXES2 or
// ERR_BAD_TXTRPARAM_AXES (the record keeps what was derived before).
int compute_txtrproj_params(LdTxtrParam* record);
// Fills the polygon's texture coordinates (and, while tangents are needed,
// its tangents) for its first n vertices. Without a record: planar in
// primitive space (u = x, v = y). matrix and inverse are the world matrix
// and its inverse, each possibly null.
void project_texture_coords(LX_Poly_Pipeline_Info* polygon, int n, const LdTxtrParam* projection,
                            const Comm_Type* instance, const LdMatrix* matrix, const LdMatrix* inverse);
