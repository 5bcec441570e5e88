// One patch of the VistaPro terrain as an object: a lattice of (nx + 1) x
// (ny + 1) vertices, column by column, with normals from the neighbouring
// samples and optional texture coordinates across the whole terrain, and
// one quadrilateral (or two triangles) per cell.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/common/terrain.h"
#include "translator/importers/vistapro/vpro_import.h"

namespace {

// Wraps a value by whole units: 2.25 gives 0.25 and -0.25 gives 0.75, as trunc rounds towards zero
// and leaves negatives to be lifted by one.
float fraction(double v) {
  v -= std::trunc(v);
  if (v < 0.0) v += 1.0;
  return static_cast<float>(v);
}

}  // namespace

// Fills the shared record IPI, outputs it inside an object definition and frees it before the
// instance is made, so only one patch's geometry is held at a time. Besides the counters it widens
// t.minimum and t.maximum, which the reader needs for the default surface and the statistics after
// the last patch.
void VproCreateMesh(VPro_Terrain& t, const VPro_Patch& patch, const char* root, VPro_Counters& counters,
                    std::uint64_t file_length) {
  // Clips a patch at the far edge: with 129 columns and a size of 30, the patch at 120 is 9 cells
  // wide.
  const std::int32_t nx = patch.x0 + patch.sx > t.cols ? t.cols - patch.x0 : patch.sx;
  const std::int32_t ny = patch.y0 + patch.sy > t.rows ? t.rows - patch.y0 : patch.sy;
  if (nx <= 0 || ny <= 0) return;
  const std::int32_t S = ny + 1;
  // Counted in 64 bits so that the limit test below sees the true numbers. A patch of 30 by 30
  // cells has 31 x 31 = 961 vertices and 900 cells.
  const std::int64_t lattice = std::int64_t{nx + 1} * S;
  const std::int64_t cells = std::int64_t{nx} * ny;
  const bool triangles = vpro_triangulate_data != 0;
  const std::int64_t polygons = triangles ? 2 * cells : cells;
  const std::int64_t indices = polygons * (triangles ? 3 : 4);
  if (lattice > INT32_MAX || indices > INT32_MAX) {
    Import_IO_Report_Error(LX_RECOVERABLE, std::string(kVproReaderName) + ": a patch is too large for one object.\n");
    Import_IO_Abort_Import("too large");
  }
  const auto vertices = static_cast<std::int32_t>(lattice);
  const std::int32_t textures = vpro_add_2d_txtr_coords ? vertices : 0;
  const std::int32_t shared = IMPORT_IO_SHARE_NORMALS | (textures ? IMPORT_IO_SHARE_TEXTURES : 0);
  if (!Import_IO_Alloc_Indexedpolygons(static_cast<std::int32_t>(polygons), static_cast<std::int32_t>(indices),
                                       vertices, vertices, 0, textures, 0, 0, 0, 0, 0, shared, 0))
    Import_IO_Abort_Import("no polygon record");

  const float spacing = t.spacing;
  // Centres the terrain: 15 is half the 30 units between file samples, so a width of 258 starts at
  // -3870.
  const auto ox = static_cast<float>(-t.width * 15.0 + static_cast<double>(patch.x0) * spacing);
  const auto oz = static_cast<float>(-t.height * 15.0 + static_cast<double>(patch.y0) * spacing);
  std::int32_t j = 0;
  // Both loops include the far edge, so neighbouring patches repeat the same samples there and
  // meet without a gap.
  for (std::int32_t k = 0; k <= nx; ++k) {
    const std::int32_t c = patch.x0 + k;
    for (std::int32_t m = 0; m <= ny; ++m, ++j) {
      const std::int32_t r = patch.y0 + m;
      const float h = static_cast<float>(t.Sample(c, r)) * t.scale;
      IPI->vertices[j] = {static_cast<float>(k) * spacing + ox, h, -oz - static_cast<float>(m) * spacing};
      if (h < t.minimum) t.minimum = h;
      if (h > t.maximum) t.maximum = h;
      if (textures)
        IPI->textures[j] = {static_cast<float>(static_cast<double>(c) / t.cols),
                            fraction(static_cast<double>(r) / t.rows), 0.0f};
      // The vectors run from this vertex to its neighbours, so h is subtracted. They read the
      // whole grid, not just the patch, which gives both patches the same normal along a common
      // edge.
      const LdVector west{-spacing, static_cast<float>(t.Sample(c - 1, r)) * t.scale - h, 0.0f};
      const LdVector north{0.0f, static_cast<float>(t.Sample(c, r + 1)) * t.scale - h, -spacing};
      const LdVector east{spacing, static_cast<float>(t.Sample(c + 1, r)) * t.scale - h, 0.0f};
      const LdVector south{0.0f, static_cast<float>(t.Sample(c, r - 1)) * t.scale - h, spacing};
      // The neighbour at column cols or line rows is the repeated edge.
      IPI->normals[j] = Terrain_Vertex_Normal(c > 0 ? &west : nullptr, r < t.rows ? &north : nullptr,
                                              c < t.cols ? &east : nullptr, r > 0 ? &south : nullptr);
    }
  }
  std::int32_t* at = IPI->vertex_indices;
  std::uint32_t* corners = IPI->vertices_per_polygon;
  for (std::int32_t k = 0; k < nx; ++k) {
    for (std::int32_t m = 0; m < ny; ++m) {
      // Indices count from 1 and S steps one column on. With ny = 2 the first cell is 1, 4, 5, 2,
      // which runs counterclockwise seen from above; the two triangles share the diagonal from a
      // to c.
      const std::int32_t a = k * S + m + 1, b = (k + 1) * S + m + 1, c = (k + 1) * S + m + 2, d = k * S + m + 2;
      if (triangles) {
        *corners++ = 3;
        *at++ = a, *at++ = b, *at++ = c;
        *corners++ = 3;
        *at++ = a, *at++ = c, *at++ = d;
      } else {
        *corners++ = 4;
        *at++ = a, *at++ = b, *at++ = c, *at++ = d;
      }
    }
  }
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);

  // Divides by the nominal size, not the clipped one, so x0 = 60 with size 30 gives patch 2.
  const std::string name = LX_Format("patch[%d][%d]", patch.x0 / patch.sx, patch.y0 / patch.sy);
  // The first patch takes the counter from -1 straight to 1.
  counters.patches = counters.patches < 0 ? 1 : counters.patches + 1;
  counters.polygons = (counters.polygons < 0 ? 0 : counters.polygons) + polygons;

  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str());
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  // Waits until the object is closed and the record freed.
  if (refused) Import_IO_Abort_Import("polygon record refused");
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, root, Lt_CMDEND);

  // The file has been read in full by now, so its length serves as both position and size.
  const std::int32_t length = VPro_Clamp(static_cast<std::int64_t>(std::min<std::uint64_t>(file_length, INT32_MAX)));
  Import_Progress_Record record{20, length, length, VPro_Clamp(counters.patches), VPro_Clamp(counters.polygons)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}
