// One mesh block of the OBJ file: the "v", "vt" and "vn" sections, the
// head lines (material, object and group names) and the "f" lines with
// vertex, texture and normal numbers that continue the file's running
// numbering, wrapped at the line length.
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/wavefront/wave_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_io_blocks.h"

namespace {

constexpr char kCaller[] = "LX_Wavefront_Write_Mesh_Data()";
constexpr std::int32_t kAnnounceAbove = 2000;
constexpr float kTextureZero = 1e-5f;
// Texture vertices and normals this close in every component are one.
constexpr float kWeldTolerance = 1e-5f;

// "# <count> <what>" after a section, when comments are asked for.
void put_count_comment(Export_IO_File& out, std::int64_t count, const char* what) {
  out.Put("# ");
  out.Put_Int(count);
  out.Put(what);
}

// Asked before each block of lines: true when the user wants to stop.
bool interrupted(std::int64_t i, std::int64_t count) {
  return LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count)) != 0;
}

// Lines per block made on a worker: some 64 KB of text, so that the
// blocks under way stay in the processors' caches.
constexpr std::int64_t kPointsPerBlock = 2048;
constexpr std::int64_t kFacesPerBlock = 4096;

const char* surface_name(const Surface_Type* s) {
  return LX_Wavefront_Material_Name(s && s->name ? s->name : "default").c_str();
}

char* put_texture_number(char* p, float v) {
  if (std::fabs(v) < kTextureZero) {
    std::memcpy(p, "0.0 ", 4);
    return p + 4;
  }
  p = Export_Format_F(p, v);
  *p = ' ';
  return p + 1;
}

// "<prefix> x y z \n" in the short "%f" form.
void put_point_line(Export_IO_Block& block, std::string_view prefix, const LdVector& v) {
  char* p = block.Room(prefix.size() + 1 + kExportVectorFRoom + 1);
  std::memcpy(p, prefix.data(), prefix.size());
  p += prefix.size();
  *p++ = ' ';
  p = Export_Format_Vector_Short_F(p, v);
  *p++ = '\n';
  block.Advance(p);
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

// What the blocks of "f" lines start from: for each block of polygons its
// first entry in the index arrays and its first surface change, and every
// change of surface with the material name written for it.
struct Face_Plan {
  struct Change {
    std::int64_t polygon;
    const char* name;
  };
  std::vector<std::int64_t> entry;
  std::vector<std::size_t> change;
  std::vector<Change> changes;
};

template <typename SurfaceOf>
Face_Plan plan_faces(const LX_IndexedPolygons_Struct* mesh, SurfaceOf&& surface_of, const Surface_Type* current) {
  Face_Plan plan;
  std::int64_t entry = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (p % kFacesPerBlock == 0) {
      plan.entry.push_back(entry);
      plan.change.push_back(plan.changes.size());
    }
    const Surface_Type* surface = surface_of(p);
    if (surface != current) {
      plan.changes.push_back({p, surface_name(surface)});
      current = surface;
    }
    entry += mesh->vertices_per_polygon[p];
  }
  return plan;
}

// What one mesh block is written from: the polygons, their vertex indices
// and points (moved by the matrix on the way when there is one), and the
// texture vertices and normals to write with their index arrays.
struct Block {
  const LX_IndexedPolygons_Struct* shape = nullptr;
  const LdMatrix* matrix = nullptr;
  const LdVector* textures = nullptr;
  std::int64_t nt = 0;
  const std::int32_t* ti = nullptr;
  const LdVector* normals = nullptr;
  std::int64_t nn = 0;
  const std::int32_t* ni = nullptr;
};

