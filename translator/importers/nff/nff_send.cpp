// The polygons of an NFF file as the one indexed-polygon object "single
// polygons": every corner a vertex of its own, normals (when the file had
// any) with an index list of their own, -1 for a corner without one. The
// collected lists go to the toolkit as they are, and the mesh keeps the
// positions and their indices: a million-polygon file would otherwise be
// copied once more for nothing.
#include <algorithm>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/work_crew.h"
#include "translator/importers/nff/nff_import.h"

namespace {

constexpr char kName[] = "single polygons";

struct Box {
  LdVector low, high;
};

LdVector lowest(const LdVector& a, const LdVector& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

LdVector highest(const LdVector& a, const LdVector& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The corners' indices 0, 1, 2, ... and the box of the positions, a block
// at a time on every worker (a fresh array takes its pages on each core);
// the blocks' boxes are joined in order, so that of equal values (0 and
// -0) the first is kept, as one pass keeps it.
Box number_corners(const Import_Malloc_Array<LdVector>& positions, std::int32_t* indices) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  const std::size_t n = positions.size();
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  std::vector<Box> boxes(window);
  Box all{positions[0], positions[0]};
  LX_Run_Ordered(
      window, [&](std::uint64_t job, std::size_t) { return job < blocks; },
      [&](std::uint64_t job, std::size_t slot) {
        const std::size_t begin = static_cast<std::size_t>(job) * kBlock, end = std::min(n, begin + kBlock);
        Box box{positions[begin], positions[begin]};
        for (std::size_t i = begin; i < end; ++i) {
          indices[i] = static_cast<std::int32_t>(i);
          box.low = lowest(box.low, positions[i]);
          box.high = highest(box.high, positions[i]);
        }
        boxes[slot] = box;
      },
      [&](std::uint64_t, std::size_t slot) {
        all.low = lowest(all.low, boxes[slot].low);
        all.high = highest(all.high, boxes[slot].high);
      });
  return all;
}

}  // namespace

void NFF_Send_Polygons(NFF_Polygons& p) {
  if (p.corners.empty() || p.positions.empty()) return;
  Import_IO_Display_Info_Text("Sending data to renderer");
  std::int32_t polygons = static_cast<std::int32_t>(p.corners.size());
  std::int32_t vertices = static_cast<std::int32_t>(p.positions.size());
  std::int32_t normals = static_cast<std::int32_t>(p.normals.size());
  std::int32_t offset = 1;  // the indices count from 0
  Import_Malloc_Array<std::int32_t> indices;
  indices.resize_for_overwrite(p.positions.size());
  const Box box = number_corners(p.positions, indices.data());
  LdVector low = box.low, high = box.high;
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
