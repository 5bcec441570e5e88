// The walk of a Detailer export: one object slot per visible instance with
// geometry (at most 239), its polygons collected in world space and
// triangulated, its material chosen, its triangles appended to the one
// shared mesh and its texture maps entered in the map table.
#include <cstring>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/detailer/detailer_export.h"

namespace {

constexpr char kCallback[] = "Detailer_Database_Callback()";
constexpr char kPrimToPoly[] = "Detailer_PrimToPoly()";

// Both the layer and its texture must be switched on, and the texture must be an image; a layer
// without a texture fails. The choice of material and the search for maps share this test, so a
// surface picked for its image map has at least one layer that LX_Detailer_Find_Maps will look at.
bool image_layer(const LdSurfTxtr* l) {
  const LdTexture* t = l->texture;
  return l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE;
}

// The instance's polygons in world space, triangulated: the mesh, or null
// when the object gives none or the collection failed.
LX_IndexedPolygons_Struct* collect(Comm_Type* node, LdMatrix* world) {
  LX_CollectPolygonData_Struct collection;
  LX_CollectPolygonData_VertexOptions vertex_options;
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS;
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  // append_mesh keeps polygons of three corners and passes over others, so triangles are asked for
  // here; without this a quad would be lost from the file.
  vertex_options.triangulate_all = 1;
  vertex_options.triangulate_concave = 0;
  vertex_options.split_above_four = 0;
  vertex_options.coordinate_space = 1;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  LdMatrix primitive_matrix;
  bool sent = false;
  const char* name = node->name ? node->name : "";
  for (LX_Prim_Node* p = LX_Object_Of(LX_Master_Of(node))->primitives; p; p = p->next) {
    if (p->matrix) {
      // A primitive with a matrix of its own is placed by that matrix combined with the
      // instance's. The result lives in a local, so collection.matrix is borrowed here and in the
      // other branch, and is set back to null before each cleanup.
      matrix_mult_2(p->matrix, world, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = world;
    }
    // The direct route is tried when the object consists of one indexed-polygon primitive, before
    // anything has been accumulated. If the primitive is neither handed over nor failed, control
    // falls through and it is accumulated like the others.
    if (!sent && p == LX_Object_Of(LX_Master_Of(node))->primitives && !p->next &&
        p->kind == LX_PRIM_INDEXEDPOLYGONS) {
      std::int16_t handed_over = 0;
      const int failed =
          CheckIPforPossibleDirectExport(p, &mesh, &collection, &vertex_options, node, 0, 0, 1, 0, 1, &handed_over);
      if (failed || handed_over) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        // After a failure a partly built mesh is freed and null returned, so the caller sees
        // either a usable mesh or none. A mesh that was handed over is returned as it is and
        // belongs to the caller.
        if (failed && mesh) {
          LX_Free_IndexedPolygons_Record(mesh);
          mesh = nullptr;
        }
        return mesh;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kPrimToPoly, name);
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, node, 0, 1, 0);
    sent = true;
  }
  collection.matrix = nullptr;
  // The primitives sent above become one mesh here, so the whole object ends up with a single set
  // of indices, whatever number of primitives it had.
  const int failed = LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 1, 1);
  LX_CollectPolygonData_Cleanup();
  if (failed && mesh) {
    LX_Free_IndexedPolygons_Record(mesh);
    mesh = nullptr;
  }
  return mesh;
}

// The object's material: the first polygon surface with an image map,
// else the instance's; one warning when its polygons use other surfaces.
void choose_material(const LX_IndexedPolygons_Struct* mesh, Detailer_Object_Slot& slot, const char* name) {
  // A mesh without surfaces of its own leaves the slot with the surface the callback gave it.
  if (!mesh->surfaces) return;
  // Kept apart because slot.surface may be replaced in the loop, while the comparison must stay
  // with the surface the instance began with.
  const Surface_Type* own = slot.surface;
  bool differs = false;
  LX_IP_Settled_Surfaces settled(mesh);
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    Surface_Type* s = settled.At(p);
    if (!s) continue;
    if (s != own) differs = true;
    if (LX_Detailer_Surface_Has_Image_Map(s)) {
      slot.surface = s;
      break;
    }
  }
  if (differs) Lx_Report_Error(LX_WARNING, "INFO_EXPORT_DETAILER_MULTIPLE", kPrimToPoly, name);
}

// Indices count from 1, and 0 stands for none. A shared attribute follows the vertex indices; one
// with neither sharing nor indices gives 0, which append_mesh turns into the file's first entry.
std::int32_t index_of(const LX_IP_Attribute& a, const std::int32_t* vertex_indices, std::int32_t at) {
  const std::int32_t* indices = a.shared ? vertex_indices : a.indices;
  return indices ? indices[at] : 0;
}

