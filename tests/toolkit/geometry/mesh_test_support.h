// Test helpers for meshes: an initialised toolkit per test with a handler
// that keeps every report (fatal ones leave by exception), meshes built
// through the client record and the primitive constructor, the cube and
// cylinder fixtures, and readers of a mesh's arrays as plain vectors.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_validate.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace mesh_test {

using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::reports;

// Keys of the reports above information level, in order, each followed by a blank.
inline std::string problems() { return vx_reports::key_list(vx_reports::Join::blank_after_each, LX_INFO); }

class MeshTest : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Lx_Set_User_Interrupt_Handler(nullptr);
  }
  void TearDown() override {
    Lx_Set_User_Interrupt_Handler(nullptr);
    Toolkit_Test::TearDown();
  }
};

// One attribute of a mesh description: values and (optional) own indices.
struct Attr {
  std::vector<LdVector> values;
  std::vector<std::int32_t> indices;  // empty: shares the vertex indices
};

// A mesh as a client describes it.
struct Spec {
  std::vector<LdVector> vertices;
  std::vector<std::int32_t> vpp;
  std::vector<std::int32_t> indices;
  Attr normals, colors, textures, utangents, vtangents, opacities;
  std::vector<const char*> surfaces;  // empty: no surface names
  std::int32_t offset = 0;
  std::int16_t clockwise = 0;
};

// Builds the mesh as a primitive of a new object `object` through
// Lx_Alloc_IndexedPolygons and the primitive constructor. The client's index
// arrays (corrected in place) are copied back into spec. Null on failure.
inline LX_IndexedPolygons_Struct* build(Spec& spec, const char* object = "mesh") {
  LdIndexedPolygons r{};
  Attr* attrs[] = {&spec.normals, &spec.colors, &spec.textures, &spec.utangents, &spec.vtangents, &spec.opacities};
  LdInt shared = 0;
  const LdInt bits[] = {LX_IP_SHARE_NORMALS,   LX_IP_SHARE_COLORS,    LX_IP_SHARE_TEXTURES,
                        LX_IP_SHARE_UTANGENTS, LX_IP_SHARE_VTANGENTS, LX_IP_SHARE_OPACITIES};
  for (int i = 0; i < 6; ++i)
    if (!attrs[i]->values.empty() && attrs[i]->indices.empty()) shared |= bits[i];
  auto n = [](const Attr& a) { return static_cast<LdInt>(a.values.size()); };
  if (Lx_Alloc_IndexedPolygons(&r, static_cast<LdInt>(spec.vpp.size()), static_cast<LdInt>(spec.indices.size()),
                               static_cast<LdInt>(spec.vertices.size()), n(spec.normals), n(spec.colors),
                               n(spec.textures), n(spec.utangents), n(spec.vtangents), n(spec.opacities), shared,
                               spec.surfaces.empty() ? 0 : 1, Lt_CMDEND) != 0)
    return nullptr;
  std::copy(spec.vertices.begin(), spec.vertices.end(), r.vertices);
  std::copy(spec.vpp.begin(), spec.vpp.end(), r.vertices_per_polygon);
  std::copy(spec.indices.begin(), spec.indices.end(), r.vertex_indices);
  LdVector* values[] = {r.normals, r.colors, r.textures, r.utangents, r.vtangents, r.opacities};
  LdInt* index[] = {r.normal_indices, r.color_indices, r.texture_indices,
                    r.utangent_indices, r.vtangent_indices, r.opacity_indices};
  for (int i = 0; i < 6; ++i) {
    std::copy(attrs[i]->values.begin(), attrs[i]->values.end(), values[i]);
    std::copy(attrs[i]->indices.begin(), attrs[i]->indices.end(), index[i]);
  }
  for (std::size_t p = 0; p < spec.surfaces.size(); ++p) {
    if (!spec.surfaces[p]) continue;
    const std::size_t len = std::char_traits<char>::length(spec.surfaces[p]) + 1;
    r.surface_names[p] = static_cast<char*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(len)));
    std::copy(spec.surfaces[p], spec.surfaces[p] + len, r.surface_names[p]);
  }

  // What the primitive API hands the constructor.
  auto input = [&](LdVector* v, LdInt count, LdInt* idx) {
    return LX_IP_Attribute_Input{static_cast<std::int16_t>(count > 0), count, idx, v, LX_CODE_RGB};
  };
  LX_IP_Attribute_Input vin = input(r.vertices, r.num_vertices, r.vertex_indices);
  LX_IP_Attribute_Input nin = input(r.normals, r.num_normals, r.normal_indices);
  LX_IP_Attribute_Input cin = input(r.colors, r.num_colors, r.color_indices);
  LX_IP_Attribute_Input tin = input(r.textures, r.num_textures, r.texture_indices);
  LX_IP_Attribute_Input uin = input(r.utangents, r.num_utangents, r.utangent_indices);
  LX_IP_Attribute_Input win = input(r.vtangents, r.num_vtangents, r.vtangent_indices);
  LX_IP_Attribute_Input oin = input(r.opacities, r.num_opacities, r.opacity_indices);
  Comm_Type* node = lookup_name(&curr_scene->objects, object);
  if (!node) node = add_object(object);
  curr_scene->curr_object = node;
  const int status = LX_Internal_Alloc_IndexedPolygons(r.num_polygons, r.num_indices, r.vertices_per_polygon, &vin,
                                                       &nin, &cin, &tin, &uin, &win, &oin, r.surface_names,
                                                       spec.offset, spec.clockwise, 0, nullptr, nullptr);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  std::copy(r.vertex_indices, r.vertex_indices + spec.indices.size(), spec.indices.begin());
  for (int i = 0; i < 6; ++i)
    std::copy(index[i], index[i] + attrs[i]->indices.size(), attrs[i]->indices.begin());
  Lx_Free_IndexedPolygons(&r, Lt_CMDEND);
  if (status != 0 || !prim) return nullptr;
  return static_cast<LX_IndexedPolygons_Struct*>(prim->data);
}

