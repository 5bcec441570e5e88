// The polygons of an NFF file as the one indexed-polygon object "single
// polygons": every corner a vertex of its own, normals (when the file had
// any) with an index list of their own, -1 for a corner without one. The
// collected lists go to the toolkit as they are, and the mesh keeps the
// positions and their indices: a million-polygon file would otherwise be
// copied once more for nothing.
#include <algorithm>
#include <numeric>

#include "toolkit/geometry/indexed_polygons.h"
#include "translator/importers/nff/nff_import.h"

namespace {

constexpr char kName[] = "single polygons";

}  // namespace

void NFF_Send_Polygons(NFF_Polygons& p) {
  if (p.corners.empty() || p.positions.empty()) return;
  Import_IO_Display_Info_Text("Sending data to renderer");
  std::int32_t polygons = static_cast<std::int32_t>(p.corners.size());
  std::int32_t vertices = static_cast<std::int32_t>(p.positions.size());
  std::int32_t normals = static_cast<std::int32_t>(p.normals.size());
  std::int32_t offset = 1;  // the indices count from 0
  Import_Malloc_Array<std::int32_t> indices;
  indices.reserve(p.positions.size());
  for (std::int32_t i = 0; i < vertices; ++i) indices.push_back(i);
  LdVector low = p.positions[0], high = p.positions[0];
  for (const LdVector& v : p.positions) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  auto* per_polygon = reinterpret_cast<std::int32_t*>(p.corners.data());

  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, kName);
  if (Lx_Object_Define(object.c_str(), Lt_CMDEND) != 0) Import_IO_Abort_Import("no object");
  // The mesh may keep the positions and their indices instead of copying them.
  LX_IP_Offer_Arrays(p.positions.data(), indices.data());
  const int refused =
      normals > 0
          ? Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_BOUNDINGBOX, &low, &high, Lt_CMDSEP, Lt_INDICEOFFSET, &offset, Lt_CMDSEP,
                         Lt_CLOCKWISE, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_VERTEX, &vertices, p.positions.data(),
                         indices.data(), Lt_CMDSEP, Lt_NORMAL, &normals, p.normals.data(), p.normal_indices.data(),
                         Lt_CMDEND)
          : Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_BOUNDINGBOX, &low, &high, Lt_CMDSEP, Lt_INDICEOFFSET, &offset, Lt_CMDSEP,
                         Lt_CLOCKWISE, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_VERTEX, &vertices, p.positions.data(),
                         indices.data(), Lt_CMDEND);
  const LX_IP_Offer_Taken taken = LX_IP_Offer_Result();
  if (taken.values) p.positions.release();
  if (taken.indices) indices.release();
  Lx_Object_End(Lt_CMDEND);
  if (refused) Import_IO_Abort_Import("polygons refused");
  // The toolkit holds the rest as its own copy now.
  p = NFF_Polygons{};
  indices = Import_Malloc_Array<std::int32_t>();
  Import_IO_Attach_Object_To_World(kName, object.c_str(), nullptr, nullptr, nullptr);
}
