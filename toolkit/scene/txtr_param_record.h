// The texture-projection record (LdTxtrParam) that objects and instances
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
struct LdTxtrParam {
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

inline constexpr int LX_TXTRPARAM_BLOCK = 3;

// Allocates the block of three records with their defaults when *link is null.
void init_txtr_params(LdTxtrParam** link);
// Results of deriving a projection's axes and lengths.
inline constexpr int LX_TXTRPROJ_DERIVED = 0;
inline constexpr int LX_TXTRPROJ_PARALLEL = 1;  // u and v along one line: nothing usable
inline constexpr int LX_TXTRPROJ_TOO_SHORT = 2;  // an axis of length 1e-6 or less
// Derives the unit axes and lengths from the origin and the points (the w
// axis as u x v except for the orthographic model); reports
// ERR_BAD_TXTRP_AXES2 or ERR_BAD_TXTRPARAM_AXES in caller's name.
int LX_Derive_Txtr_Projection(LdTxtrParam* record, const char* caller);
void init_txtr_param_defaults(LdTxtrParam* record);
void LX_Free_Txtr_Params(LdTxtrParam** link);
// Copies a whole block.
void LX_Copy_Txtr_Params(LdTxtrParam* target, const LdTxtrParam* source);

// The instance's enabled texture projection, else its master object's, else null.
LdTxtrParam* LX_DetermineIfTxtrProjEnabled(const Comm_Type* instance);
