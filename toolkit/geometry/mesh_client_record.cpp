// The client's mesh record (LdIndexedPolygons): allocation of its arrays in
// three blocks (the float triples of vertices, normals, texture coordinates
// and tangents; colours; opacities), one block of index arrays, and freeing.
#include <cstdarg>
#include <cstdint>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Reads the first optional argument, so clients must end the call with Lt_CMDEND. Both entry
// points check it before they touch the record.
bool list_ends_here(va_list ap) { return va_arg(ap, const void*) == Lt_CMDEND; }

void clear_pointers(LdIndexedPolygons* r) {
  r->vertices = r->normals = r->textures = r->utangents = r->vtangents = r->colors = r->opacities = nullptr;
  r->vertex_indices = r->normal_indices = r->color_indices = r->texture_indices = r->opacity_indices =
      r->utangent_indices = r->vtangent_indices = nullptr;
  r->vertices_per_polygon = nullptr;
  r->surface_names = nullptr;
}

// A block is freed through its first pointer alone: normals, texture coordinates and tangents
// point into the vertex block, the other index arrays into the vertex index block. num_polygons
// must still hold the allocated count, as it bounds the loop over the surface names.
void free_arrays(LdIndexedPolygons* r) {
  if (r->surface_names) {
    for (LdInt p = 0; p < r->num_polygons; ++p) Lx_Free_Memory(r->surface_names[p]);
    Lx_Free_Memory(r->surface_names);
  }
  Lx_Free_Memory(r->vertices_per_polygon);
  Lx_Free_Memory(r->vertex_indices);  // the index block
  Lx_Free_Memory(r->colors);
  Lx_Free_Memory(r->opacities);
  Lx_Free_Memory(r->vertices);  // the triple block
  clear_pointers(r);
}

}  // namespace

