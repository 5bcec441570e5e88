// The direct hand-over of a mesh primitive to an exporter: when the mesh
// needs none of the work of polygon collection (no triangulation, no
// splitting, no holes where none are allowed), the exporter gets a copy
// of it with the wanted attributes, per-polygon surfaces and coordinates
// as the collection would have made them, much faster and smaller than
// collecting its polygons one by one.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_IP_Attribute;
struct LX_Prim_Node;
struct Surface_Type;
struct LX_IndexedPolygons_Struct;
struct LX_CollectPolygonData_Struct;
struct LX_CollectPolygonData_VertexOptions;

// The collection record gives the wanted attributes and the matrix, the
// vertex options the triangulation and the coordinate space. Flags: every
// attribute on the vertex indices (single_index), corners without an
// attribute keep -1 (keep_missing, else they get a default value), facet
// normals for a mesh without normals when normals are wanted, holes
// allowed, weld projected texture coordinates. Returns 0 with
// *handed_over 1 and the copy in *out, or 0 with *handed_over 0 when the
// mesh must be collected instead; 1 when the export must stop (a user
// interrupt, a failed step; nothing is handed over).
int CheckIPforPossibleDirectExport(LX_Prim_Node* primitive, LX_IndexedPolygons_Struct** out,
                                   LX_CollectPolygonData_Struct* record,
                                   const LX_CollectPolygonData_VertexOptions* options, Comm_Type* instance,
                                   std::int16_t single_index, std::int16_t keep_missing,
                                   std::int16_t facet_normals, std::int16_t holes_allowed,
                                   std::int16_t weld_textures, std::int16_t* handed_over);

// Whether the mesh's polygons can be handed over as they are, the check
// CheckIPforPossibleDirectExport makes before it copies: 0 when they must be
// collected, 1 when the export must stop (a user interrupt), 2 when they
// can, with *fans set when some convex polygon becomes a fan of triangles.
// Computes the mesh's polygon flags when it has none.
int LX_IP_Direct_Export_Check(LX_IndexedPolygons_Struct* mesh, const LX_CollectPolygonData_VertexOptions* options,
                              std::int16_t holes_allowed, bool* fans);

// LX_IP_Direct_Export_Check, and for 2 also what an exporter that reads
// the mesh in place instead of taking the copy relies on: every polygon's
// corners inside the index array and every corner naming a vertex (else 0).
int LX_IP_Lend_Check(LX_IndexedPolygons_Struct* mesh, const LX_CollectPolygonData_VertexOptions* options,
                     std::int16_t holes_allowed, bool* fans);

// A point through the matrix (row vector, translation in row 3), as the
// hand-over moves a copy into the coordinate space: an exporter that reads
// the mesh in place moves its points with this to write the same bits.
inline LdVector LX_IP_Transform_Point(const LdMatrix& m, const LdVector& p) {
  const auto& a = m.m;
  const float x = p.x, y = p.y, z = p.z;
  return {x * a[0][0] + y * a[1][0] + z * a[2][0] + a[3][0], x * a[0][1] + y * a[1][1] + z * a[2][1] + a[3][1],
          x * a[0][2] + y * a[1][2] + z * a[2][2] + a[3][2]};
}

// Rewrites an index array of a mesh whose polygons have the given sizes so
// that every polygon of four corners or more becomes the triangles (i0, i1,
// i2), (i0, i2, i3), ...; smaller polygons are copied. new_corners is the
// length of the new array. 0, or 1 when it cannot be allocated (the old
// array is kept).
int LX_ConvertQuad2TriIndices(std::int32_t polygons, std::int32_t new_corners, const std::int16_t* per_polygon,
                              std::int32_t** indices);

// Directions (normals, tangents) through the matrix as the hand-over moves
// a copy's: by the inverse's transpose, then to unit length.
void LX_IP_Transform_Directions(LdVector* values, std::int32_t count, const LdMatrix& matrix);

// One attribute slot of a mesh (textures, normals...) as the hand-over's copy
// gives it, for an exporter that reads the rest of the mesh in place: *out
// gets values of its own (directions moved by the matrix when one is
// given), welded within the tolerance as LX_IndexedPolygons_Combine_Coordinates
// would weld the copy's (weld false: as they are). out->indices is an array
// of its own after a weld, else null: the mesh's effective indices of the
// slot hold then. 0, or 1 on failure or interrupt (nothing made). The
// caller frees both arrays.
int LX_IP_Lent_Attribute(const LX_IndexedPolygons_Struct* mesh, int slot, const LdMatrix* matrix, bool weld,
                         float tolerance, LX_IP_Attribute* out);

