// Test helpers of collision detection: a started toolkit with its reports
// kept and collision detection initialised, box and triangle objects, and
// instances placed by a translation and a scale.
#pragma once
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/collision/col_records.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace collision_test {

using vx_reports::count;

class CollisionTest : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    LX_Col_Det_Initialize_Collision_Detection();
    Toolkit_Test::TearDown();
  }
};

using Triangle = std::array<float, 9>;

// A mesh primitive holding the triangles, added to the object.
inline void add_triangle_mesh(Comm_Type* object, const std::vector<Triangle>& triangles) {
  curr_scene->curr_object = object;
  const auto n = static_cast<std::int32_t>(triangles.size());
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(n, 3 * n, 3 * n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  for (std::int32_t t = 0; t < n; ++t) {
    m->vertices_per_polygon[t] = 3;
    for (int k = 0; k < 3; ++k) {
      m->vertices.values[3 * t + k] = {triangles[t][3 * k], triangles[t][3 * k + 1], triangles[t][3 * k + 2]};
      m->vertices.indices[3 * t + k] = 3 * t + k + 1;
    }
  }
  update_indexedpolygon_poly_flags(m);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
}

// An object of one mesh primitive holding the triangles.
inline void triangle_object(const char* name, const std::vector<Triangle>& triangles) {
  add_triangle_mesh(add_object(name), triangles);
}

// The twelve triangles of an axis-aligned box.
inline std::vector<Triangle> box_triangles(const float* lo, const float* hi) {
  auto corner = [&](int i) {
    return std::array<float, 3>{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
  };
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<Triangle> out;
  for (const auto& q : quads)
    for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
      Triangle tri;
      for (int k = 0; k < 3; ++k) {
        const auto c = corner(t[k]);
        for (int a = 0; a < 3; ++a) tri[3 * k + a] = c[a];
      }
      out.push_back(tri);
    }
  return out;
}

inline void box_object(const char* name, std::array<float, 3> lo, std::array<float, 3> hi) {
  triangle_object(name, box_triangles(lo.data(), hi.data()));
}

// A sphere about the origin of rings x 2 rings quads, each split in two
// (but at the poles, where one of the two has no area), its corners on the
// sphere.
inline std::vector<Triangle> sphere_triangles(float radius, int rings) {
  const int segments = 2 * rings;
  auto at = [&](int r, int s) {
    const double t = M_PI * r / rings, p = 2 * M_PI * (s % segments) / segments;
    return std::array<float, 3>{static_cast<float>(radius * std::sin(t) * std::cos(p)),
                                static_cast<float>(radius * std::cos(t)),
                                static_cast<float>(radius * std::sin(t) * std::sin(p))};
  };
  std::vector<Triangle> out;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
      for (const auto& t : {std::array<std::array<float, 3>, 3>{a, c, b}, std::array<std::array<float, 3>, 3>{b, c, d}}) {
        if (t[0] == t[2] || t[1] == t[2]) continue;
        Triangle tri;
        for (int k = 0; k < 3; ++k)
          for (int i = 0; i < 3; ++i) tri[3 * k + i] = t[k][i];
        out.push_back(tri);
      }
    }
  return out;
}

// An instance of the object under parent, scaled then moved.
inline Comm_Type* place(const char* name, const char* object, std::array<float, 3> at, float scale = 1.0f,
                        const char* parent = "world") {
  Comm_Type* instance = add_instance(object, name);
  Lx_Attach(Lt_INSTANCE, name, Lt_INSTANCE, parent, Lt_CMDEND);
  make_identity(instance->matrix);
  scale_matrix(instance->matrix, scale, scale, scale, 0);
  trans_matrix(instance->matrix, at[0], at[1], at[2], 0);
  return instance;
}

// Every record of every list.
inline std::vector<LX_Col_Instance*> all_records() {
  std::vector<LX_Col_Instance*> out;
  for (LX_Col_Instance* r = unpicked_list.head; r; r = r->next) out.push_back(r);
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next)
    for (LX_Col_Instance* r = l->head; r; r = r->next) out.push_back(r);
  return out;
}

}  // namespace collision_test
