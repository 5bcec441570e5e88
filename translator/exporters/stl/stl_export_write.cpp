// Writing one solid of the STL and SLP exporter: the ASCII STL frame, the
// SLP frame with its colour and corner-normal lines, and the binary STL
// block (80-byte header, facet count, 50-byte facets, little-endian).
// STL has the scene's y axis as its z axis: points go out as (x, -z, y).
#include <cmath>
#include <cstring>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/stl/stl_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_names.h"

namespace {

constexpr std::int32_t kAnnounceAbove = 2000;
constexpr std::int32_t kPollEvery = 4000;

LdVector stl_axes(const LdVector& v) { return {v.x, -v.z, v.y}; }

// One facet of a polygon: the corners' 0-based positions in the index
// arrays, in writing order.
struct Facet {
  std::int64_t corner[3];
};

// The facet normal: Newell normal of the polygon, negated once when the
// orientation is reversed or the normals flipped.
LdVector facet_normal(const LX_IndexedPolygons_Struct* mesh, std::int64_t first, std::int16_t count) {
  float n[3];
  make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + first, count, n, mesh->vertices.count);
  LdVector normal{n[0], n[1], n[2]};
  if (stl_slp.reverse_poly_orientation || stl_slp.flip_normals) normal = {-n[0], -n[1], -n[2]};
  return normal;
}

const LdVector& vertex_at(const LX_IndexedPolygons_Struct* mesh, std::int64_t entry) {
  return mesh->vertices.values[mesh->vertices.indices[entry] - 1];
}

// Calls write(facet) for every triangle of every polygon (a fan when a
// polygon has more than three corners); false when asked to stop.
template <typename Write>
bool for_each_facet(const LX_IndexedPolygons_Struct* mesh, std::int64_t facets, Write&& write) {
  std::int64_t entry = 0, done = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    // Corners up to a hole marker; holes are not written.
    std::int16_t outer = 0;
    while (outer < n && mesh->vertices.indices[entry + outer] != LX_IP_HOLE) ++outer;
    const LdVector normal = facet_normal(mesh, entry, outer);
    for (std::int16_t k = 1; k + 1 < outer; ++k, ++done) {
      if (done % kPollEvery == 0 &&
          LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(done), static_cast<int>(facets)))
        return false;
      Facet f{{entry, entry + k, entry + k + 1}};
      if (stl_slp.reverse_poly_orientation) std::swap(f.corner[0], f.corner[2]);
      write(p, f, normal);
    }
    entry += n;
  }
  return true;
}

std::int64_t count_facets(const LX_IndexedPolygons_Struct* mesh) {
  std::int64_t facets = 0, entry = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    std::int16_t outer = 0;
    while (outer < n && mesh->vertices.indices[entry + outer] != LX_IP_HOLE) ++outer;
    if (outer >= 3) facets += outer - 2;
    entry += n;
  }
  return facets;
}

void put_float(char*& at, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) *at++ = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

int write_binary(const LX_IndexedPolygons_Struct* mesh, const char* name, std::int64_t facets) {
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
  const bool finished = for_each_facet(mesh, facets, [&](std::int32_t, const Facet& f, const LdVector& normal) {
    char record[50];
    char* at = record;
    const LdVector n = stl_axes(normal);
    put_float(at, n.x), put_float(at, n.y), put_float(at, n.z);
    for (std::int64_t c : f.corner) {
      const LdVector v = stl_axes(vertex_at(mesh, c));
      put_float(at, v.x), put_float(at, v.y), put_float(at, v.z);
    }
    *at++ = 0;
    *at++ = 0;
    out.Put_Bytes(record, sizeof record);
  });
  return finished ? 0 : 1;
}

int write_text(const LX_IndexedPolygons_Struct* mesh, const char* name, std::int64_t facets) {
  Export_IO_File& out = *stl_slp_out;
  const bool stl = stl_slp.output_stl_file != 0;
  std::string unique = LX_STL_SLP_Make_Solid_Name(Export_IO_Legal_Name(name ? name : ""));
  LX_Export_MakeNameUnique(Lt_INSTANCE, unique.c_str(), unique, 1, 1);
  out.Put("solid ");
  Export_IO_Output_ASCII_String(out, unique.c_str(), 1, 0);
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", "LX_STL_SLP_Write_Mesh_Data_SubEntryPoint()",
                  unique.c_str(), static_cast<int>(facets));

  const std::int32_t* normal_indices = LX_IP_Effective_Indices(mesh, LX_IP_NORMALS);
  const bool corner_normals = !stl && mesh->normals.count > 0 && normal_indices;
  const bool colours = !stl && mesh->surfaces;
  const Surface_Type* previous = nullptr;
  bool first = true;
  const bool finished = for_each_facet(mesh, facets, [&](std::int32_t p, const Facet& f, const LdVector& normal) {
    if (stl) {
      Export_IO_Output_ASCII_Vector(out, "  facet normal", stl_axes(normal), 1);
    } else {
      const Surface_Type* surface = colours ? mesh->surfaces[p] : nullptr;
      if (colours && (first || surface != previous)) {
        const LdColor colour = surface ? LdColor{surface->colour.r, surface->colour.g, surface->colour.b}
                                       : LdColor{1.0f, 1.0f, 1.0f};
        Export_IO_Output_ASCII_Color(out, "  color", colour, 1.0f, 1);
      }
      previous = surface;
      first = false;
      out.Put("  facet\n");
      if (corner_normals) {
        for (std::int64_t c : f.corner) {
          const std::int32_t k = normal_indices[c];
          LdVector n = k >= 1 && k <= mesh->normals.count ? mesh->normals.values[k - 1] : normal;
          if (stl_slp.flip_normals) n = {-n.x, -n.y, -n.z};
          Export_IO_Output_ASCII_Vector(out, "      normal", n, 1);
        }
      }
    }
    out.Put("    outer loop\n");
    for (std::int64_t c : f.corner) {
      const LdVector& v = vertex_at(mesh, c);
      Export_IO_Output_ASCII_Vector(out, "      vertex", stl ? stl_axes(v) : v, 1);
    }
    out.Put("    endloop\n  endfacet\n");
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
  if (stl_slp.binary_output && stl_slp.output_stl_file) return write_binary(mesh, name ? name : "", facets);
  return write_text(mesh, name ? name : "", facets);
}

int LX_STL_SLP_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats* stats) {
  if (mesh->polygons > kAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", "LX_STL_SLP_Write_Mesh_Data()", "STL/SLP");
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  const int result = LX_STL_SLP_Write_Mesh_Data_SubEntryPoint(mesh, name, stats);
  if (stats) ++stats->objects;
  return result;
}