// Appends a triangulated mesh: indices move past what the shared arrays
// held; an object without normals or texture coordinates points at the
// file's first one.
void append_mesh(const LX_IndexedPolygons_Struct* mesh, int slot) {
  Detailer_Export_State& d = detailer;
  // The three bases must be read before the inserts below, or the new indices would be moved past
  // this mesh's own data as well.
  const auto base_v = static_cast<std::int32_t>(d.vertices.size());
  const auto base_n = static_cast<std::int32_t>(d.normals.size());
  const auto base_t = static_cast<std::int32_t>(d.textures.size());
  d.vertices.insert(d.vertices.end(), mesh->vertices.values, mesh->vertices.values + mesh->vertices.count);
  if (mesh->normals.count > 0)
    d.normals.insert(d.normals.end(), mesh->normals.values, mesh->normals.values + mesh->normals.count);
  if (mesh->textures.count > 0)
    d.textures.insert(d.textures.end(), mesh->textures.values, mesh->textures.values + mesh->textures.count);
  d.triangles.reserve(d.triangles.size() + static_cast<std::size_t>(mesh->polygons));
  const std::int32_t* vi = mesh->vertices.indices;
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t count = mesh->vertices_per_polygon[p];
    if (count == 3) {
      Detailer_Triangle t{};
      t.object = slot;
      for (int k = 0; k < 3; ++k) {
        // From 1-based in the mesh to 0-based in the file: with 8 vertices already held, index 3
        // becomes 3 - 1 + 8 = 10.
        t.vertex[k] = vi[at + k] - 1 + base_v;
        const std::int32_t n = mesh->normals.count > 0 ? index_of(mesh->normals, vi, at + k) : 0;
        const std::int32_t x = mesh->textures.count > 0 ? index_of(mesh->textures, vi, at + k) : 0;
        t.normal[k] = n > 0 ? n - 1 + base_n : 0;
        t.texture[k] = x > 0 ? x - 1 + base_t : 0;
      }
      d.triangles.push_back(t);
    }
    // Moves on by the polygon's own count even when it was not a triangle, so the corners of the
    // next polygon are still read from the right place.
    at += count;
  }
}

}  // namespace

// A null surface has no layers to walk and gives 0.
int LX_Detailer_Surface_Has_Image_Map(const Surface_Type* surface) {
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next)
    if (image_layer(l)) return 1;
  return 0;
}

// Fills slot.maps from the layers of slot.surface, so choose_material must have run first. One
// layer may serve several roles, as its modulate bits say; for each role the first image layer in
// list order wins.
void LX_Detailer_Find_Maps(int slot_number) {
  Detailer_Object_Slot& slot = detailer.slots[static_cast<std::size_t>(slot_number)];
  struct Role {
    std::uint16_t bit;
    std::int16_t kind;
  };
  static constexpr Role kRoles[] = {{LX_MOD_COLOUR, kMapColour},
                                    {LX_MOD_SPECULAR_COLOUR, kMapSpecular},
                                    {LX_MOD_LUMINOUS, kMapLuminous},
                                    {LX_MOD_BUMP, kMapBump},
                                    {LX_MOD_REFLECT, kMapReflection}};
  // Indexed by map kind, as slot.maps is, so the kinds must stay within 0 to 4.
  bool taken[5] = {false, false, false, false, false};
  for (const LdSurfTxtr* l = slot.surface ? slot.surface->layers : nullptr; l; l = l->next) {
    if (!image_layer(l)) continue;
    for (const Role& r : kRoles) {
      if (taken[r.kind] || !(l->modulate & r.bit)) continue;
      // The strength comes from a different field for each role. In the map table it tells two
      // entries apart for bump alone; for the other roles an entry that otherwise matches is
      // shared and keeps its first value.
      float value = 0;
      switch (r.kind) {
        case kMapColour: value = l->blend[0]; break;
        case kMapSpecular: value = l->blend[2]; break;
        case kMapLuminous: value = l->multiplier[LX_LS_LUMINOUS]; break;
        case kMapBump: value = LX_Bump_To_File(l->multiplier[LX_LS_BUMPU]); break;
        default: value = l->multiplier[LX_LS_REFLECT_OPACITY]; break;
      }
      // Marked before the result is known: when the map table is full or the image has no usable
      // name, the role gets -1 and no later layer is tried for it. The object table writes -1 as
      // 0xFFFF.
      taken[r.kind] = true;
      slot.maps[r.kind] = static_cast<std::int16_t>(LX_Detailer_Create_TxtrMapFilename(l, value, r.kind));
    }
  }
}

void Detailer_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                                LdMatrix*) {
  Detailer_Export_State& d = detailer;
  // With the slots used up, further nodes are passed over; the flag keeps the warning to one.
  if (d.object_counter >= kDetailerSlots) {
    if (!d.warned_objects) {
      d.warned_objects = true;
      Lx_Report_Error(LX_WARNING, "INFO_EXPORT_DETAILER_MAX_OBJ", kCallback, kDetailerSlots, kDetailerSlots);
    }
    return;
  }
  Comm_Type* node = stack[depth];
  Comm_Type* master = LX_Master_Of(node);
  if (!master || !LX_Object_Of(master)->primitives) return;
  const LX_Instance_Struct* instance = LX_Instance_Of(node);
  // An instance without attributes has no flags set and so counts as visible.
  const std::int16_t flags = instance && instance->attributes ? instance->attributes->flags : 0;
  // The hidden state carried by the walk applies only to instances flagged to inherit it; an
  // instance's own hidden flag is enough by itself.
  if ((flags & LX_ATTR_HIDDEN) || (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN))) return;

  // The number is also stored in each triangle as its object, so the counter moves on only at the
  // end, after the mesh has been appended.
  const int slot_number = d.object_counter;
  Detailer_Object_Slot& slot = d.slots[static_cast<std::size_t>(slot_number)];
  slot = {};
  slot.instance = node;
  // The starting material, kept when no polygon surface has an image map or the object gives no
  // mesh.
  slot.surface = curr_scene->curr_surface;
  // Freed however this ends, a shortage that unwinds included.
  if (const LX_Owned_Mesh owned(collect(node, matrix)); owned.mesh) {
    // The order matters: the material may change slot.surface, and LX_Detailer_Find_Maps reads the
    // layers of whatever surface is left there.
    choose_material(owned.mesh, slot, node->name ? node->name : "");
    append_mesh(owned.mesh, slot_number);
    LX_Detailer_Find_Maps(slot_number);
  }
  // Counted even when no mesh came back; such an object keeps its slot and material but has no
  // triangles or maps.
  ++d.object_counter;
}
