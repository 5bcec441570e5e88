// Meshes carried into eye space once a frame and shared by the grid
// builds of instanced copies turned alike: a triangle entered into a cell
// reads its turned normal and corners instead of turning them again.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_types.h"
#include "toolkit/raytrace/rt_voxel_build.h"

// A mesh carried into eye space by the 3x3 parts of a record's matrices
// (a turn; the translation plays no part in it): its face normals turned
// by the from-eye part and normalised, its vertices by the to-eye part (a
// record then adds its own translation). Instanced copies turned alike
// share one, so that a triangle entered into a cell (about 1.6 times a
// frame each) reads these instead of turning them every time. Keyed by the
// mesh and both parts' bits and kinds of turn; made by the first build
// that needs it; over the frame's cap never made (the builds then turn as
// before, with the same results).
struct LX_RT_Eye_Mesh {
  const LX_RayTrace_GeometryNode_Info* geo = nullptr;
  LdMatrix to_eye{}, from_eye{};  // the first record's
  std::int16_t to_class = 0, from_class = 0;
  std::int32_t users = 0;
  std::atomic<int> state{0};  // 0 not made, 1 being made, 2 made (release), 3 never
  // When made: null for a turn that is a copy.
  const float* normals = nullptr;
  const float* vertices = nullptr;
  std::unique_ptr<float[]> own;
};

// Before a main grid's build: each of its records that shares its mesh
// and turn with another record of the frame gets their eye-space mesh.
void LX_RT_Share_Eye_Meshes_Of(LX_Voxel_Grid* g);
// Made by the first caller; false while another makes it, or when it is
// never made (the caller turns what it needs itself).
[[gnu::cold]] bool LX_RT_Make_Eye_Mesh(LX_RT_Eye_Mesh& t);
// Off (tests): every vertex and normal is turned at each use, with the
// same results.
extern std::atomic<bool> Lv_RT_Eye_Meshes_On;

// Only where the grid's own matrices are the identity (a grid in eye
// space) is the second step of a build's turn a copy.
inline bool LX_RT_Takes_Eye_Meshes(const LX_Voxel_Cells* g) {
  return LX_RT_Grid_In_Eye_Space(g) && g->main->to_eye_class == 0 && g->main->from_eye_class == 0;
}

// A record's shared eye-space mesh once made, or null.
inline const LX_RT_Eye_Mesh* LX_RT_Eye_Mesh_Of(const LX_Voxel_Cells* g, const LX_RT_PrimNode_Info* r,
                                                const LX_RayTrace_GeometryNode_Info* geo) {
  LX_RT_Eye_Mesh* t = r->eye_mesh;
  if (!t || t->geo != geo || !LX_RT_Takes_Eye_Meshes(g)) return nullptr;
  if (!Lv_RT_Eye_Meshes_On.load(std::memory_order_relaxed)) return nullptr;
  const int state = t->state.load(std::memory_order_acquire);
  return state == 2 || (state == 0 && LX_RT_Make_Eye_Mesh(*t)) ? t : nullptr;
}

// A triangle's corners (vertex numbers c) from a shared mesh's turned
// vertices as LX_RT_Transform_Vertex carries them by the record's to-eye
// matrix: the record's translation added.
inline void LX_RT_Eye_Corners(const float* turned, const std::int32_t* c, const LX_RT_PrimNode_Info* r,
                              float q[3][3]) {
  const int cls = r->to_eye_class;
  const float* t = r->to_eye.m[3];
  if (cls == 2 || cls == 3 || cls == 5) {
    const float add[3] = {cls == 2 ? 0.0f : t[0], cls == 2 ? 0.0f : t[1], cls == 2 ? 0.0f : t[2]};
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) q[k][a] = turned[3 * std::size_t(c[k]) + a] + add[a];
  } else {
    for (int k = 0; k < 3; ++k) std::memcpy(q[k], turned + 3 * std::size_t(c[k]), sizeof q[k]);
  }
}

// Freed with the frame's data.
void LX_RT_Free_Eye_Meshes();
void LX_RT_Share_Eye_Meshes(bool on);
// Shared meshes made so far.
int LX_RT_Eye_Meshes_Made();
