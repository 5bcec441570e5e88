// One mesh block of the OBJ file: the "v", "vt" and "vn" sections, the
// head lines (material, object and group names) and the "f" lines with
// vertex, texture and normal numbers that continue the file's running
// numbering, wrapped at the line length.
#include <cmath>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/wavefront/wave_export.h"
#include "translator/frontend/export_io.h"

namespace {

constexpr char kCaller[] = "LX_Wavefront_Write_Mesh_Data()";
constexpr std::int32_t kAnnounceAbove = 2000;
constexpr float kTextureZero = 1e-5f;

// "# <count> <what>" after a section, when comments are asked for.
void put_count_comment(Export_IO_File& out, std::int64_t count, const char* what) {
  out.Put("# ");
  out.Put_Int(count);
  out.Put(what);
}

bool interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

const char* surface_name(const Surface_Type* s) { return s && s->name ? s->name : "default"; }

void put_texture_number(Export_IO_File& out, float v) {
  if (std::fabs(v) < kTextureZero) {
    out.Put("0.0 ");
  } else {
    out.Put_F(v);
    out.Put(' ');
  }
}

// Writes one corner element into buf; returns its length.
std::size_t corner_element(char* buf, std::int64_t vertex, std::int64_t texture, std::int64_t normal) {
  char* p = Export_Format_Int(buf, vertex);
  if (texture > 0 && normal > 0) {
    *p++ = '/';
    p = Export_Format_Int(p, texture);
    *p++ = '/';
    p = Export_Format_Int(p, normal);
  } else if (texture > 0) {
    *p++ = '/';
    p = Export_Format_Int(p, texture);
  } else if (normal > 0) {
    *p++ = '/';
    *p++ = '/';
    p = Export_Format_Int(p, normal);
  }
  return static_cast<std::size_t>(p - buf);
}

}  // namespace

int LX_Wavefront_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh_slot, const char* instance_name,
                                 Wavefront_Index_Offsets* offsets) {
  Export_IO_File& out = *wave_obj;
  const bool comments = wave_out.output_comments != 0;
  const char* name = instance_name ? instance_name : "";
  if ((*mesh_slot)->polygons > kAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kCaller, "Wavefront");

  if (wave_out.optimize_texture_coords && (*mesh_slot)->textures.count > 0 &&
      LX_IndexedPolygons_Combine_Coordinates(Lt_TEXTURE, mesh_slot, &(*mesh_slot)->textures, 1e-5f) < 0)
    return 1;
  if (wave_out.optimize_normals && *mesh_slot && (*mesh_slot)->normals.count > 0 &&
      LX_IndexedPolygons_Combine_Coordinates(Lt_NORMAL, mesh_slot, &(*mesh_slot)->normals, 1e-5f) < 0)
    return 1;
  LX_IndexedPolygons_Struct* mesh = *mesh_slot;
  if (!mesh) return 1;
  // Attributes that are not wanted count as absent.
  const std::int64_t nt = wave_out.output_texture_coords ? mesh->textures.count : 0;
  const std::int64_t nn = wave_out.output_vertex_normals ? mesh->normals.count : 0;

  // Vertices.
  const std::int64_t nv = mesh->vertices.count;
  if (comments) {
    out.Put("\n# Coordinates for object '");
    out.Put(name);
    out.Put("'\n");
  }
  for (std::int64_t i = 0; i < nv; ++i) {
    if (interrupted(i, nv, 1000)) return 1;
    Export_IO_Output_ASCII_Vector_2(out, "v ", mesh->vertices.values[i], 1);
  }
  if (comments) put_count_comment(out, nv, " vertices\n");

  // Texture vertices.
  if (wave_out.output_texture_coords) {
    out.Newline();
    for (std::int64_t i = 0; i < nt; ++i) {
      if (interrupted(i, nt, 1000)) return 1;
      out.Put("vt ");
      put_texture_number(out, mesh->textures.values[i].x);
      put_texture_number(out, mesh->textures.values[i].y);
      out.Put("0.0\n");
    }
    if (comments) put_count_comment(out, nt, " texture vertices\n");
  }

  // Normals.
  if (wave_out.output_vertex_normals) {
    out.Newline();
    for (std::int64_t i = 0; i < nn; ++i) {
      if (interrupted(i, nn, 1000)) return 1;
      LdVector n = mesh->normals.values[i];
      if (wave_out.flip_all_normals) n = {-n.x, -n.y, -n.z};
      Export_IO_Output_ASCII_Vector_2(out, "vn ", n, 1);
    }
    if (comments) put_count_comment(out, nn, " normals\n");
  }

  // Head lines.
  expand_ip_surface_list(mesh);
  const Surface_Type* current = mesh->surfaces ? mesh->surfaces[0] : nullptr;
  if (wave_out.output_material_references) {
    out.Put("\nusemtl ");
    Export_IO_Output_ASCII_String(out, surface_name(current), 1, 0);
  }
  out.Newline();
  if (wave_out.output_object_names) {
    out.Put("o ");
    Export_IO_Output_ASCII_String(out, name, 1, 0);
  }
  if (wave_out.output_group_names) {
    out.Put("g ");
    Export_IO_Output_ASCII_String(out, name, 1, 0);
  }
  out.Put("\ns off\n");

  // Polygons.
  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t* ti = nt > 0 ? LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES) : nullptr;
  const std::int32_t* ni = nn > 0 ? LX_IP_Effective_Indices(mesh, LX_IP_NORMALS) : nullptr;
  const std::int32_t line_length = wave_out.line_length;
  char element[80];
  std::int64_t entry = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (interrupted(p, mesh->polygons, 250)) return 1;
    const Surface_Type* surface = mesh->surfaces ? mesh->surfaces[p] : nullptr;
    if (surface != current) {
      out.Put("usemtl ");
      Export_IO_Output_ASCII_String(out, surface_name(surface), 1, 0);
      current = surface;
    }
    out.Put("f ");
    std::int32_t column = 2;
    const std::int16_t n = mesh->vertices_per_polygon[p];
    for (std::int16_t k = 0; k < n; ++k, ++entry) {
      const std::int32_t v = vi[entry];
      if (v == LX_IP_HOLE) continue;  // holes are not written
      const std::int32_t t = ti ? ti[entry] : -1;
      const std::int32_t m = ni ? ni[entry] : -1;
      // With both attributes, a corner missing either gets neither.
      const bool both = ti && ni;
      const std::int64_t texture = (t >= 1 && (!both || m >= 1)) ? t + offsets->textures : 0;
      const std::int64_t normal = (m >= 1 && (!both || t >= 1)) ? m + offsets->normals : 0;
      const std::size_t length = corner_element(element, v + offsets->vertices, texture, normal);
      if (column + static_cast<std::int32_t>(length) > line_length) {
        out.Put(" \\\n    ");
        column = 4;
      } else {
        if (k > 0) out.Put(' ');
        column += static_cast<std::int32_t>(length);
      }
      out.Put(std::string_view(element, length));
    }
    out.Newline();
  }
  if (comments) put_count_comment(out, mesh->polygons, " polygons\n");

  offsets->vertices += nv;
  offsets->normals += nn;
  offsets->textures += nt;
  return out.Failed() ? 1 : 0;
}
