// Writing one solid of the STL and SLP exporter: the ASCII STL frame, the
// SLP frame with its colour and corner-normal lines, and the binary STL
// block (80-byte header, facet count, 50-byte facets, little-endian).
// STL has the scene's y axis as its z axis: points go out as (x, -z, y).
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/stl/stl_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_io_blocks.h"
#include "translator/frontend/export_names.h"

namespace {

constexpr std::int32_t kAnnounceAbove = 2000;

LdVector stl_axes(const LdVector& v) { return {v.x, -v.z, v.y}; }

// One facet as it is written: the corners' 0-based positions in the index
// arrays (of a mesh of its own; unused for a lent one), their points in
// writing order, and the facet normal.
struct Facet {
  std::int64_t corner[3];
  LdVector at[3];
  LdVector normal;
};

// The facet normal: Newell normal of the polygon, negated once when the
// orientation is reversed or the normals flipped.
LdVector facet_normal(const LdVector* values, const std::int32_t* indices, std::int16_t count, std::int32_t vertices) {
  float n[3];
  make_indexed_normal(values, indices, count, n, vertices);
  LdVector normal{n[0], n[1], n[2]};
  if (stl_slp.reverse_poly_orientation || stl_slp.flip_normals) normal = {-n[0], -n[1], -n[2]};
  return normal;
}

const LdVector& vertex_at(const LX_IndexedPolygons_Struct* mesh, std::int64_t entry) {
  return mesh->vertices.values[mesh->vertices.indices[entry] - 1];
}

// Polygons per block made on a worker: some 64 KB of binary facets.
constexpr std::int64_t kPolygonsPerBlock = 1024;

// Asked before each block: true when the user wants to stop.
bool interrupted(std::int64_t done, std::int64_t facets) {
  return LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(done), static_cast<int>(facets)) != 0;
}

// Where each block of polygons starts: its first index entry, the facets
// written before it, and (for the colours of SLP) the polygon of the last
// facet written before it, -1 for none.
struct Block_Starts {
  std::vector<std::int64_t> entry;
  std::vector<std::int64_t> done;
  std::vector<std::int32_t> previous;
};

// Corners up to a hole marker, whose facets are written; holes are not.
std::int16_t outer_corners(const LX_IndexedPolygons_Struct* mesh, std::int32_t p, std::int64_t entry) {
  const std::int16_t n = mesh->vertices_per_polygon[p];
  std::int16_t outer = 0;
  while (outer < n && mesh->vertices.indices[entry + outer] != LX_IP_HOLE) ++outer;
  return outer;
}

// A lent mesh's polygons have no hole and at least three corners.
Block_Starts block_starts(const LX_IndexedPolygons_Struct* mesh, bool lent) {
  Block_Starts starts;
  std::int64_t entry = 0, done = 0;
  std::int32_t previous = -1;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (p % kPolygonsPerBlock == 0) {
      starts.entry.push_back(entry);
      starts.done.push_back(done);
      starts.previous.push_back(previous);
    }
    const std::int16_t outer = lent ? mesh->vertices_per_polygon[p] : outer_corners(mesh, p, entry);
    if (outer >= 3) {
      done += outer - 2;
      previous = p;
    }
    entry += mesh->vertices_per_polygon[p];
  }
  return starts;
}

// Calls write(polygon, facet) for every triangle of the polygons [first,
// last) (a fan when a polygon has more than three corners); `entry` is
// the first polygon's first index entry.
template <typename Write>
void facets_of(const LX_IndexedPolygons_Struct* mesh, std::int64_t first, std::int64_t last, std::int64_t entry,
               Write&& write) {
  for (std::int64_t p = first; p < last; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    const std::int16_t outer = outer_corners(mesh, static_cast<std::int32_t>(p), entry);
    const LdVector normal =
        facet_normal(mesh->vertices.values, mesh->vertices.indices + entry, outer, mesh->vertices.count);
    for (std::int16_t k = 1; k + 1 < outer; ++k) {
      Facet f{{entry, entry + k, entry + k + 1}, {}, normal};
      if (stl_slp.reverse_poly_orientation) std::swap(f.corner[0], f.corner[2]);
      for (int c = 0; c < 3; ++c) f.at[c] = vertex_at(mesh, f.corner[c]);
      write(static_cast<std::int32_t>(p), f);
    }
    entry += n;
  }
}

// The same for a mesh of the scene read in place: every polygon is the fan
// of triangles of its corner 0 with each following pair, each triangle with
// its own normal, the points moved by the matrix on the way, as the
// hand-over's fanned copy in the coordinate space would give them.
template <typename Write>
void lent_facets_of(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& matrix, std::int64_t first,
                    std::int64_t last, std::int64_t entry, Write&& write) {
  static constexpr std::int32_t kTriangle[3] = {1, 2, 3};
  const LdVector* values = mesh->vertices.values;
  const std::int32_t* e = mesh->vertices.indices + entry;
  for (std::int64_t p = first; p < last; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    const LdVector head = LX_IP_Transform_Point(matrix, values[e[0] - 1]);
    LdVector next = LX_IP_Transform_Point(matrix, values[e[1] - 1]);
    for (std::int16_t k = 1; k + 1 < n; ++k) {
      Facet f{{}, {head, next, LX_IP_Transform_Point(matrix, values[e[k + 1] - 1])}, {}};
      next = f.at[2];
      f.normal = facet_normal(f.at, kTriangle, 3, 3);
      if (stl_slp.reverse_poly_orientation) std::swap(f.at[0], f.at[2]);
      write(static_cast<std::int32_t>(p), f);
    }
    e += n;
  }
}

