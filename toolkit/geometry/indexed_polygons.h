// The indexed-polygon mesh: allocation, construction (from the primitive
// API's arrays and from script steps), unsharing of index arrays, the
// per-polygon flags and freeing. The record itself, its index conventions
// and slots are the scene database's (toolkit/scene/mesh_record.h), below
// the libraries that build, draw and export meshes.
#pragma once
#include <cstdint>
#include <utility>

#include "toolkit/runtime/api/lx_geometry.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/mesh_record.h"

struct Surface_Type;
struct LX_Prim_Node;

// The state of the one mesh being built.
struct LX_IP_Build_State {
  std::int16_t constructing;
  std::int32_t index_offset;
  std::int32_t lists_taken;
  std::int32_t position;
  std::int32_t values_taken;
  std::int32_t values_in_all;
  std::int64_t entries_in_all;
  std::int64_t index_capacity;
  std::int16_t last_list_code;
  std::int16_t last_value_code;
  LX_IndexedPolygons_Struct* mesh;  // the primitive's mesh being built, or null
  LX_Prim_Node* prim;                // its primitive node
  std::int16_t vertex_lists_done;    // every polygon's vertex list was taken
};
extern LX_IP_Build_State Lv_IP_Build_State;

// --- allocation and freeing -------------------------------------------------

// A new mesh with the counts (values and index arrays uncleared), as a new
// primitive of the current object when as_primitive is set. Null after
// ERR_NZ_PVI; a shortage unwinds (std::bad_alloc), leaving nothing behind.
LX_IndexedPolygons_Struct* alloc_indexedpolygons(std::int32_t polygons, std::int32_t indices,
                                                 std::int32_t vertices, std::int32_t normals,
                                                 std::int32_t colors, std::int32_t textures,
                                                 std::int32_t utangents, std::int32_t vtangents,
                                                 std::int32_t opacities, std::int32_t index_offset,
                                                 std::int32_t shared_flags, std::int16_t with_surfaces,
                                                 std::int16_t as_primitive);
// Frees everything the record owns (releasing the surface references) and
// clears the record; the record itself belongs to its owner.
void delete_indexedpolygons(LX_IndexedPolygons_Struct* mesh);
// delete_indexedpolygons, then the record.
void LX_Free_IndexedPolygons_Record(LX_IndexedPolygons_Struct* mesh);
// A record freed (LX_Free_IndexedPolygons_Record) on every way out of its
// owner's scope, a shortage that unwinds included, unless released.
struct LX_Owned_Mesh {
  LX_IndexedPolygons_Struct* mesh = nullptr;
  LX_Owned_Mesh() = default;
  explicit LX_Owned_Mesh(LX_IndexedPolygons_Struct* m) : mesh(m) {}
  LX_Owned_Mesh(const LX_Owned_Mesh&) = delete;
  LX_Owned_Mesh& operator=(const LX_Owned_Mesh&) = delete;
  ~LX_Owned_Mesh() {
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
  }
  LX_IndexedPolygons_Struct* Release() { return std::exchange(mesh, nullptr); }
};
// A cleared record (fatal on a shortage).
LX_IndexedPolygons_Struct* LX_New_IndexedPolygons_Record(const char* caller);

// Gives the requested shared attributes their own copy of the vertex
// indices. 1 done, 0 when an allocation failed.
int LX_IP_Unshare_Arrays(LX_IndexedPolygons_Struct* mesh, std::int16_t normals, std::int16_t colors,
                         std::int16_t textures, std::int16_t utangents, std::int16_t vtangents,
                         std::int16_t opacities);
// Rebuilds the per-polygon flags (holes, concave outer contour).
void update_indexedpolygon_poly_flags(LX_IndexedPolygons_Struct* mesh);

// --- construction from the primitive API ------------------------------------

// Builds the current object's mesh primitive. The client's index arrays are
// corrected in place where a report says so. 0 done, 1 failed (nothing made).
int LX_Internal_Alloc_IndexedPolygons(std::int32_t polygons, std::int32_t indices,
                                      const std::int32_t* vertices_per_polygon, LX_IP_Attribute_Input* vertex,
                                      LX_IP_Attribute_Input* normal, LX_IP_Attribute_Input* color,
                                      LX_IP_Attribute_Input* texture, LX_IP_Attribute_Input* utangent,
                                      LX_IP_Attribute_Input* vtangent, LX_IP_Attribute_Input* opacity,
                                      char** surface_names, std::int32_t index_offset, std::int16_t clockwise,
                                      std::int16_t box_given, const LdVector* box_min, const LdVector* box_max);
// Arrays the caller offers the next mesh built from them to keep instead of
// copying: the vertex values (a block from the toolkit's allocator holding
// at least the vertices) and the vertex indices (likewise, for every entry).
// The next construction takes what it can use and clears the offer; the
// caller then asks what was taken and must neither free nor read it again.
void LX_IP_Offer_Arrays(LdVector* values, std::int32_t* indices);
// The same offer for another slot's values and index array (normals,
// texture coordinates, ...), made after LX_IP_Offer_Arrays: the mesh keeps
// them with its corrections made in place (normals of unit length, indices
// with the offset); an index array that repeats the vertex indices is freed
// as the mesh shares them.
void LX_IP_Offer_Slot_Arrays(int slot, LdVector* values, std::int32_t* indices);
struct LX_IP_Offer_Taken {
  bool values;
  bool indices;
  bool slot_values[LX_IP_SLOTS];   // LX_IP_Offer_Slot_Arrays's, by slot
  bool slot_indices[LX_IP_SLOTS];
};
LX_IP_Offer_Taken LX_IP_Offer_Result();
// Stores one polygon's entries of one attribute (first entry `first`, n
// entries) into slot from the client's arrays; returns whether the polygon
// has holes (for attributes, the `holes` argument).
std::int16_t LX_Add_IndexPolygons_Indices(LdToken attribute, LX_IP_Attribute* slot,
                                          std::int32_t* client_vertex_indices, std::int32_t* client_indices,
                                          std::int32_t first, std::int32_t n, std::int16_t clockwise,
                                          std::int16_t holes);

// --- construction from script steps (reports are fatal) --------------------

void add_indexedpolygons_point(std::int16_t code, float x, float y, float z, std::int16_t update_box);
void add_indexedpolygons_indice(std::int16_t n, std::int16_t code, std::int32_t* entries, std::int16_t clockwise,
                                Surface_Type* surface);
void check_indexedpolygons();
