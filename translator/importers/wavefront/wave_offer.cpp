// The mesh primitive of the object being defined, made from arrays the
// toolkit may keep instead of copying (its offer).

#include <cstdint>

#include "toolkit/geometry/indexed_polygons.h"
#include "translator/importers/wavefront/wave_import.h"

// Offers the vertex, normal and texture arrays to the toolkit, sends them as one indexed-polygon
// primitive, then nulls the caller's pointer to each array the toolkit kept, so that
// Direct_Arrays::release() frees only what is left.
int WAVE_Send_Offered_Mesh(const WAVE_Offered_Counts& n, std::int32_t* sizes, char** surface_names,
                           const float box_min[3], const float box_max[3], LdVector*& vertices,
                           std::int32_t*& vertex_indices, LdVector*& normals, std::int32_t*& normal_indices,
                           LdVector*& textures, std::int32_t*& texture_indices) {
  LdVector low{box_min[0], box_min[1], box_min[2]}, high{box_max[0], box_max[1], box_max[2]};
  // The argument list takes these by address, so the const counts are copied into locals that
  // outlive the call.
  std::int32_t polygons = n.polygons, vertex_count = n.vertices, normal_count = n.normals,
               texture_count = n.textures, offset = 0;
  // Each offer names the same pointers that the primitive call below passes.
  LX_IP_Offer_Arrays(vertices, vertex_indices);
  LX_IP_Offer_Slot_Arrays(LX_IP_NORMALS, normals, normal_indices);
  LX_IP_Offer_Slot_Arrays(LX_IP_TEXTURES, textures, texture_indices);
  const int refused =
      Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, sizes, Lt_CMDSEP,
                   Lt_BOUNDINGBOX, &low, &high, Lt_CMDSEP, Lt_SURFACELINK, surface_names, Lt_CMDSEP,
                   Lt_INDICEOFFSET, &offset, Lt_CMDSEP, Lt_CLOCKWISE, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_VERTEX,
                   &vertex_count, vertices, vertex_indices, Lt_CMDSEP, Lt_NORMAL, &normal_count, normals,
                   normal_indices, Lt_CMDSEP, Lt_TEXTURE, &texture_count, textures, texture_indices, Lt_CMDEND);
  const LX_IP_Offer_Taken taken = LX_IP_Offer_Result();
  // The parameters are references, so this clears the owner's own pointer and its release() cannot
  // free an array the toolkit now holds.
  if (taken.values) vertices = nullptr;
  if (taken.indices) vertex_indices = nullptr;
  if (taken.slot_values[LX_IP_NORMALS]) normals = nullptr;
  if (taken.slot_indices[LX_IP_NORMALS]) normal_indices = nullptr;
  if (taken.slot_values[LX_IP_TEXTURES]) textures = nullptr;
  if (taken.slot_indices[LX_IP_TEXTURES]) texture_indices = nullptr;
  // Returned only after the pointers are settled, so ownership is right for a refused mesh too.
  return refused;
}
