// Collision objects: the triangles of each master object that has
// instances with records, made through the polygon delivery of its
// primitives (each placed by its own matrix), welded, fanned into
// triangles. A digest of the primitives tells an update whether they still
// give the triangles held: a client may add, remove, replace or edit them
// after the records were made.
#include "toolkit/collision/col_object.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"

LX_Col_Object* object_list = nullptr;

namespace {

// Collision objects by master object (null: no triangles).
std::unordered_map<Comm_Type*, LX_Col_Object*> objects_of_node;

// A 64-bit digest of a run of bytes, read 32 bytes at a time into four
// independent lanes. Each step is one-to-one in its lane, so a change of
// one word always changes the digest.
class Digest {
 public:
  void add(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; bytes >= 32; p += 32, bytes -= 32)
      for (int k = 0; k < 4; ++k) lane_[k] = mix(lane_[k], word(p + 8 * k));
    for (; bytes >= 8; p += 8, bytes -= 8) lane_[0] = mix(lane_[0], word(p));
    if (bytes) {
      std::uint64_t w = 0;
      std::memcpy(&w, p, bytes);
      lane_[1] = mix(lane_[1], w ^ (std::uint64_t{bytes} << 56));
    }
  }
  template <class T>
  void add_value(const T& value) {
    add(&value, sizeof value);
  }
  std::uint64_t value() const {
    std::uint64_t h = 0;
    for (std::uint64_t l : lane_) h = mix(h, l);
    return h;
  }

 private:
  static std::uint64_t word(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }
  std::uint64_t lane_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                            0x082EFA98EC4E6C89ull};
};

// One primitive as a triangle mesh in the object's coordinates, or null.
LX_IndexedPolygons_Struct* Col_Create_Triangulated_Mesh(LX_Prim_Node* prim) {
  if (prim->kind == LX_PRIM_SURFACE) return nullptr;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.triangulate_all = 1;
  options.triangulate_concave = 0;
  options.split_above_four = 0;
  // The primitive's own matrix places it in its object.
  options.coordinate_space = prim->matrix ? 1 : 0;
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = 0;
  record.matrix = prim->matrix;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  if (prim->kind == LX_PRIM_INDEXEDPOLYGONS) {
    std::int16_t handed = 0;
    if (CheckIPforPossibleDirectExport(prim, &mesh, &record, &options, nullptr, 0, 1, 0, 0, 0, &handed)) {
      LX_CollectPolygonData_Cleanup();
      return nullptr;
    }
    if (handed) return mesh;
    mesh = nullptr;
  }
  Do_SendPolygonData(prim, LX_CollectPolygonData_Callback, &record, &options, nullptr, 0, 1, 1);
  const int failed = LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 0, 0);
  LX_CollectPolygonData_Cleanup();
  if (failed && mesh) {
    LX_Free_IndexedPolygons_Record(mesh);
    mesh = nullptr;
  }
  return mesh;
}

// Appends the triangles of one mesh (outer contours fanned; holes, which a
// triangulated mesh does not have, left out) to the object.
void add_triangles(LX_Col_Object* o, const LX_IndexedPolygons_Struct* mesh) {
  const std::int32_t base = static_cast<std::int32_t>(o->vertices.size() / 3);
  const std::int32_t count = mesh->vertices.count;
  for (std::int32_t v = 0; v < count; ++v)
    for (int a = 0; a < 3; ++a) o->vertices.push_back(mesh->vertices.values[v][a]);
  const std::int32_t* e = mesh->vertices.indices;
  for (std::int32_t p = 0; p < mesh->polygons; e += mesh->vertices_per_polygon[p], ++p) {
    std::int32_t n = 0;
    while (n < mesh->vertices_per_polygon[p] && e[n] != LX_IP_HOLE) ++n;
    bool valid = true;
    for (std::int32_t k = 0; k < n; ++k) valid = valid && e[k] >= 1 && e[k] <= count;
    if (!valid) continue;
    for (std::int32_t k = 1; k + 1 < n; ++k) {
      o->triangles.push_back(base + e[0] - 1);
      o->triangles.push_back(base + e[k] - 1);
      o->triangles.push_back(base + e[k + 1] - 1);
    }
  }
}

