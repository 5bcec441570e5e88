// Merging an object's polygon primitives into one mesh primitive, at the
// end of an object definition: it handles the polygon primitives that the
// primitive API makes today (one mesh corner per polygon vertex, no
// welding).
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// One attribute of the merged mesh: values, and per corner a 1-based index
// or -1 where the polygon has none.
struct Gathered {
  std::vector<LdVector> values;
  std::vector<std::int32_t> indices;

  void add(const LdVector* value) {
    if (!value) {
      indices.push_back(-1);
      return;
    }
    values.push_back(*value);
    indices.push_back(static_cast<std::int32_t>(values.size()));
  }
  LX_IP_Attribute_Input input() {
    if (values.empty()) return {};
    return {1, static_cast<std::int32_t>(values.size()), indices.data(), values.data(), LX_CODE_RGB};
  }
};

LdVector transformed(const LdVector& v, const LdMatrix* m, bool point) {
  if (!m) return v;
  const float w = point ? 1.0f : 0.0f;
  return {v.x * m->m[0][0] + v.y * m->m[1][0] + v.z * m->m[2][0] + w * m->m[3][0],
          v.x * m->m[0][1] + v.y * m->m[1][1] + v.z * m->m[2][1] + w * m->m[3][1],
          v.x * m->m[0][2] + v.y * m->m[1][2] + v.z * m->m[2][2] + w * m->m[3][2]};
}

}  // namespace

int LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon(Comm_Type* object) {
  LX_Object_Struct* rec = LX_Object_Of(object);
  if (!rec->primitives) return 0;
  Gathered slots[LX_IP_SLOTS];
  std::vector<std::int32_t> vertices_per_polygon;
  std::vector<char*> surface_names;
  bool any_surface = false;
  const char* surface = nullptr;
  std::vector<LdVector> v, n, c, t, tangents;

  for (LX_Prim_Node* prim = rec->primitives; prim;) {
    LX_Prim_Node* next = prim->next;
    if (prim->kind == LX_PRIM_SURFACE) {
      if (const auto* s = static_cast<const Surface_Type*>(prim->data)) surface = s->name;
      any_surface = true;
    }
    if (prim->kind != LX_PRIM_POLYGON) {
      prim = next;
      continue;
    }
    v.clear(), n.clear(), c.clear(), t.clear(), tangents.clear();
    const auto* poly = static_cast<const LX_Polygon_Struct*>(prim->data);
    for (const Data_Type* d = poly ? poly->list.head : nullptr; d; d = d->next) {
      const LdVector value{d->values[0], d->values[1], d->values[2]};
      switch (d->kind) {
        case LX_DATA_VERTEX: v.push_back(transformed(value, prim->matrix, true)); break;
        case LX_DATA_NORMAL: n.push_back(transformed(value, prim->matrix, false)); break;
        case LX_DATA_COLOR: c.push_back(value); break;
        case LX_DATA_TEXTURE: t.push_back(value); break;
        case LX_DATA_TANGENT: tangents.push_back(transformed(value, prim->matrix, false)); break;
        default: break;
      }
    }
    const std::size_t corners = v.size();
    // One tangent pair serves every corner; else one pair per corner.
    const std::size_t pairs = tangents.size() / 2;
    const bool per_corner_tangents = pairs >= corners, one_pair = pairs == 1;
    for (std::size_t i = 0; i < corners; ++i) {
      slots[LX_IP_VERTICES].add(&v[i]);
      slots[LX_IP_NORMALS].add(n.size() >= corners ? &n[i] : nullptr);
      slots[LX_IP_COLORS].add(c.size() >= corners ? &c[i] : nullptr);
      slots[LX_IP_TEXTURES].add(t.size() >= corners ? &t[i] : nullptr);
      const std::size_t pair = per_corner_tangents ? i : 0;
      const bool has_tangents = per_corner_tangents || one_pair;
      slots[LX_IP_UTANGENTS].add(has_tangents ? &tangents[2 * pair] : nullptr);
      slots[LX_IP_VTANGENTS].add(has_tangents ? &tangents[2 * pair + 1] : nullptr);
    }
    if (corners > 0) {
      vertices_per_polygon.push_back(static_cast<std::int32_t>(corners));
      surface_names.push_back(const_cast<char*>(surface));
    }
    delete_primitive_subdata(prim, 1, 1);
    LX_Unlink_Prim(object, prim);
    std::free(prim);
    prim = next;
  }
  if (vertices_per_polygon.empty()) return 0;

  LX_IP_Attribute_Input inputs[LX_IP_SLOTS];
  for (int s = 0; s < LX_IP_SLOTS; ++s) inputs[s] = slots[s].input();
  curr_scene->curr_object = object;
  return LX_Internal_Alloc_IndexedPolygons(
      static_cast<std::int32_t>(vertices_per_polygon.size()),
      static_cast<std::int32_t>(slots[LX_IP_VERTICES].indices.size()), vertices_per_polygon.data(),
      &inputs[LX_IP_VERTICES], &inputs[LX_IP_NORMALS], &inputs[LX_IP_COLORS], &inputs[LX_IP_TEXTURES],
      &inputs[LX_IP_UTANGENTS], &inputs[LX_IP_VTANGENTS], &inputs[LX_IP_OPACITIES],
      any_surface ? surface_names.data() : nullptr, 0, 0, 0, nullptr, nullptr);
}
