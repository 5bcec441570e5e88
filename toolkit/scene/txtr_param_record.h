// The texture-projection record (Lx_TxtrParam) that objects and instances
// hold: its model and space codes, defaults, the block of three an owner
// allocates, freeing and copying, and the projection in force at an
// instance. The projection itself is the surfaces library's
// (toolkit/surfaces/texture_projection.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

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

// The instance's enabled texture projection, else its master object's, else null.
Lx_TxtrParam* LX_DetermineIfTxtrProjEnabled(const Comm_Type* instance);