// What the object's triangles are made from: every primitive but surface
// changes, with its kind and its own matrix; a mesh by its contents (it
// may be edited in place, or freed and another made where it was), any
// other primitive by its record and its box.
std::uint64_t primitives_digest(Comm_Type* master) {
  Digest d;
  for (const LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) continue;
    d.add_value(p->kind);
    d.add_value(p->matrix != nullptr);
    if (p->matrix) d.add(p->matrix, sizeof *p->matrix);
    const auto* mesh = p->kind == LX_PRIM_INDEXEDPOLYGONS ? static_cast<const LX_IndexedPolygons_Struct*>(p->data) : nullptr;
    if (mesh) {
      const std::size_t polygons = mesh->polygons > 0 ? static_cast<std::size_t>(mesh->polygons) : 0;
      const std::size_t entries = mesh->indices > 0 ? static_cast<std::size_t>(mesh->indices) : 0;
      const std::size_t vertices = mesh->vertices.count > 0 ? static_cast<std::size_t>(mesh->vertices.count) : 0;
      d.add_value(polygons);
      d.add_value(entries);
      d.add_value(vertices);
      if (mesh->vertices_per_polygon) d.add(mesh->vertices_per_polygon, polygons * sizeof *mesh->vertices_per_polygon);
      if (mesh->vertices.indices) d.add(mesh->vertices.indices, entries * sizeof *mesh->vertices.indices);
      if (mesh->vertices.values) d.add(mesh->vertices.values, vertices * sizeof *mesh->vertices.values);
    } else {
      d.add_value(p->data);
      d.add_value(p->bbox != nullptr);
      if (p->bbox) d.add(p->bbox, 8 * sizeof *p->bbox);
    }
  }
  return d.value();
}

// The object's triangles, from its master object's primitives as they are,
// whose digest is given.
void fill_triangles(LX_Col_Object* o, std::uint64_t digest) {
  Comm_Type* master = o->object;
  o->vertices.clear();
  o->triangles.clear();
  for (LX_Prim_Node* prim = LX_Object_Of(master)->primitives; prim; prim = prim->next) {
    LX_IndexedPolygons_Struct* mesh = Col_Create_Triangulated_Mesh(prim);
    if (!mesh) continue;
    if (LX_Combine_Coordinates_FrontEnd(&mesh, Lt_VERTEX, 0.0f) < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "COL_MERGE_VERTEX_FAILURE", "Col_Get_Instance_Object", master->name);
    } else if (mesh) {
      add_triangles(o, mesh);
    }
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
  }
  o->vertex_count = static_cast<std::int32_t>(o->vertices.size() / 3);
  o->triangle_count = static_cast<std::int32_t>(o->triangles.size() / 3);
  o->digest = digest;
}

}  // namespace

LX_Col_Object* Col_Get_Instance_Object(Comm_Type* master) {
  if (auto it = objects_of_node.find(master); it != objects_of_node.end()) return it->second;
  LX_Col_Object* o = nullptr;
  if (LX_Object_Of(master)->primitives) {
    o = new LX_Col_Object{master, 0, 0, {}, {}, 0, nullptr, 0};
    fill_triangles(o, primitives_digest(master));
    if (o->triangle_count == 0) {
      delete o;
      o = nullptr;
    } else {
      o->next = object_list;
      object_list = o;
    }
  }
  objects_of_node[master] = o;
  return o;
}

LX_Col_Object* Col_Find_Instance_Object(Comm_Type* master) {
  const auto it = objects_of_node.find(master);
  return it == objects_of_node.end() ? nullptr : it->second;
}

bool Col_Object_Without_Triangles(Comm_Type* master) {
  const auto it = objects_of_node.find(master);
  return it != objects_of_node.end() && !it->second;
}

bool Col_Rebuild_If_Changed(LX_Col_Object* o) {
  const auto digest = primitives_digest(o->object);
  if (digest == o->digest) return false;
  fill_triangles(o, digest);
  return true;
}

void Col_Delete_Object(LX_Col_Object* o) {
  if (--o->use_count > 0) return;
  for (LX_Col_Object** link = &object_list; *link; link = &(*link)->next)
    if (*link == o) {
      *link = o->next;
      break;
    }
  objects_of_node.erase(o->object);
  delete o;
}


void Col_Forget_Objects_Without_Triangles() {
  std::erase_if(objects_of_node, [](const auto& entry) { return entry.second == nullptr; });
}

void Col_Forget_All_Objects() { objects_of_node.clear(); }
