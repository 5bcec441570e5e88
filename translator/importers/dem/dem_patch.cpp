// Terrain patches: one square piece of the window of kept elevations
// becomes an object with one indexed-polygon primitive (vertex normals and,
// optionally, texture coordinates) and an instance under the import's root
// instance. GTOPO30 patches may be wrapped onto a sphere, and their cells
// at or below the sea level get the surface "Blue Water".
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/scene_record.h"
#include "translator/importers/common/terrain.h"
#include "translator/importers/dem/dem_import.h"

namespace {

// Radians in one degree. The sphere branch of fill_vertices multiplies its longitudes and
// latitudes by it, since those are kept in degrees.
constexpr double kDegrees = 0.017453292519943295;

// The squares are summed in double, so large float components do not overflow. The test is written
// as !(length > 0.0) so that a NaN length fails it too; a zero, NaN or infinite vector becomes
// straight up instead of being divided into NaNs.
LdVector normalised_or_up(LdVector v) {
  const double length = std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 1.0f, 0.0f};
  return {static_cast<float>(v.x / length), static_cast<float>(v.y / length), static_cast<float>(v.z / length)};
}

// The normal of a GTOPO30 lattice point in the frame x east, y up, z
// north: the mean of the four face normals, normalised.
LdVector grid_normal(const LdVector* previous_row, const LdVector* next_column, const LdVector* next_row,
                     const LdVector* previous_column) {
  // The mean of the face normals, the other way round from a lattice point's.
  const LdVector n = Terrain_Vertex_Normal(previous_row, next_column, next_row, previous_column);
  // The neighbours are passed in the same compass order as in the scene, but z points north here
  // and south there. That mirrors the frame and turns the cross products over, hence the sign
  // change.
  return normalised_or_up({-n.x, -n.y, -n.z});
}

// u runs straight across the terrain and is not wrapped, while v keeps only the fraction of its
// repeat. A q of 1.25 becomes 0.25 and gives v 0.75; a q of -0.25 becomes 0.75 and gives v 0.25. A
// frame of zero height would make q infinite or NaN, and it is then taken as 0.
LdVector texture_of(const DEM_Patch_Frame& frame, double x, double z) {
  const double u = (x - frame.x0) / frame.width;
  double q = (z - frame.y0) / frame.height;
  if (!std::isfinite(q)) q = 0.0;
  q -= std::trunc(q);
  if (q < 0.0) q += 1.0;
  return {static_cast<float>(u), static_cast<float>(1.0 - q), 0.0f};
}

// Batch and piece count from 0 in the code but from 1 in the scene, so the first patch is
// patch[1][1].
std::string patch_name(const DEM_Patch& patch) {
  return LX_Format("patch[%d][%d]", patch.batch + 1, patch.piece + 1);
}