// The mesh primitive number n of an object (null when absent).
inline LX_Prim_Node* primitive(const char* object, int n = 0) {
  Comm_Type* node = lookup_name(&curr_scene->objects, object);
  if (!node) return nullptr;
  LX_Prim_Node* p = LX_Object_Of(node)->primitives;
  for (int i = 0; p && i < n; ++i) p = p->next;
  return p;
}
inline LX_IndexedPolygons_Struct* mesh_of(const char* object, int n = 0) {
  LX_Prim_Node* p = primitive(object, n);
  return p ? static_cast<LX_IndexedPolygons_Struct*>(p->data) : nullptr;
}

inline std::vector<std::int32_t> ints(const std::int32_t* a, std::int64_t n) {
  return a ? std::vector<std::int32_t>(a, a + n) : std::vector<std::int32_t>{};
}
inline std::vector<std::int32_t> vertex_indices(const LX_IndexedPolygons_Struct* m) {
  return ints(m->vertices.indices, m->indices);
}
inline std::vector<std::int32_t> effective(const LX_IndexedPolygons_Struct* m, int slot) {
  return ints(LX_IP_Effective_Indices(m, slot), m->indices);
}
inline std::vector<std::int32_t> sizes(const LX_IndexedPolygons_Struct* m) {
  return std::vector<std::int32_t>(m->vertices_per_polygon, m->vertices_per_polygon + m->polygons);
}
// The value a corner uses (slot, entry).
inline LdVector corner_value(const LX_IndexedPolygons_Struct* m, int slot, std::int64_t entry) {
  const std::int32_t i = LX_IP_Effective_Indices(m, slot)[entry];
  return LX_IP_Slot_Of(m, slot)->values[i - 1];
}
// The vertex positions of polygon p, in order ("x y z|x y z|..."), markers as "-".
inline std::string polygon_points(const LX_IndexedPolygons_Struct* m, std::int32_t p) {
  std::int64_t first = 0;
  for (std::int32_t q = 0; q < p; ++q) first += m->vertices_per_polygon[q];
  std::string out;
  for (std::int64_t i = first; i < first + m->vertices_per_polygon[p]; ++i) {
    if (!out.empty()) out += "|";
    const std::int32_t v = m->vertices.indices[i];
    if (v == LX_IP_HOLE) {
      out += "-";
      continue;
    }
    const LdVector& x = m->vertices.values[v - 1];
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g %g %g", x.x, x.y, x.z);
    out += buf;
  }
  return out;
}

#define EXPECT_VALID_MESH(m) EXPECT_EQ(LX_Check_IndexedPolygons(m), "")

// A unit cube, faces counter-clockwise seen from outside.
inline Spec cube() {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  s.vpp = {4, 4, 4, 4, 4, 4};
  s.indices = {1, 4, 3, 2,  5, 6, 7, 8,  1, 2, 6, 5,  2, 3, 7, 6,  3, 4, 8, 7,  4, 1, 5, 8};
  return s;
}

// A closed cylinder of n sides: n side quads, then the bottom and top caps.
// Each side corner names the radial normal of its vertex; the caps use two
// normals of their own.
inline Spec cylinder(int n) {
  Spec s;
  for (int ring = 0; ring < 2; ++ring)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      s.vertices.push_back({static_cast<float>(std::cos(a)), static_cast<float>(ring), static_cast<float>(std::sin(a))});
    }
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    s.normals.values.push_back({static_cast<float>(std::cos(a)), 0, static_cast<float>(std::sin(a))});
  }
  s.normals.values.push_back({0, -1, 0});
  s.normals.values.push_back({0, 1, 0});
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    s.vpp.push_back(4);
    for (int v : {i, n + i, n + j, j}) s.indices.push_back(v + 1);
    for (int k : {i, i, j, j}) s.normals.indices.push_back(k + 1);
  }
  s.vpp.push_back(n);
  for (int i = 0; i < n; ++i) {
    s.indices.push_back(i + 1);
    s.normals.indices.push_back(n + 1);
  }
  s.vpp.push_back(n);
  for (int i = n - 1; i >= 0; --i) {
    s.indices.push_back(n + i + 1);
    s.normals.indices.push_back(n + 2);
  }
  return s;
}

// A grid of w x h quads in the plane z = 0 (vertices (w + 1) x (h + 1)).
inline Spec grid(int w, int h) {
  Spec s;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) s.vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = y * (w + 1) + x + 1;
      s.vpp.push_back(4);
      for (int v : {a, a + 1, a + w + 2, a + w + 1}) s.indices.push_back(v);
    }
  return s;
}

// A surface of that name (made when absent).
inline Surface_Type* surface(const char* name) {
  if (Surface_Type* s = lookup_surface(name)) return s;
  Lx_Surface(name, Lt_CMDEND);
  return lookup_surface(name);
}

}  // namespace mesh_test