// Returns 0, or 1 on failure. After a failed allocation the pointers are null but the counts stay
// filled in, so the return value decides whether the record can be used.
int Lx_Alloc_IndexedPolygons(LdIndexedPolygons* record, LdInt polygons, LdInt indices, LdInt vertices,
                             LdInt normals, LdInt colors, LdInt textures, LdInt utangents, LdInt vtangents,
                             LdInt opacities, LdInt shared_flags, LdShort with_surface_names, ...) {
  static const char* const caller = "Lx_Alloc_Indexedpolygons()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  va_list ap;
  va_start(ap, with_surface_names);
  const bool ends = list_ends_here(ap);
  va_end(ap);
  if (!ends) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  if (!record) return 1;
  if (polygons <= 0 || vertices <= 0 || indices <= 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NZ_PVI", caller, polygons, vertices, indices);
    return 1;
  }
  const LdInt others[] = {normals, colors, textures, utangents, vtangents, opacities};
  const char* const names[] = {"normals", "colors", "texture", "U tangents", "V tangents", "opacities"};
  for (int i = 0; i < 6; ++i) {
    if (others[i] < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NEG_COUNT", caller, names[i], others[i]);
      return 1;
    }
  }
  record->num_polygons = polygons;
  record->num_indices = indices;
  record->num_vertices = vertices;
  record->num_normals = normals;
  record->num_colors = colors;
  record->num_textures = textures;
  record->num_utangents = utangents;
  record->num_vtangents = vtangents;
  record->num_opacities = opacities;
  record->shared_flags = shared_flags;
  // Cleared before the first allocation, so that a failure part way frees nothing but what this
  // call obtained. Arrays the record held earlier are overwritten, not freed; release them with
  // Lx_Free_IndexedPolygons first.
  clear_pointers(record);

  bool ok = true;
  // The sum is taken in 64 bits, because the five counts together may exceed an LdInt.
  const std::int64_t triples = static_cast<std::int64_t>(vertices) + normals + textures + utangents + vtangents;
  auto* block = static_cast<LdVector*>(Lx_Alloc_Memory(0, 0, triples * static_cast<std::int64_t>(sizeof(LdVector))));
  if (block) {
    // With 1000 vertices, 1000 normals and 500 texture coordinates the block holds 2500 triples,
    // the normals starting at 1000 and the texture coordinates at 2000. An attribute with count 0
    // takes no room and keeps a null pointer.
    LdVector* at = block;
    record->vertices = at;
    at += vertices;
    if (normals) record->normals = at;
    at += normals;
    if (textures) record->textures = at;
    at += textures;
    if (utangents) record->utangents = at;
    at += utangents;
    if (vtangents) record->vtangents = at;
  } else {
    ok = false;
  }
  if (ok && colors) {
    record->colors = static_cast<LdVector*>(Lx_Alloc_Memory(0, 0, static_cast<std::int64_t>(colors) * sizeof(LdVector)));
    ok = record->colors != nullptr;
  }
  if (ok && opacities) {
    record->opacities =
        static_cast<LdVector*>(Lx_Alloc_Memory(0, 0, static_cast<std::int64_t>(opacities) * sizeof(LdVector)));
    ok = record->opacities != nullptr;
  }

  // Index arrays: vertices first, then in the record's index order.
  struct Own {
    LdInt count;
    // A set bit in shared_flags means the attribute gets no index array of its own here.
    LdInt share_bit;
    LdInt** field;
  };
  const Own own[] = {{normals, LX_IP_SHARE_NORMALS, &record->normal_indices},
                     {colors, LX_IP_SHARE_COLORS, &record->color_indices},
                     {textures, LX_IP_SHARE_TEXTURES, &record->texture_indices},
                     {opacities, LX_IP_SHARE_OPACITIES, &record->opacity_indices},
                     {utangents, LX_IP_SHARE_UTANGENTS, &record->utangent_indices},
                     {vtangents, LX_IP_SHARE_VTANGENTS, &record->vtangent_indices}};
  // Starts at 1 for the vertex indices. The test that counts here and the one that hands out
  // arrays below must agree, or the last array would run past the block. With 12 indices, own
  // normals and textures and shared colours, arrays is 3 and the 36 entries start the vertices at
  // 0, normals at 12 and textures at 24.
  std::int64_t arrays = 1;
  for (const Own& o : own)
    if (o.count && !(shared_flags & o.share_bit)) ++arrays;
  if (ok) {
    auto* ints = static_cast<LdInt*>(
        Lx_Alloc_Memory(0, 0, arrays * static_cast<std::int64_t>(indices) * static_cast<std::int64_t>(sizeof(LdInt))));
    if (ints) {
      record->vertex_indices = ints;
      LdInt* at = ints + indices;
      for (const Own& o : own) {
        if (!o.count || (shared_flags & o.share_bit)) continue;
        *o.field = at;
        at += indices;
      }
    } else {
      ok = false;
    }
  }
  if (ok) {
    record->vertices_per_polygon =
        static_cast<LdInt*>(Lx_Alloc_Memory(0, 1, static_cast<std::int64_t>(polygons) * sizeof(LdInt)));
    ok = record->vertices_per_polygon != nullptr;
  }
  if (ok && with_surface_names) {
    // free_arrays passes the entries to Lx_Free_Memory, so the names stored here must come from
    // the matching allocator.
    record->surface_names =
        static_cast<char**>(Lx_Alloc_Memory(0, 1, static_cast<std::int64_t>(polygons) * sizeof(char*)));
    ok = record->surface_names != nullptr;
  }
  if (!ok) {
    free_arrays(record);
    return 1;
  }
  return 0;
}

// Frees the arrays but not the record itself, which stays with the client. A null record counts as
// success; otherwise the pointers are cleared and the counts stay.
int Lx_Free_IndexedPolygons(LdIndexedPolygons* record, ...) {
  static const char* const caller = "Lx_Free_Indexedpolygons()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  va_list ap;
  va_start(ap, record);
  const bool ends = list_ends_here(ap);
  va_end(ap);
  if (!ends) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  if (record) free_arrays(record);
  return 0;
}
