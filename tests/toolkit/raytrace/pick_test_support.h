// Test helpers of picking: a started toolkit with its reports kept, box
// objects of quad meshes with their boxes, instances placed by a scale and
// a translation, and the pick list read back by leaf name.
#pragma once
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace pick_test {

using vx_reports::count;

class PickTest : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    curr_scene->quiet = 1;
  }
};

// An object of one mesh of the six faces of the box lo..hi, with boxes.
inline LX_IndexedPolygons_Struct* box_object(const char* name, std::array<float, 3> lo, std::array<float, 3> hi) {
  Comm_Type* object = add_object(name);
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(6, 24, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  for (int i = 0; i < 8; ++i) m->vertices.values[i] = {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int q = 0; q < 6; ++q) {
    m->vertices_per_polygon[q] = 4;
    for (int k = 0; k < 4; ++k) m->vertices.indices[4 * q + k] = quads[q][k] + 1;
  }
  update_indexedpolygon_poly_flags(m);
  if (prim) set_prim_bb(prim, lo[0], lo[1], lo[2], 1, hi[0], hi[1], hi[2], 1);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  set_object_bb(name, lo.data(), hi.data());
  return m;
}

inline Comm_Type* place(const char* name, const char* object, std::array<float, 3> at, float scale = 1.0f,
                        const char* parent = "world") {
  Comm_Type* instance = object ? add_instance(object, name) : create_null_instance(name);
  Lx_Attach(Lt_INSTANCE, name, Lt_INSTANCE, parent, Lt_CMDEND);
  make_identity(instance->matrix);
  scale_matrix(instance->matrix, scale, scale, scale, 0);
  trans_matrix(instance->matrix, at[0], at[1], at[2], 0);
  return instance;
}

inline LX_Pick_Info* pick_info() {
  LX_Pick_Info* info = nullptr;
  Lx_Inquire_Pick(Lt_PICKINFO, &info, Lt_CMDEND);
  return info;
}

// The element whose leaf has that name, or null.
inline LX_Pick_Element* element(const char* leaf) {
  for (LX_Pick_Element* e = pick_info()->pick_list; e; e = e->next)
    if (std::string(e->leaf_name) == leaf) return e;
  return nullptr;
}

// "leaf:picked/reason" of every element, in list order.
inline std::string pick_list_text() {
  std::string out;
  for (LX_Pick_Element* e = pick_info()->pick_list; e; e = e->next) {
    if (!out.empty()) out += " ";
    out += std::string(e->leaf_name) + ":" + std::to_string(e->picked);
    if (!e->picked) out += "/" + std::to_string(e->reason);
  }
  return out;
}

inline int pick_by_name(LdToken mode, const char* name) {
  return Lx_Pick(Lt_SELECTMODE, mode, Lt_CMDSEP, Lt_METHOD, Lt_BYINSTANCENAME, name, Lt_CMDEND);
}

inline int pick_by_ray(LdToken mode, LdVector origin, LdVector direction) {
  return Lx_Pick(Lt_SELECTMODE, mode, Lt_CMDSEP, Lt_METHOD, Lt_BYRAYINTERSECT, &origin, &direction, Lt_CMDEND);
}

}  // namespace pick_test