// Fills the vertices of the lattice; false when none has data.
template <bool Gtopo>
std::int32_t fill_vertices(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch,
                           bool textures) {
  // Only points with data are stored, packed one after the other. patch.index has a slot for each
  // lattice point, holding the 1-based number of its vertex or 0 for a gap, and fill_polygons
  // finds its corners through it.
  const std::int32_t g = frame.g;
  const std::int64_t L = window.length;
  const std::int16_t* w = window.samples.data();
  const double scale = frame.height_scale;
  std::int32_t made = 0;
  auto height = [&](std::int64_t t) { return static_cast<double>(w[t]) * scale; };
  for (std::int32_t a = 0; a <= g; ++a) {
    for (std::int32_t b = 0; b <= g; ++b) {
      const std::int64_t t = (1 + a) * L + offset + b;
      std::int32_t& slot = patch.index[static_cast<std::size_t>(a) * (g + 1) + b];
      if (!DEM_Has_Data(w[t])) {
        slot = 0;
        continue;
      }
      const double h = height(t);
      // Gives the vector from this point to a neighbour, or null when the neighbour has no data.
      // Callers pass b > 0 as `usable` for t - 1, because at offset 0 that index would fall on the
      // end of the previous line.
      auto edge = [&](std::int64_t n, bool usable, double dx, double dz, LdVector* out) -> const LdVector* {
        if (!usable || !DEM_Has_Data(w[n])) return nullptr;
        *out = {static_cast<float>(dx), static_cast<float>(height(n) - h), static_cast<float>(dz)};
        return out;
      };
      // Storage for the four edge vectors. The normal routines get pointers into it, so it has to
      // outlive the edge calls.
      LdVector e[4];
      LdVector position, normal;
      if constexpr (!Gtopo) {
        // Lines run east, samples north; north is -z.
        const double xs = frame.x_step, ys = frame.y_step;
        position = {static_cast<float>(patch.x + a * xs), static_cast<float>(h),
                    static_cast<float>(-patch.y - b * ys)};
        // The neighbours go round the point as west, north, east, south. The order matters,
        // because it decides which way the normal points.
        normal = Terrain_Vertex_Normal(edge(t - L, true, -xs, 0, &e[0]), edge(t + 1, true, 0, -ys, &e[1]),
                                   edge(t + L, true, xs, 0, &e[2]), edge(t - 1, b > 0, 0, ys, &e[3]));
      } else {
        // Lines run south (y step < 0), samples east; the normal is found
        // with north along +z and turned into the scene's frame below.
        const double xs = frame.x_step, ys = frame.y_step;
        const LdVector n = grid_normal(edge(t - L, true, 0, -ys, &e[0]), edge(t + 1, true, xs, 0, &e[1]),
                                       edge(t + L, true, 0, ys, &e[2]), edge(t - 1, b > 0, -xs, 0, &e[3]));
        if (frame.sphere) {
          // The angle is counted in kept samples from the start of the whole grid, not of the
          // patch: piece 1 with g = 4 and b = 2 lies 6 kept steps east. So b = g of one piece and
          // b = 0 of the next give the same longitude, and neighbouring patches meet.
          const double lon = (frame.first_longitude +
                              (double(patch.piece) * g + b) * frame.longitude_step * frame.skip) * kDegrees;
          const double lat = (frame.first_latitude -
                              (double(patch.batch) * g + a) * frame.latitude_step * frame.skip) * kDegrees;
          // Unit vector from the sphere's centre: latitude 0, longitude 0 points along +z,
          // longitude 90 along +x, and the north pole along +y.
          LdVector d = normalised_or_up({static_cast<float>(std::cos(lat) * std::sin(lon)),
                                         static_cast<float>(std::sin(lat)),
                                         static_cast<float>(std::cos(lat) * std::cos(lon))});
          // h is already scaled by height_scale, so the radius has to be in those scaled units.
          const double r = h + frame.radius;
          position = {static_cast<float>(d.x * r), static_cast<float>(d.y * r), static_cast<float>(d.z * r)};
          // East and north are the tangents at this point and form, with d, a right-angled frame.
          // The flat normal is carried over component by component, so level ground (0, 1, 0) ends
          // up pointing along d.
          const double east[3] = {std::cos(lon), 0.0, -std::sin(lon)};
          const double north[3] = {-std::sin(lat) * std::sin(lon), std::cos(lat), -std::sin(lat) * std::cos(lon)};
          normal = normalised_or_up({static_cast<float>(n.x * east[0] + n.y * d.x + n.z * north[0]),
                                     static_cast<float>(n.x * east[1] + n.y * d.y + n.z * north[1]),
                                     static_cast<float>(n.x * east[2] + n.y * d.z + n.z * north[2])});
        } else {
          position = {static_cast<float>(patch.x + b * xs), static_cast<float>(h),
                      static_cast<float>(-patch.y - a * ys)};
          normal = {n.x, n.y, -n.z};
        }
      }
      IPI->vertices[made] = position;
      IPI->normals[made] = normal;
      if (textures) IPI->textures[made] = texture_of(frame, position.x, position.z);
      // The vertex was stored at the old value of `made`; the slot takes the value after counting,
      // so vertex 0 gets number 1 and 0 stays free to mean no data.
      slot = ++made;
    }
  }
  return made;
}

