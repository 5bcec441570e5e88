// The Lt_INDEXEDPOLYGONS kind of Lx_Primitive: a mesh given item by item or
// as one client record (Lt_DATA), checked polygon by polygon and handed to
// the mesh builder of the geometry library.
#include <cstdint>
#include <limits>

#include "toolkit/runtime/api/lx_geometry.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/primitive_api.h"

namespace {

// Collects the description of a polygon mesh and hands it to the geometry library in one call.
// LX_Mesh_Primitive reads the list and passes each item to parse_item, which fills a Mesh_Items; a
// client record, if given, then overwrites most of it through take_record. The checks run on the
// merged result, so both ways of describing a mesh obey the same rules. The arrays are held by
// pointer only and must stay valid until the builder returns.
struct Mesh_Items {
  std::int32_t polygons = 0;
  const std::int32_t* vertices_per_polygon = nullptr;
  LX_IP_Attribute_Input attributes[LX_IP_SLOTS] = {};  // slot order: vertex, normal, colour, ...
  std::int32_t index_offset = 0;
  std::int16_t clockwise = 0;
  std::int16_t box_given = 0;
  LdVector box_min{}, box_max{};
  char** surface_names = nullptr;
  const LdIndexedPolygons* record = nullptr;
};

// The slot an attribute item fills.
int slot_of(LdToken item) {
  // Lt_VERTEX has no line here because parse_item deals with it first, under stricter rules.
  if (item == Lt_NORMAL) return LX_IP_NORMALS;
  if (item == Lt_COLOR) return LX_IP_COLORS;
  if (item == Lt_TEXTURE) return LX_IP_TEXTURES;
  if (item == Lt_UTANGENT) return LX_IP_UTANGENTS;
  if (item == Lt_VTANGENT) return LX_IP_VTANGENTS;
  if (item == Lt_OPACITY) return LX_IP_OPACITIES;
  // Tells parse_item that the keyword is no attribute, so it goes on to its other tests.
  return -1;
}

// count, [colour model,] values, index array or 0. A count of 0 leaves the
// attribute absent and passes over its words unread.
int parse_attribute(const char* caller, LdToken item, int slot, LX_Arg_List& list, Mesh_Items& m) {
  LX_IP_Attribute_Input& a = m.attributes[slot];
  // Cleared first so that a repeated item replaces the earlier one: normals given with count 8 and
  // then with count 0 end up absent.
  a = {};
  std::int32_t count = 0;
  if (LX_Parse_Pos_Long(caller, list.next(), &count, item)) return 1;
  // The values and index words must still be taken off the list, and colours have a third word for
  // the model. Otherwise the leftovers would be read as items.
  if (count == 0) {
    list.next();
    list.next();
    if (slot == LX_IP_COLORS) list.next();
    return 0;
  }
  std::int16_t model = LX_CODE_RGB;
  if (slot == LX_IP_COLORS && LX_Parse_Color_Type(caller, list.next(), item, &model)) return 1;
  const void* values = nullptr;
  if (LX_Parse_Raw_Address(caller, list, list.next(), &values, item)) return 1;
  const void* indices = list.next();
  // A null index word is allowed and means that there is no index array, so only other words are
  // checked as addresses.
  if (indices && LX_Parse_Raw_Address(caller, list, indices, &indices, item)) return 1;
  a = {1, count, static_cast<std::int32_t*>(const_cast<void*>(indices)), values, model};
  return 0;
}

// Returns 0 when the item was taken, 1 when a value was bad, and -1 for an unknown keyword, in
// which case nothing was read from the list.
int parse_item(const char* caller, LdToken item, LX_Arg_List& list, Mesh_Items& m) {
  if (item == Lt_NUMPOLYGONS) return LX_Parse_Pos_NZ_Long(caller, list.next(), &m.polygons, item);
  if (item == Lt_VERTICESPERPOLY) {
    const void* p = nullptr;
    if (LX_Parse_Raw_Address(caller, list, list.next(), &p, item)) return 1;
    m.vertices_per_polygon = static_cast<const std::int32_t*>(p);
    return 0;
  }
  // Unlike the other attributes, vertices need a count above 0 and go through the address check
  // for the index array as well, with no way to leave it out.
  if (item == Lt_VERTEX) {
    std::int32_t count = 0;
    const void* values = nullptr;
    const void* indices = nullptr;
    if (LX_Parse_Pos_NZ_Long(caller, list.next(), &count, item) ||
        LX_Parse_Raw_Address(caller, list, list.next(), &values, item) ||
        LX_Parse_Raw_Address(caller, list, list.next(), &indices, item))
      return 1;
    m.attributes[LX_IP_VERTICES] = {1, count, static_cast<std::int32_t*>(const_cast<void*>(indices)), values,
                                    LX_CODE_RGB};
    return 0;
  }
  if (const int slot = slot_of(item); slot >= 0) return parse_attribute(caller, item, slot, list, m);
  if (item == Lt_INDICEOFFSET) return LX_Parse_Long(caller, list.next(), &m.index_offset, item);
  if (item == Lt_CLOCKWISE) return LX_Parse_Enabled_OnOff(caller, &m.clockwise, item, list);
  if (item == Lt_BOUNDINGBOX) {
    if (LX_Parse_Vector(caller, list.next(), &m.box_min, item) ||
        LX_Parse_Vector(caller, list.next(), &m.box_max, item))
      return 1;
    // Set only after both corners have been read, so the builder is never told of half a box.
    m.box_given = 1;
    return 0;
  }
  if (item == Lt_SURFACELINK) {
    const void* p = list.next();
    // Null is accepted and leaves the mesh without surface names, also when an earlier item had
    // given some.
    if (p && LX_Parse_Raw_Address(caller, list, p, &p, item)) return 1;
    m.surface_names = static_cast<char**>(const_cast<void*>(p));
    return 0;
  }
  if (item == Lt_DATA) {
    const void* p = nullptr;
    if (LX_Parse_Raw_Address(caller, list, list.next(), &p, item)) return 1;
    // Only remembered here. It is read after the list ends, so it overrides items given before it
    // and after it alike.
    m.record = static_cast<const LdIndexedPolygons*>(p);
    return 0;
  }
  return -1;
}

// The record replaces every count, array and attribute of the list.
int take_record(const char* caller, Mesh_Items& m) {
  const LdIndexedPolygons& r = *m.record;
  struct Source {
    LdInt count;
    LdVector* values;
    LdInt* indices;
    const char* name;
  };
  // The rows must follow the slot order, because the loop below uses the same index for sources
  // and attributes.
  const Source sources[LX_IP_SLOTS] = {
      {r.num_vertices, r.vertices, r.vertex_indices, "vertices"},
      {r.num_normals, r.normals, r.normal_indices, "normals"},
      {r.num_colors, r.colors, r.color_indices, "colours"},
      {r.num_textures, r.textures, r.texture_indices, "texture coordinates"},
      {r.num_utangents, r.utangents, r.utangent_indices, "U tangents"},
      {r.num_vtangents, r.vtangents, r.vtangent_indices, "V tangents"},
      {r.num_opacities, r.opacities, r.opacity_indices, "opacities"},
  };
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    if (sources[s].count < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_BADCOUNT", caller, sources[s].count, sources[s].name);
      return 1;
    }
    // A count of 0 marks the attribute absent, whatever its pointers hold. Colours from a record
    // are taken as RGB, since the source rows carry no model.
    m.attributes[s] = {static_cast<std::int16_t>(sources[s].count > 0), sources[s].count, sources[s].indices,
                       sources[s].values, LX_CODE_RGB};
  }
  // The index offset, the orientation and the bounding box are not touched here, so those given as
  // items still apply beside a record.
  m.polygons = r.num_polygons;
  m.vertices_per_polygon = r.vertices_per_polygon;
  m.surface_names = r.surface_names;
  return 0;
}

}  // namespace