// Writes the block; surface_of(p) is polygon p's surface, asked for with p
// never going down. 0, or 1 on interruption or a failed write.
template <typename SurfaceOf>
int write_block(const Block& b, SurfaceOf&& surface_of, const char* name, Wavefront_Index_Offsets* offsets) {
  Export_IO_File& out = *wave_obj;
  const bool comments = wave_out.output_comments != 0;
  const LX_IndexedPolygons_Struct* mesh = b.shape;
  const std::int64_t nt = b.nt, nn = b.nn;

  // Vertices.
  const std::int64_t nv = mesh->vertices.count;
  if (comments) {
    out.Put("\n# Coordinates for object '");
    out.Put(name);
    out.Put("'\n");
  }
  const LdVector* points = mesh->vertices.values;
  if (!Export_IO_Write_Blocks(
          out, nv, kPointsPerBlock,
          [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
            for (std::int64_t i = first; i < last; ++i)
              put_point_line(block, "v ", b.matrix ? LX_IP_Transform_Point(*b.matrix, points[i]) : points[i]);
          },
          [&](std::int64_t i) { return interrupted(i, nv); }))
    return 1;
  if (comments) put_count_comment(out, nv, " vertices\n");

  // Texture vertices.
  if (wave_out.output_texture_coords) {
    out.Newline();
    if (!Export_IO_Write_Blocks(
            out, nt, kPointsPerBlock,
            [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
              for (std::int64_t i = first; i < last; ++i) {
                char* p = block.Room(3 + 2 * (kExportNumberRoom + 1) + 4);
                std::memcpy(p, "vt ", 3);
                p = put_texture_number(p + 3, b.textures[i].x);
                p = put_texture_number(p, b.textures[i].y);
                std::memcpy(p, "0.0\n", 4);
                block.Advance(p + 4);
              }
            },
            [&](std::int64_t i) { return interrupted(i, nt); }))
      return 1;
    if (comments) put_count_comment(out, nt, " texture vertices\n");
  }

  // Normals.
  if (wave_out.output_vertex_normals) {
    out.Newline();
    const bool flip = wave_out.flip_all_normals != 0;
    if (!Export_IO_Write_Blocks(
            out, nn, kPointsPerBlock,
            [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
              for (std::int64_t i = first; i < last; ++i) {
                const LdVector& n = b.normals[i];
                put_point_line(block, "vn ", flip ? LdVector{-n.x, -n.y, -n.z} : n);
              }
            },
            [&](std::int64_t i) { return interrupted(i, nn); }))
      return 1;
    if (comments) put_count_comment(out, nn, " normals\n");
  }

  // Head lines.
  const Surface_Type* current = surface_of(0);
  if (wave_out.output_material_references) {
    out.Put("\nusemtl ");
    out.Put(surface_name(current));  // already legal, and unique
    out.Newline();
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

  // Polygons. The surfaces are settled and the material names given out
  // in the polygons' order first, here; the blocks then only read them.
  const Face_Plan plan = plan_faces(mesh, surface_of, current);
  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t* ti = nt > 0 ? b.ti : nullptr;
  const std::int32_t* ni = nn > 0 ? b.ni : nullptr;
  const std::int32_t line_length = wave_out.line_length;
  const Wavefront_Index_Offsets base = *offsets;
  if (!Export_IO_Write_Blocks(
          out, mesh->polygons, kFacesPerBlock,
          [&](std::int64_t first, std::int64_t last, Export_IO_Block& block) {
            const std::size_t at_block = static_cast<std::size_t>(first / kFacesPerBlock);
            std::int64_t entry = plan.entry[at_block];
            std::size_t change = plan.change[at_block];
            char element[80];
            for (std::int64_t p = first; p < last; ++p) {
              if (change < plan.changes.size() && plan.changes[change].polygon == p) {
                block.Put("usemtl ");
                block.Put(plan.changes[change].name);
                block.Put('\n');
                ++change;
              }
              block.Put("f ");
              std::int32_t column = 2;
              const std::int16_t n = mesh->vertices_per_polygon[p];
              for (std::int16_t k = 0; k < n; ++k, ++entry) {
                const std::int32_t v = vi[entry];
                if (v == LX_IP_HOLE) continue;  // holes are not written
                const std::int32_t t = ti ? ti[entry] : -1;
                const std::int32_t m = ni ? ni[entry] : -1;
                // With both attributes, a corner missing either gets neither.
                const bool both = ti && ni;
                const std::int64_t texture = (t >= 1 && (!both || m >= 1)) ? t + base.textures : 0;
                const std::int64_t normal = (m >= 1 && (!both || t >= 1)) ? m + base.normals : 0;
                const std::size_t length = corner_element(element, v + base.vertices, texture, normal);
                if (column + static_cast<std::int32_t>(length) > line_length) {
                  block.Put(" \\\n    ");
                  column = 4;
                } else {
                  if (k > 0) block.Put(' ');
                  column += static_cast<std::int32_t>(length);
                }
                block.Put(std::string_view(element, length));
              }
              block.Put('\n');
            }
          },
          [&](std::int64_t p) { return interrupted(p, mesh->polygons); }))
    return 1;
  if (comments) put_count_comment(out, mesh->polygons, " polygons\n");

  offsets->vertices += nv;
  offsets->normals += nn;
  offsets->textures += nt;
  return out.Failed() ? 1 : 0;
}

// An attribute made for a lent mesh, freed on the way out.
struct Lent_Attribute {
  LX_IP_Attribute a{};
  ~Lent_Attribute() {
    Lx_Free_Memory(a.values);
    Lx_Free_Memory(a.indices);
  }
};

}  // namespace