// The polygons of the cells whose four corners have data; a mixed GTOPO30
// patch names the surface where it changes between land and water.
std::int32_t fill_polygons(const DEM_Patch& patch, std::int32_t g, bool triangles, bool mixed,
                           const std::string& blue_water) {
  // in_water starts false because polygons before the first water cell need no name. For cells
  // land, water, water, land, only the second and the fourth get a name.
  std::int32_t polygons = 0, corners = 0;
  bool in_water = false;
  auto add = [&](std::initializer_list<std::int32_t> vertex_numbers, bool water) {
    IPI->vertices_per_polygon[polygons] = static_cast<std::uint32_t>(vertex_numbers.size());
    for (std::int32_t v : vertex_numbers) IPI->vertex_indices[corners++] = v;
    if (mixed) {
      if (water && !in_water)
        Import_IO_Copy_String(&IPI->surface_names[polygons], blue_water.c_str());
      else if (!water && in_water)
        Import_IO_Copy_String(&IPI->surface_names[polygons], LX_INHERITED_SURFACE_MARKER);
      in_water = water;
    }
    ++polygons;
  };
  const std::int32_t* index = patch.index.data();
  for (std::int32_t a = 0; a < g; ++a) {
    for (std::int32_t b = 0; b < g; ++b) {
      const std::int32_t p = a * (g + 1) + b;
      const std::int32_t v0 = index[p], v1 = index[p + 1], v2 = index[p + g + 1], v3 = index[p + g + 2];
      // One missing corner drops the whole cell, both triangles included.
      if (!v0 || !v1 || !v2 || !v3) continue;
      // Counts the dropped cells as well, unlike `polygons`, because the water flags are laid out
      // by cell.
      const std::size_t cell = static_cast<std::size_t>(a) * g + b;
      if (triangles) {
        // The corner order runs counter-clockwise seen from above in both layouts. The split along
        // v0-v3 must stay the same as in ClassifyGTOPO30Water, whose flag 2 x cell belongs to this
        // triangle and the next flag to the other.
        add({v0, v2, v3}, mixed && patch.water[2 * cell]);
        add({v0, v3, v1}, mixed && patch.water[2 * cell + 1]);
      } else {
        add({v0, v2, v3, v1}, mixed && patch.water[cell]);
      }
    }
  }
  IPI->num_indices = corners;
  return polygons;
}

// Builds one patch through the shared record IPI: allocate, fill, write out, free. The order is
// fixed, as the classification decides whether room for surface names is needed, and the vertices
// must be numbered before polygons can refer to them.
template <bool Gtopo>
void build_patch(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch) {
  const std::int32_t g = frame.g;
  bool some_water = false, some_land = false;
  if (Gtopo && frame.water) ClassifyGTOPO30Water(window, offset, frame, patch, &some_water, &some_land);
  const bool mixed = some_water && some_land;
  const bool triangles = dem_triangulate_data != 0;
  const bool textures = dem_add_2d_txtr_coords != 0;
  const std::int32_t cells = g * g;
  const std::int32_t points = (g + 1) * (g + 1);
  // Room is taken for a patch without gaps: with g = 4 and triangles that is 32 polygons, 96
  // indices and 25 points. The true counts are set after filling.
  if (!Import_IO_Alloc_Indexedpolygons(triangles ? 2 * cells : cells, triangles ? 6 * cells : 4 * cells, points,
                                       points, 0, textures ? points : 0, 0, 0, 0, 0, 0,
                                       IMPORT_IO_SHARE_NORMALS | (textures ? IMPORT_IO_SHARE_TEXTURES : 0), mixed))
    Import_IO_Abort_Import("no memory for a terrain patch");
  const std::int32_t vertices = fill_vertices<Gtopo>(window, offset, frame, patch, textures);
  const std::int32_t polygons = vertices ? fill_polygons(patch, g, triangles, mixed, frame.blue_water) : 0;
  // A patch without a complete cell makes no object and is not counted, but its record still has
  // to be freed.
  if (polygons == 0) {
    Import_IO_Free_Indexedpolygons();
    return;
  }
  IPI->num_polygons = polygons;
  IPI->num_vertices = IPI->num_normals = vertices;
  IPI->num_textures = textures ? vertices : 0;
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);
  // A negative count stands for nothing counted yet, so the first patch sets it to 1.
  dem_counts.patches = dem_counts.patches < 0 ? 1 : dem_counts.patches + 1;
  dem_counts.polygons = (dem_counts.polygons < 0 ? 0 : dem_counts.polygons) + polygons;

  const std::string name = patch_name(patch);
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str());
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  // The result is held back until the object is ended and the record freed; only then does a
  // refusal abort the import.
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  if (refused) Import_IO_Abort_Import("polygon record refused");
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, frame.root.c_str(), Lt_CMDEND);
  // A patch of water alone carries no polygon surface names, so its instance is linked to the
  // surface as a whole.
  if (Gtopo && some_water && !some_land)
    Lx_Surfacelink(Lt_SURFACE, frame.blue_water.c_str(), Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
}

}  // namespace