int LX_Mesh_Primitive(const char* caller, LX_Arg_List& list) {
  Mesh_Items m;
  for (;;) {
    LdToken item = nullptr;
    const int step = LX_Next_Option(caller, list, &item);
    if (step == LX_LIST_FAILED) return 1;
    if (step == LX_LIST_END) break;
    const int parsed = parse_item(caller, item, list, m);
    // A negative result means that the values of the item are still unread; the skip passes over
    // them to the next item.
    if (parsed < 0) {
      if (LX_ShowError_And_SkiptoNext(caller, item, list)) return 1;
      continue;
    }
    if (parsed) return 1;
    const int after = LX_After_Values(caller, list, item);
    if (after == LX_LIST_FAILED) return 1;
    if (after == LX_LIST_END) break;
  }
  if (m.record && take_record(caller, m)) return 1;

  LX_IP_Attribute_Input* a = m.attributes;
  // Needed even though Lt_NUMPOLYGONS refuses 0, because the item may be missing or the number may
  // come from a record.
  if (m.polygons <= 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NUMPOLY", caller, m.polygons);
    return 1;
  }
  if (!a[LX_IP_VERTICES].present || !a[LX_IP_VERTICES].values || !a[LX_IP_VERTICES].indices) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NOVERTICES", caller);
    return 1;
  }
  if (!m.vertices_per_polygon) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NUMVERT", caller);
    return 1;
  }
  // One tangent direction without the other is reported, but both are then dropped and the mesh is
  // still built.
  if (a[LX_IP_UTANGENTS].present != a[LX_IP_VTANGENTS].present) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_UVTANG", caller, a[LX_IP_UTANGENTS].present ? "U" : "V");
    a[LX_IP_UTANGENTS] = {};
    a[LX_IP_VTANGENTS] = {};
  }
  // Every count is checked before the builder reads a single index, so a
  // bad polygon never leaves half a mesh behind.
  std::int64_t corners = 0;
  // Adds up the corners of all polygons while checking them: counts of 4, 3 and 3 give 10, the
  // number of entries the vertex index array must have. Reports number the polygons from 1.
  for (std::int32_t p = 0; p < m.polygons; ++p) {
    const std::int32_t v = m.vertices_per_polygon[p];
    if (v <= 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_BADVERT", caller, p + 1, v);
      return 1;
    }
    if (v > LX_IP_MAX_POLYGON_ENTRIES) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_VPP_RANGE", caller, p + 1, v, LX_IP_MAX_POLYGON_ENTRIES);
      return 1;
    }
    // Polygons with 1 or 2 vertices only cause a warning and stay in the mesh.
    if (v < 3) Lx_Report_Error(LX_WARNING, "ERR_INDX_2FEWVERT", caller, p + 1, v);
    corners += v;
  }
  constexpr std::int64_t kMaxCorners = std::numeric_limits<std::int32_t>::max();
  // The sum is kept in 64 bits so that it can be compared before it is narrowed to 32 bits for the
  // builder.
  if (corners > kMaxCorners) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_2MANYINDICES", caller, static_cast<long long>(corners),
                    std::numeric_limits<std::int32_t>::max());
    return 1;
  }
  // Any nonzero answer of the builder becomes 1, the failure value of this function.
  return Lv_Scene_Geometry_Seam.alloc_indexed_polygons(m.polygons, static_cast<std::int32_t>(corners), m.vertices_per_polygon,
                                           &a[LX_IP_VERTICES], &a[LX_IP_NORMALS], &a[LX_IP_COLORS],
                                           &a[LX_IP_TEXTURES], &a[LX_IP_UTANGENTS], &a[LX_IP_VTANGENTS],
                                           &a[LX_IP_OPACITIES], m.surface_names, m.index_offset, m.clockwise,
                                           m.box_given, &m.box_min, &m.box_max)
             ? 1
             : 0;
}
