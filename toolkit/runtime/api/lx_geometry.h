// Indexed-polygon meshes in the toolkit API: the client's mesh record that
// Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_DATA, ...) reads, its allocation, the
// editing call on an object's mesh primitives, the polygon normal and the
// smoothing-group masks of a mesh.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Index conventions: indices are counted from 1 after the index offset is
// added; -999 in the vertex indices opens a hole contour; an attribute
// index below 1 (other than -999) means the corner has no such value.
// Value arrays and index arrays list the attributes in different orders.
struct LdIndexedPolygons {
  LdVector* vertices;
  LdVector* normals;
  LdVector* textures;
  LdVector* utangents;
  LdVector* vtangents;
  LdVector* colors;  // r, g, b
  LdVector* opacities;
  LdInt* vertex_indices;
  LdInt* normal_indices;  // null: shares the vertex indices
  LdInt* color_indices;
  LdInt* texture_indices;
  LdInt* opacity_indices;
  LdInt* utangent_indices;
  LdInt* vtangent_indices;
  LdInt* vertices_per_polygon;  // index entries per polygon, hole markers included
  LdInt shared_flags;           // LX_IP_SHARE_... bits
  LdInt num_polygons;
  LdInt num_indices;
  LdInt num_vertices;
  LdInt num_normals;
  LdInt num_colors;
  LdInt num_textures;
  LdInt num_utangents;
  LdInt num_vtangents;
  LdInt num_opacities;
  char** surface_names;  // one per polygon (Lx_Alloc_Memory texts), or null
};

// Shared flags: the attribute uses the vertex index array.
inline constexpr LdInt LX_IP_SHARE_NORMALS = 1;
inline constexpr LdInt LX_IP_SHARE_COLORS = 2;
inline constexpr LdInt LX_IP_SHARE_TEXTURES = 4;
inline constexpr LdInt LX_IP_SHARE_UTANGENTS = 8;
inline constexpr LdInt LX_IP_SHARE_VTANGENTS = 16;
inline constexpr LdInt LX_IP_SHARE_OPACITIES = 32;

// The hole marker of vertex index arrays.
inline constexpr LdInt LX_IP_HOLE = -999;

// Fills the record's counts and allocates its arrays (all pointers null
// first); the fixed arguments end with Lt_CMDEND. 0 done, 1 failed.
int Lx_Alloc_IndexedPolygons(LdIndexedPolygons* record, LdInt polygons, LdInt indices, LdInt vertices,
                             LdInt normals, LdInt colors, LdInt textures, LdInt utangents, LdInt vtangents,
                             LdInt opacities, LdInt shared_flags, LdShort with_surface_names, ...);
// Frees what Lx_Alloc_IndexedPolygons allocated and the surface-name texts.
int Lx_Free_IndexedPolygons(LdIndexedPolygons* record, ...);

// Edits mesh primitive number `primitive` (from 0) of the object with a
// token list (Lt_CALCNORMALS, Lt_COMBINE, Lt_COPYSUBSET, ...); the result
// of the last operation, or -1 when none was performed.
int Lx_Manipulate_IndexedPolygons(const char* object, LdInt primitive, ...);

// Newell normal of the polygon vertices[indices[i] - 1], i < count (the
// entries before the first hole marker); 1, or 0 with (0, 0, 1).
int Lx_Make_Indexed_Normal(const LdVector* vertices, const LdInt* indices, LdShort count, LdVector* normal);

// One 32-bit smoothing-group mask per polygon of mesh primitive `primitive`
// of the object, derived from shared normal indices; *masks is null when no
// polygon got a group, else the caller frees it with Lx_Free_Memory.
int Lx_Compute_Smoothing_Groups(const char* object, LdInt primitive, LdInt** masks);