// Fills patch.water, one flag per cell or two when triangulating, in the layout fill_polygons
// reads. The two results are only ever set to true, so the caller has to start them as false.
void ClassifyGTOPO30Water(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch,
                          bool* some_water, bool* some_land) {
  const std::int32_t g = frame.g;
  const bool triangles = dem_triangulate_data != 0;
  patch.water.assign(static_cast<std::size_t>(g) * g * (triangles ? 2 : 1), 0);
  const std::int64_t L = window.length;
  const std::int16_t* w = window.samples.data();
  auto sample = [&](std::int32_t a, std::int32_t b) { return w[(1 + a) * L + offset + b]; };
  // A corner without data counts as not above the sea level.
  auto above = [&](std::int32_t a, std::int32_t b) {
    const std::int16_t s = sample(a, b);
    return DEM_Has_Data(s) && s > dem_sea_level;
  };
  auto mark = [&](std::size_t at, bool water) {
    patch.water[at] = water ? 1 : 0;
    (water ? *some_water : *some_land) = true;
  };
  for (std::int32_t a = 0; a < g; ++a) {
    for (std::int32_t b = 0; b < g; ++b) {
      if (!DEM_Has_Data(sample(a, b))) continue;
      const bool c00 = above(a, b), c10 = above(a + 1, b), c11 = above(a + 1, b + 1), c01 = above(a, b + 1);
      const std::size_t cell = static_cast<std::size_t>(a) * g + b;
      if (triangles) {
        // One corner above the sea level makes a triangle land. If only c10 is above, the first
        // triangle is land and the second water; if only c11 is, both are land.
        mark(2 * cell, !(c00 || c10 || c11));
        mark(2 * cell + 1, !(c00 || c11 || c01));
      } else {
        mark(cell, !(c00 || c10 || c11 || c01));
      }
    }
  }
}

void CreateMesh(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch) {
  build_patch<false>(window, offset, frame, patch);
}

void CreateGTOPO30Mesh(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch) {
  build_patch<true>(window, offset, frame, patch);
}

void DEM_Window::Allocate(std::int32_t line_count, std::int32_t line_length) {
  lines = line_count;
  length = line_length;
  // Every sample starts as no data, so parts of the window that are never filled become gaps
  // rather than ground at height 0.
  samples.assign(static_cast<std::size_t>(line_count) * static_cast<std::size_t>(line_length), kDemNoData);
}

void DEM_Window::Clear_From(std::int32_t first_line) {
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(first_line) * length, samples.end(), kDemNoData);
}

void DEM_Window::Shift(std::int32_t g) {
  std::copy(Line(g), Line(g + 3), Line(0));
  Clear_From(3);
}
