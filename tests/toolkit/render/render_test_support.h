// Test helpers of the renderer: an initialised toolkit per test with a
// handler that keeps every report (a fatal one leaves by exception), scene
// builders (polygon and mesh objects, attached instances) and a recorder of
// the polygons that direct delivery hands over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/geometry/indexed_polygons.h"
#include "tests/support/report_capture.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace render_test {

using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::reports;
using vx_reports::severity_of;

// Keys of the reports above information level, blank-separated.
inline std::string problems() { return vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO); }

class RenderTest : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Lx_Set_User_Interrupt_Handler(nullptr);
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    Lx_Set_User_Interrupt_Handler(nullptr);
    close_pipeline();
    Lv_Error_Handler = Lx_Print_Err_Handler;
    Toolkit_Test::TearDown();
  }
};

// An object holding one polygon primitive with the given vertices; colour
// and normal items are put before the first vertex when given.
inline LX_Prim_Node* polygon_object(const char* name, const std::vector<LdVector>& points,
                                    const LX_RGBA* colour = nullptr, const LdVector* normal = nullptr,
                                    std::int32_t declared = -1) {
  Comm_Type* object = lookup_name(&curr_scene->objects, name);
  if (!object) object = add_object(name);
  curr_scene->curr_object = object;
  alloc_polygon(1, 0, 0);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  if (colour) alloc_poly_colour(colour->r, colour->g, colour->b, colour->a);
  if (normal) alloc_normal(normal->x, normal->y, normal->z);
  for (const LdVector& p : points) alloc_vertex(p.x, p.y, p.z, 1);
  alloc_polygon(0, declared >= 0 ? declared : static_cast<std::int32_t>(points.size()), normal ? 1 : 0);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  return prim;
}

// A mesh primitive of a new object, filled by the caller.
inline LX_IndexedPolygons_Struct* mesh_object(const char* name, std::int32_t polygons, std::int32_t indices,
                                              std::int32_t vertices, std::int32_t normals = 0,
                                              std::int32_t colours = 0, std::int32_t textures = 0,
                                              bool surfaces = false) {
  Comm_Type* object = lookup_name(&curr_scene->objects, name);
  if (!object) object = add_object(name);
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* mesh = alloc_indexedpolygons(polygons, indices, vertices, normals, colours, textures, 0,
                                                          0, 0, 0, 0, surfaces ? 1 : 0, 1);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  return mesh;
}

inline LX_Prim_Node* first_primitive(const char* object) {
  Comm_Type* node = lookup_name(&curr_scene->objects, object);
  return node ? LX_Object_Of(node)->primitives : nullptr;
}

// An instance of object attached under parent ("world" by default).
inline Comm_Type* instance_of(const char* name, const char* object, const char* parent = "world") {
  Comm_Type* instance = add_instance(object, name);
  Lx_Attach(Lt_INSTANCE, name, Lt_INSTANCE, parent, Lt_CMDEND);
  return instance;
}

// What direct delivery hands a callback, copied.
struct Delivered {
  std::int16_t vertices, normals, colours, hole, more;
  std::int16_t has_textures, has_tangents;
  std::vector<LdHVector> points, normal_values, colour_values;
  std::vector<LdVector> textures;
};

inline std::vector<Delivered>& delivered() {
  static std::vector<Delivered> d;
  return d;
}

inline void record_polygon(LX_SendPolyData_Info* info) {
  const LX_Poly_Pipeline_Info* p = info->polygon;
  Delivered d{p->num_vertices, p->num_normals, p->num_colours, p->hole, p->more_contours, p->has_texture_coords,
              p->has_tangents, {}, {}, {}, {}};
  d.points.assign(p->vertices, p->vertices + p->num_vertices);
  if (p->normals) d.normal_values.assign(p->normals, p->normals + p->num_normals);
  if (p->colours) d.colour_values.assign(p->colours, p->colours + p->num_colours);
  if (p->has_texture_coords && p->textures) d.textures.assign(p->textures, p->textures + p->num_vertices);
  delivered().push_back(d);
}

}  // namespace render_test