std::int64_t count_facets(const LX_IndexedPolygons_Struct* mesh) {
  std::int64_t facets = 0, entry = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t outer = outer_corners(mesh, p, entry);
    if (outer >= 3) facets += outer - 2;
    entry += mesh->vertices_per_polygon[p];
  }
  return facets;
}

char* put_float(char* at, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) *at++ = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return at;
}

// A walk gives the facets of the polygons of one block: walk(first, last,
// entry, write).
template <typename Walk>
int write_binary(const LX_IndexedPolygons_Struct* mesh, const Block_Starts& starts, const char* name,
                 std::int64_t facets, Walk&& walk) {
  Export_IO_File& out = *stl_slp_out;
  char header[80];
  LX_STL_Make_Binary_Header(header);
  out.Put_Bytes(header, sizeof header);
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", "LX_STL_SLP_Write_Mesh_Data_SubEntryPoint()", name,
                  static_cast<int>(facets));
  const auto count = static_cast<std::uint32_t>(facets);
  const char count_bytes[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                               static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
  out.Put_Bytes(count_bytes, 4);
  if (!mesh) return 0;
  const bool finished = Export_IO_Write_Blocks(
      out, mesh->polygons, kPolygonsPerBlock,
      [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
        walk(first, last, starts.entry[static_cast<std::size_t>(first / kPolygonsPerBlock)],
             [&](std::int32_t, const Facet& f) {
               char* at = block.Room(50);
               const LdVector n = stl_axes(f.normal);
               at = put_float(at, n.x), at = put_float(at, n.y), at = put_float(at, n.z);
               for (const LdVector& corner : f.at) {
                 const LdVector v = stl_axes(corner);
                 at = put_float(at, v.x), at = put_float(at, v.y), at = put_float(at, v.z);
               }
               *at++ = 0;
               *at++ = 0;
               block.Advance(at);
             });
      },
      [&](std::int64_t first) {
        return interrupted(starts.done[static_cast<std::size_t>(first / kPolygonsPerBlock)], facets);
      },
      true);
  return finished ? 0 : 1;
}

// "<prefix> %g %g %g\n" of a vector, small magnitudes as 0.
void put_vector_line(Export_IO_Block& block, std::string_view prefix, const LdVector& v) {
  char* p = block.Room(prefix.size() + kExportVectorGRoom + 1);
  std::memcpy(p, prefix.data(), prefix.size());
  p = Export_Format_Vector_G(p + prefix.size(), v);
  *p++ = '\n';
  block.Advance(p);
}

// ASCII STL, or SLP (whose corner normals and colours only a mesh of its
// own has: `own` is null for a lent one, written as STL only).
template <typename Walk>
int write_text(const LX_IndexedPolygons_Struct* mesh, const LX_IndexedPolygons_Struct* own,
               const Block_Starts& starts, const char* name, std::int64_t facets, Walk&& walk) {
  Export_IO_File& out = *stl_slp_out;
  const bool stl = stl_slp.output_stl_file != 0;
  std::string unique = LX_STL_SLP_Make_Solid_Name(Export_IO_Legal_Name(name ? name : ""));
  LX_Export_MakeNameUnique(Lt_INSTANCE, unique.c_str(), unique, 1, 1);
  out.Put("solid ");
  Export_IO_Output_ASCII_String(out, unique.c_str(), 1, 0);
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", "LX_STL_SLP_Write_Mesh_Data_SubEntryPoint()",
                  unique.c_str(), static_cast<int>(facets));

  const std::int32_t* normal_indices = own ? LX_IP_Effective_Indices(own, LX_IP_NORMALS) : nullptr;
  const bool corner_normals = !stl && own && own->normals.count > 0 && normal_indices;
  const bool colours = !stl && own && own->surfaces;
  // Each block reads its polygons' surfaces, and the one before its first.
  const std::vector<Surface_Type*> surfaces = colours ? LX_IP_Polygon_Surfaces(own) : std::vector<Surface_Type*>();
  const bool finished =
      !mesh ||
      Export_IO_Write_Blocks(
          out, mesh->polygons, kPolygonsPerBlock,
          [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
            const std::size_t at = static_cast<std::size_t>(first / kPolygonsPerBlock);
            const std::int32_t before = starts.previous[at];
            const Surface_Type* previous = colours && before >= 0 ? surfaces[before] : nullptr;
            bool first_facet = before < 0;
            walk(first, last, starts.entry[at], [&](std::int32_t p, const Facet& f) {
              if (stl) {
                put_vector_line(block, "  facet normal", stl_axes(f.normal));
              } else {
                const Surface_Type* surface = colours ? surfaces[p] : nullptr;
                if (colours && (first_facet || surface != previous)) {
                  const LdColor colour = surface ? LdColor{surface->colour.r, surface->colour.g, surface->colour.b}
                                                 : LdColor{1.0f, 1.0f, 1.0f};
                  char* q = block.Room(7 + kExportVectorGRoom + 1);
                  std::memcpy(q, "  color", 7);
                  q = Export_Format_G3(q + 7, colour.r, colour.g, colour.b);
                  *q++ = '\n';
                  block.Advance(q);
                }
                previous = surface;
                first_facet = false;
                block.Put("  facet\n");
                if (corner_normals) {
                  for (std::int64_t c : f.corner) {
                    const std::int32_t k = normal_indices[c];
                    LdVector n = k >= 1 && k <= own->normals.count ? own->normals.values[k - 1] : f.normal;
                    if (stl_slp.flip_normals) n = {-n.x, -n.y, -n.z};
                    put_vector_line(block, "      normal", n);
                  }
                }
              }
              block.Put("    outer loop\n");
              for (const LdVector& v : f.at) put_vector_line(block, "      vertex", stl ? stl_axes(v) : v);
              block.Put("    endloop\n  endfacet\n");
            });
          },
          [&](std::int64_t first) {
            return interrupted(starts.done[static_cast<std::size_t>(first / kPolygonsPerBlock)], facets);
          });
  if (!finished) return 1;
  out.Put("endsolid ");
  Export_IO_Output_ASCII_String(out, unique.c_str(), 1, 0);
  return out.Failed() ? 1 : 0;
}

}  // namespace