int LX_Wavefront_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh_slot, const char* instance_name,
                                 Wavefront_Index_Offsets* offsets) {
  const char* name = instance_name ? instance_name : "";
  if ((*mesh_slot)->polygons > kAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kCaller, "Wavefront");

  if (wave_out.optimize_texture_coords && (*mesh_slot)->textures.count > 0 &&
      LX_IndexedPolygons_Combine_Coordinates(Lt_TEXTURE, mesh_slot, &(*mesh_slot)->textures, kWeldTolerance) < 0)
    return 1;
  if (wave_out.optimize_normals && *mesh_slot && (*mesh_slot)->normals.count > 0 &&
      LX_IndexedPolygons_Combine_Coordinates(Lt_NORMAL, mesh_slot, &(*mesh_slot)->normals, kWeldTolerance) < 0)
    return 1;
  LX_IndexedPolygons_Struct* mesh = *mesh_slot;
  if (!mesh) return 1;
  // Attributes that are not wanted count as absent.
  Block b;
  b.shape = mesh;
  b.nt = wave_out.output_texture_coords ? mesh->textures.count : 0;
  b.textures = mesh->textures.values;
  b.ti = b.nt > 0 ? LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES) : nullptr;
  b.nn = wave_out.output_vertex_normals ? mesh->normals.count : 0;
  b.normals = mesh->normals.values;
  b.ni = b.nn > 0 ? LX_IP_Effective_Indices(mesh, LX_IP_NORMALS) : nullptr;
  LX_IP_Settled_Surfaces settled(mesh);
  return write_block(
      b, [&](std::int32_t p) -> const Surface_Type* { return mesh->surfaces ? settled.At(p) : nullptr; }, name,
      offsets);
}

int LX_Wavefront_Write_Lent_Mesh(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& matrix,
                                 const char* instance_name, Wavefront_Index_Offsets* offsets) {
  const char* name = instance_name ? instance_name : "";
  if (mesh->polygons > kAnnounceAbove) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kCaller, "Wavefront");
  // Texture vertices and normals as the copy would have them, welded as
  // the copy would be; the points and polygons are read where they are.
  Lent_Attribute textures, normals;
  if (wave_out.output_texture_coords &&
      LX_IP_Lent_Attribute(mesh, LX_IP_TEXTURES, &matrix, wave_out.optimize_texture_coords != 0, kWeldTolerance,
                           &textures.a) != 0)
    return 1;
  if (wave_out.output_vertex_normals &&
      LX_IP_Lent_Attribute(mesh, LX_IP_NORMALS, &matrix, wave_out.optimize_normals != 0, kWeldTolerance,
                           &normals.a) != 0)
    return 1;
  Block b;
  b.shape = mesh;
  b.matrix = &matrix;
  b.nt = textures.a.count;
  b.textures = textures.a.values;
  b.ti = textures.a.indices ? textures.a.indices : LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES);
  b.nn = normals.a.count;
  b.normals = normals.a.values;
  b.ni = normals.a.indices ? normals.a.indices : LX_IP_Effective_Indices(mesh, LX_IP_NORMALS);
  LX_IP_Settled_Surfaces settled(mesh);
  return write_block(
      b, [&](std::int32_t p) -> const Surface_Type* { return settled.At(p); }, name, offsets);
}
