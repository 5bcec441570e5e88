// The NURB patch record (primitive kind 532) and its trim curves: a
// tensor-product rational B-spline surface with trim loops of B-spline
// curves in its (u, v) parameter space. The geometry library builds, lists,
// writes and tessellates them; the scene database frees them and answers
// inquiries about them.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// A range end that was not given.
inline constexpr double LX_NURB_NO_RANGE = -99999.0;

// Tessellation modes of a patch (token codes).
inline constexpr std::int16_t LX_NURB_MODE_DISABLED = 489;
inline constexpr std::int16_t LX_NURB_MODE_UNIFORM = 836;
inline constexpr std::int16_t LX_NURB_MODE_ADAPTIVE = 837;

struct LX_NurbCurve_Struct {
  std::int16_t count;  // control points
  std::int16_t order;  // degree + 1
  double umin, umax;
  std::int16_t rational;
  double* points;  // count * 3 values (u, v, third) or * 4 with w
  double* knots;   // count + order values
  LX_NurbCurve_Struct* next;
};

struct LX_NurbPatch_Struct {
  std::int16_t state;  // 1: the kit's tessellation failed and is not tried again
  std::int16_t nu, nv;
  std::int16_t uorder, vorder;
  double umin, umax, vmin, vmax;
  std::int16_t rational;
  std::int16_t reverse_normals;
  double* points;  // nu * nv points of 3 (or 4, rational) values, u fastest
  double* uknots;  // nu + uorder
  double* vknots;  // nv + vorder
  float* texture;  // 8 values: (s, t) of the corners (0,0), (1,0), (1,1), (0,1), or null
  std::int16_t loop_count;
  std::int16_t* curves_per_loop;
  LX_NurbCurve_Struct** loops;  // first curve of each loop
  std::int16_t* boundary;       // per loop: 1 outer, 0 hole
  std::int16_t boundary_loops;
  std::int16_t auto_boundary;
  std::int16_t surface_clean;
  std::int16_t curves_clean;
  std::int16_t curves_reoriented;
  LdToken trim_operation;
  LdToken trim_type;
  LdToken projection;
  float centre[3];
  float direction[3];
  std::int16_t mode;  // LX_NURB_MODE_*
  float surface_deviation;
  float curve_deviation;
  std::int16_t usubdiv, vsubdiv;
};

// Values per control point of a patch or curve.
inline int LX_Nurb_Point_Size(std::int16_t rational) { return rational ? 4 : 3; }