std::string LX_STL_SLP_Make_Solid_Name(const std::string& name) {
  std::size_t begin = name.find_first_not_of(" \t");
  std::size_t end = name.find_last_not_of(" \t");
  std::string trimmed = begin == std::string::npos ? std::string() : name.substr(begin, end - begin + 1);
  if (trimmed.empty()) trimmed = "a";
  if (trimmed[0] >= '0' && trimmed[0] <= '9') trimmed = "n_" + trimmed;
  return Export_IO_Legal_Name(trimmed);
}

void LX_STL_Make_Binary_Header(char header[80]) {
  LX_DateTime t{};
  Lx_Get_Local_DateTime(&t);
  const std::string text = LX_Format("Converted by Tessaly's Vertexa, %02d/%02d/%s%02d %02d:%02d:%02d.", t.month + 1,
                                     t.day, t.year >= 100 ? "20" : "19", t.year % 100, t.hour, t.minute, t.second);
  std::memset(header, 0, 80);
  std::memcpy(header, text.data(), text.size() < 79 ? text.size() : 79);
}

int LX_STL_SLP_Write_Mesh_Data_SubEntryPoint(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats*) {
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", "LX_STL_SLP_Write_Mesh_Data_SubEntryPoint()",
                  name ? name : "", static_cast<int>(mesh->vertices.count));
  const std::int64_t facets = count_facets(mesh);
  const Block_Starts starts = block_starts(mesh, false);
  auto walk = [&](std::int64_t first, std::int64_t last, std::int64_t entry, auto&& write) {
    facets_of(mesh, first, last, entry, write);
  };
  if (stl_slp.binary_output && stl_slp.output_stl_file)
    return write_binary(mesh, starts, name ? name : "", facets, walk);
  return write_text(mesh, mesh, starts, name ? name : "", facets, walk);
}

int LX_STL_SLP_Write_Empty_Solid(const char* name) {
  auto walk = [](std::int64_t, std::int64_t, std::int64_t, auto&&) {};
  const Block_Starts none;
  if (stl_slp.binary_output && stl_slp.output_stl_file) return write_binary(nullptr, none, name, 0, walk);
  return write_text(nullptr, nullptr, none, name, 0, walk);
}

int LX_STL_SLP_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats* stats) {
  if (mesh->polygons > kAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", "LX_STL_SLP_Write_Mesh_Data()", "STL/SLP");
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  const int result = LX_STL_SLP_Write_Mesh_Data_SubEntryPoint(mesh, name, stats);
  if (stats) ++stats->objects;
  return result;
}

int LX_STL_Write_Lent_Mesh(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& matrix, const char* name,
                           Export_Stats* stats) {
  std::int64_t facets = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) facets += mesh->vertices_per_polygon[p] - 2;
  if (facets > kAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", "LX_STL_SLP_Write_Mesh_Data()", "STL/SLP");
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", "LX_STL_SLP_Write_Mesh_Data_SubEntryPoint()",
                  name ? name : "", static_cast<int>(mesh->vertices.count));
  const Block_Starts starts = block_starts(mesh, true);
  auto walk = [&](std::int64_t first, std::int64_t last, std::int64_t entry, auto&& write) {
    lent_facets_of(mesh, matrix, first, last, entry, write);
  };
  const int result = stl_slp.binary_output ? write_binary(mesh, starts, name ? name : "", facets, walk)
                                           : write_text(mesh, nullptr, starts, name ? name : "", facets, walk);
  if (stats) {
    ++stats->objects;
    if (result == 0) stats->polygons += facets;
  }
  return result;
}
