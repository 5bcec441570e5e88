// One DirectX Mesh: its frame, vertices, faces, material list, normals,
// vertex colours and texture coordinates, in text or as binary tokens.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/directx/xof_export.h"
#include "translator/frontend/export_number_format.h"

namespace {

constexpr char kMeshCaller[] = "LX_XOF_Write_Mesh_Data()";

// Asks at item 0 and then once per stretch of that many items, so that long lists stay
// interruptible without a call for each item. A true result makes the writers return false and the
// mesh fail.
bool interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

char* put_f(char* p, double v) { return Export_Format_F(p, v); }

// A missing surface and the marker for an inherited one both end as the default surface, so the
// material list has no gap.
Surface_Type* effective_surface(Surface_Type* s) {
  if (!s || (s->name && std::strcmp(s->name, LX_INHERITED_SURFACE_MARKER) == 0)) return LX_Default_Surface();
  return s;
}

// Polygon corners in the written order: last to first unless the stored
// order is asked for. Hole markers (none in collected meshes) are skipped.
template <typename Visit>
void for_each_corner(const std::int32_t* entries, std::int16_t n, const std::int32_t* vertex_entries, Visit visit) {
  // Faces and their normals both go through this order, so the third normal index of a face
  // belongs to its third vertex. Stored corners 1, 2, 3 are visited as 3, 2, 1 when
  // reverse_poly_orientation is 0, and as stored otherwise.
  const bool stored = xof.options.reverse_poly_orientation != 0;
  for (std::int16_t k = 0; k < n; ++k) {
    const std::int16_t at = stored ? k : static_cast<std::int16_t>(n - 1 - k);
    if (vertex_entries[at] == LX_IP_HOLE) continue;
    visit(entries[at]);
  }
}

// Has to skip the same corners as for_each_corner: the count is written ahead of the entries and,
// in text, decides which one takes the closing ';'.
std::int16_t corner_count(const std::int32_t* vertex_entries, std::int16_t n) {
  std::int16_t count = 0;
  for (std::int16_t k = 0; k < n; ++k)
    if (vertex_entries[k] != LX_IP_HOLE) ++count;
  return count;
}

// Faces (or face normals): per polygon its corner count and the 0-based
// entries of `entries`. Text lines start with `indent`.
bool write_face_list(const LX_IndexedPolygons_Struct* mesh, const std::int32_t* entries, const char* indent) {
  Export_IO_File& out = *xof.out;
  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t polygons = mesh->polygons;
  if (xof_binary()) {
    // A binary list states its length first, hence this extra pass: 1 for the polygon count, then
    // for each polygon 1 plus its corners. Two triangles make 1 + 4 + 4 = 9. In text the callers
    // write the polygon count instead.
    std::int64_t total = 1;
    std::int64_t at = 0;
    for (std::int32_t p = 0; p < polygons; ++p) {
      total += 1 + corner_count(vi + at, mesh->vertices_per_polygon[p]);
      at += mesh->vertices_per_polygon[p];
    }
    LX_XOF_Bin_List_Head(XOF_TOKEN_INTEGER_LIST, total);
    LX_XOF_Bin_Dword(static_cast<std::uint32_t>(polygons));
  }
  // Offset of the current polygon in the flat index arrays; it moves on by the stored corners,
  // holes included, not by those written.
  std::int64_t at = 0;
  const std::size_t indent_length = std::strlen(indent);
  for (std::int32_t p = 0; p < polygons; ++p) {
    if (interrupted(p, polygons, 4000)) return false;
    const std::int16_t n = mesh->vertices_per_polygon[p];
    const std::int16_t corners = corner_count(vi + at, n);
    if (xof_binary()) {
      LX_XOF_Bin_Dword(static_cast<std::uint32_t>(corners));
      for_each_corner(entries + at, n, vi + at,
                      [](std::int32_t e) { LX_XOF_Bin_Dword(static_cast<std::uint32_t>(e - 1)); });
    } else {
      char* p0 = out.Room(indent_length + 8);
      std::memcpy(p0, indent, indent_length);
      char* q = Export_Format_Int(p0 + indent_length, corners);
      *q++ = ';';
      out.Advance(q);
      std::int16_t written = 0;
      // A triangle comes out as "3;2,1,0;" followed by ',', or by another ';' after the last
      // polygon.
      for_each_corner(entries + at, n, vi + at, [&](std::int32_t e) {
        char* r = out.Room(kExportIntRoom + 2);
        r = Export_Format_Int(r, e - 1);
        *r++ = ++written == corners ? ';' : ',';
        out.Advance(r);
      });
      out.Put(p + 1 == polygons ? ";\n" : ",\n");
    }
    at += n;
  }
  return true;
}

// A vertex of the file: object space as it is, else scaled and (left-handed) z negated.
// The inverse pivot matrix of the animated instance being written, or null.
const LdMatrix* mesh_pivot_inverse = nullptr;

// Points are rows multiplied by the matrix on their right, with the translation in its fourth row;
// no division by a fourth coordinate takes place.
LdVector transform_point(const LdVector& v, const LdMatrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

LdVector file_position(LdVector v) {
  // The pivot comes first, while the vertex is still unscaled. With a scale of 2 and the
  // conversion on, (1, 2, 3) then becomes (2, 4, -6); in object space neither scale nor flip is
  // applied.
  if (mesh_pivot_inverse) v = transform_point(v, *mesh_pivot_inverse);
  if (xof.object_space) return v;
  const float s = xof.options.world_scale_factor;
  const float zs = xof.options.convert_rhcs2lhcs ? -s : s;
  return {v.x * s, v.y * s, v.z * zs};
}

bool write_vertices(const LX_IndexedPolygons_Struct* mesh) {
  Export_IO_File& out = *xof.out;
  const std::int64_t n = mesh->vertices.count;
  if (xof_binary()) {
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    LX_XOF_Bin_Integer_List(1, &count);
    LX_XOF_Bin_List_Head(XOF_TOKEN_FLOAT_LIST, 3 * n);
  } else {
    out.Printf("\t%lld;\t\t// %lld vertices\n", static_cast<long long>(n), static_cast<long long>(n));
  }
  for (std::int64_t i = 0; i < n; ++i) {
    if (interrupted(i, n, 1000)) return false;
    const LdVector v = file_position(mesh->vertices.values[i]);
    if (xof_binary()) {
      LX_XOF_Bin_Float(v.x);
      LX_XOF_Bin_Float(v.y);
      LX_XOF_Bin_Float(v.z);
      continue;
    }
    char* p = out.Room(3 * kExportNumberRoom + 8);
    *p++ = '\t';
    p = put_f(p, v.x);
    *p++ = ';';
    p = put_f(p, v.y);
    *p++ = ';';
    p = put_f(p, v.z);
    *p++ = ';';
    out.Advance(p);
    out.Put(i + 1 == n ? ";\n" : ",\n");
  }
  return true;
}

// The material list: every face's number of its surface, in order of first
// appearance, and those surfaces' materials (by reference in text when
// the material block wrote them, else in full).
void write_material_reference(Surface_Type* surface, Export_Stats* stats) {
  // Binary materials are written without names, so there is nothing to refer to and each mesh
  // carries its materials in full. In text a name is missing when the material block was not
  // written or left this surface out.
  const std::string* name = xof_binary() ? nullptr : LX_XOF_Lookup_Material_Name(surface->name);
  if (name) {
    xof.out->Put("\t\t{");
    LX_XOF_Write_Name(*name);
    xof.out->Put("}\n");
    return;
  }
  std::int32_t count = 0;
  LX_XOF_Write_Material(surface, &count, true);
  // Copies written in full count as surfaces too, so one surface used by two binary meshes adds
  // two here.
  if (stats) stats->surfaces += count;
}

bool write_material_list(LX_IndexedPolygons_Struct* mesh, Export_Stats* stats) {
  Export_IO_File& out = *xof.out;
  const std::int32_t polygons = mesh->polygons;
  LX_IP_Settled_Surfaces settled(mesh);
  std::vector<Surface_Type*> surfaces;  // this mesh's, in first-appearance order
  std::vector<std::uint32_t> numbers(static_cast<std::size_t>(polygons));
  Surface_Type* last = nullptr;
  std::uint32_t last_number = 0;
  for (std::int32_t p = 0; p < polygons; ++p) {
    Surface_Type* s = effective_surface(mesh->surfaces ? settled.At(p) : nullptr);
    // The search is skipped while neighbouring polygons share a surface; the test for an empty
    // list makes the first polygon register its surface whatever last starts as. For surfaces A,
    // A, B, A the numbers are 0, 0, 1, 0.
    if (s != last || surfaces.empty()) {
      const auto found = std::find(surfaces.begin(), surfaces.end(), s);
      // Taken before push_back, which invalidates found. For a new surface the end position is the
      // very number it is about to get.
      last_number = static_cast<std::uint32_t>(found - surfaces.begin());
      if (found == surfaces.end()) surfaces.push_back(s);
      last = s;
    }
    numbers[static_cast<std::size_t>(p)] = last_number;
  }
  // A mesh with no polygons still names one material, so the list is not empty.
  if (surfaces.empty()) surfaces.push_back(LX_Default_Surface());

  // Every face gets its number, one material or many: the short list of
  // one number for all faces is refused by readers that match the list to
  // the faces (the OpenSceneGraph plug-in reads no mesh of such a file).

  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("MeshMaterialList", nullptr);
    // Two more than the faces, for the two counts that lead the list: 12 faces make 14.
    LX_XOF_Bin_List_Head(XOF_TOKEN_INTEGER_LIST, static_cast<std::int64_t>(polygons) + 2);
    LX_XOF_Bin_Dword(static_cast<std::uint32_t>(surfaces.size()));
    LX_XOF_Bin_Dword(static_cast<std::uint32_t>(polygons));
    for (std::int32_t p = 0; p < polygons; ++p) {
      if (interrupted(p, polygons, 4000)) return false;
      LX_XOF_Bin_Dword(numbers[static_cast<std::size_t>(p)]);
    }
  } else {
    out.Printf("\n\tMeshMaterialList {\n\t\t%zu; // Number of unique materials\n\t\t%ld; // Number of faces\n",
               surfaces.size(), static_cast<long>(polygons));
    // One number a line: readers that take the list line by line (the
    // OpenSceneGraph plug-in) misread numbers run together on a line.
    for (std::int32_t p = 0; p < polygons; ++p) {
      if (interrupted(p, polygons, 4000)) return false;
      char* e = out.Room(kExportIntRoom + 8);
      *e++ = '\t';
      *e++ = '\t';
      e = Export_Format_Int(e, numbers[static_cast<std::size_t>(p)]);
      if (p + 1 == polygons) *e++ = ';';
      *e++ = p + 1 == polygons ? ';' : ',';
      out.Advance(e);
      out.Newline();
    }
  }
  for (Surface_Type* s : surfaces) write_material_reference(s, stats);
  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("\t} // End of MeshMaterialList\n");
  }
  return true;
}

bool write_normals(LX_IndexedPolygons_Struct** slot) {
  // Combining works through the slot and may exchange the mesh, so mesh is read from it only
  // afterwards; a negative result is a failure.
  if (LX_IndexedPolygons_Combine_Coordinates(Lt_NORMAL, slot, &(*slot)->normals, 1e-6f) < 0) return false;
  LX_IndexedPolygons_Struct* mesh = *slot;
  // Corners the collection left without a normal get their face's.
  if (!mesh->normals.shared) LX_RemoveNegativeIndicesFromNormalArray(mesh);
  Export_IO_File& out = *xof.out;
  const std::int64_t n = mesh->normals.count;
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("MeshNormals", nullptr);
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    LX_XOF_Bin_Integer_List(1, &count);
    LX_XOF_Bin_List_Head(XOF_TOKEN_FLOAT_LIST, 3 * n);
  } else {
    out.Printf("\n\tMeshNormals {\n\t\t%lld; // %lld normals\n", static_cast<long long>(n),
               static_cast<long long>(n));
  }
  const bool flip = xof.options.flip_all_normals != 0;
  // Normals follow what file_position does to the vertices: z is negated here only where it is
  // negated there.
  const bool negate_z = xof.options.convert_rhcs2lhcs && !xof.object_space;
  for (std::int64_t i = 0; i < n; ++i) {
    if (interrupted(i, n, 1000)) return false;
    LdVector v = mesh->normals.values[i];
    if (mesh_pivot_inverse) {
      // A normal is a direction, so the translation is taken out before turning it. The length is
      // brought back to 1 afterwards, since the matrix may scale; a zero normal is left alone to
      // avoid dividing by zero.
      LdMatrix turn = *mesh_pivot_inverse;
      turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
      v = transform_point(v, turn);
      const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      if (length > 0) v = {v.x / length, v.y / length, v.z / length};
    }
    // The two changes stack: with both on, (0.6, 0, 0.8) ends as (-0.6, 0, 0.8).
    if (flip) v = {-v.x, -v.y, -v.z};
    if (negate_z) v.z = -v.z;
    if (xof_binary()) {
      LX_XOF_Bin_Float(v.x);
      LX_XOF_Bin_Float(v.y);
      LX_XOF_Bin_Float(v.z);
      continue;
    }
    char* p = out.Room(3 * kExportNumberRoom + 8);
    *p++ = '\t';
    *p++ = '\t';
    p = put_f(p, v.x);
    *p++ = ';';
    p = put_f(p, v.y);
    *p++ = ';';
    p = put_f(p, v.z);
    *p++ = ';';
    out.Advance(p);
    out.Put(i + 1 == n ? ";\n" : ",\n");
  }
  if (!xof_binary())
    out.Printf("\n\t\t%ld;\t\t// %ld faces\n", static_cast<long>(mesh->polygons), static_cast<long>(mesh->polygons));
  if (!write_face_list(mesh, LX_IP_Effective_Indices(mesh, LX_IP_NORMALS), "\t\t")) return false;
  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("\t}  // End of Normals\n");
  }
  return true;
}

bool write_vertex_colors(LX_IndexedPolygons_Struct** slot) {
  if (LX_IndexedPolygons_Combine_Coordinates(Lt_COLOR, slot, &(*slot)->colors, 1e-6f) < 0) return false;
  const LX_IndexedPolygons_Struct* mesh = *slot;
  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t* ci = LX_IP_Effective_Indices(mesh, LX_IP_COLORS);
  // (vertex, colour) pairs of the corners of real faces, each pair once;
  // a vertex's later colours come first.
  struct Pair {
    std::int32_t vertex, colour;
    std::int64_t order;
  };
  std::vector<Pair> pairs;
  pairs.reserve(static_cast<std::size_t>(mesh->indices));
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    // Polygons of fewer than three corners add no colours, and holes and corners without a colour
    // are passed over; indices are 1-based, so 0 or less means none.
    if (n > 2)
      for (std::int16_t k = 0; k < n; ++k)
        if (vi[at + k] != LX_IP_HOLE && vi[at + k] > 0 && ci[at + k] > 0)
          pairs.push_back({vi[at + k], ci[at + k], at + k});
    at += n;
  }
  // Equal pairs have to be neighbours for the next loop to drop repeats. Being stable, the sort
  // keeps the earliest corner first, and that one survives.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.vertex != b.vertex ? a.vertex < b.vertex : a.colour < b.colour;
  });
  std::vector<Pair> unique;
  for (const Pair& pr : pairs)
    if (unique.empty() || unique.back().vertex != pr.vertex || unique.back().colour != pr.colour)
      unique.push_back(pr);
  // Now later corners come first within a vertex. Vertex 5 with colour 2 at corner 0, colour 3 at
  // corner 4 and colour 2 at corner 9 leaves two pairs, written as colour 3, then colour 2.
  std::stable_sort(unique.begin(), unique.end(), [](const Pair& a, const Pair& b) {
    return a.vertex != b.vertex ? a.vertex < b.vertex : a.order > b.order;
  });

  Export_IO_File& out = *xof.out;
  const std::int64_t count = static_cast<std::int64_t>(unique.size());
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("MeshVertexColors", nullptr);
    const std::uint32_t c = static_cast<std::uint32_t>(count);
    LX_XOF_Bin_Integer_List(1, &c);
  } else {
    out.Printf("\n\tMeshVertexColors {\n\t\t%lld; // %lld vertex colors\n", static_cast<long long>(count),
               static_cast<long long>(count));
  }
  for (std::int64_t i = 0; i < count; ++i) {
    if (interrupted(i, count, 1000)) return false;
    const Pair& pr = unique[static_cast<std::size_t>(i)];
    const LdVector& c = mesh->colors.values[pr.colour - 1];
    if (xof_binary()) {
      const std::uint32_t index = static_cast<std::uint32_t>(pr.vertex - 1);
      // In binary each entry is an integer list of one index followed by a float list of four,
      // unlike the vertices, which share one float list. The alpha is fixed at 1.
      LX_XOF_Bin_Integer_List(1, &index);
      const float rgba[4] = {c.x, c.y, c.z, 1.0f};
      LX_XOF_Bin_Float_List(4, rgba);
      continue;
    }
    out.Put("\t\t");
    out.Put_Int(pr.vertex - 1);
    out.Put("; ");
    out.Put_F(c.x);
    out.Put(';');
    out.Put_F(c.y);
    out.Put(';');
    out.Put_F(c.z);
    out.Put(";1.0;");
    out.Put(i + 1 == count ? ";\n" : ",\n");
  }
  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("\t}  // End of Vertex Colors\n");
  }
  return true;
}

bool write_texture_coords(const LX_IndexedPolygons_Struct* mesh) {
  Export_IO_File& out = *xof.out;
  const bool invert = xof.options.invert_texture_v_coords != 0;
  // Relies on LX_XOF_Write_Mesh_Data having split the vertices under the same option, before they
  // were written, so that coordinate i belongs to vertex i.
  const bool one_per_vertex = xof.options.allow_geometry_mods_for_uv != 0;
  // Without vertex splitting: each vertex takes the coordinate of its last
  // corner (none: -1).
  std::vector<std::int32_t> table;
  std::int64_t n = mesh->textures.count;
  if (!one_per_vertex) {
    n = mesh->vertices.count;
    table.assign(static_cast<std::size_t>(n), -1);
    const std::int32_t* vi = mesh->vertices.indices;
    const std::int32_t* ti = LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES);
    for (std::int64_t k = 0; k < mesh->indices; ++k) {
      if (vi[k] < 1 || vi[k] > n) continue;
      // Later corners overwrite earlier ones: a vertex met with coordinates 7 and then 9 keeps 8,
      // the 0-based form of 9, and a last corner without a valid coordinate sets it back to -1.
      table[static_cast<std::size_t>(vi[k] - 1)] = ti[k] >= 1 && ti[k] <= mesh->textures.count ? ti[k] - 1 : -1;
    }
  }
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("MeshTextureCoords", nullptr);
    const std::uint32_t c = static_cast<std::uint32_t>(n);
    LX_XOF_Bin_Integer_List(1, &c);
    LX_XOF_Bin_List_Head(XOF_TOKEN_FLOAT_LIST, 2 * n);
  } else {
    out.Put("\n\tMeshTextureCoords {\n");
    out.Printf("\t\t%lld; // %lld texture coords\n", static_cast<long long>(n), static_cast<long long>(n));
  }
  for (std::int64_t i = 0; i < n; ++i) {
    if (interrupted(i, n, 1000)) return false;
    const std::int32_t t = one_per_vertex ? static_cast<std::int32_t>(i) : table[static_cast<std::size_t>(i)];
    const bool has = t >= 0;
    float u = 0, v = 0;
    // Vertices without a coordinate are still written, as 0, 0 and without the inversion, so the
    // list keeps one entry per vertex. Where there is one, the inversion turns a v of 0.25 into
    // 0.75.
    if (has) {
      u = mesh->textures.values[t].x;
      v = mesh->textures.values[t].y;
      if (invert) v = 1.0f - v;
    }
    if (xof_binary()) {
      LX_XOF_Bin_Float(u);
      LX_XOF_Bin_Float(v);
      continue;
    }
    if (!has) {
      out.Put("\t\t0.0;0.0;");
    } else {
      char* p = out.Room(2 * kExportNumberRoom + 8);
      *p++ = '\t';
      *p++ = '\t';
      p = put_f(p, u);
      *p++ = ';';
      p = put_f(p, v);
      *p++ = ';';
      out.Advance(p);
    }
    out.Put(i + 1 == n ? ";\n" : ",\n");
  }
  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("\t}  // End of texture coords\n");
  }
  return true;
}

}  // namespace

// Returns 1 at the first failure, leaving open what was opened in the file, as the walk then stops
// and the entry closes the file as failed. The slot must hold a mesh on entry and may hold another
// on return; the caller stays its owner.
int LX_XOF_Write_Mesh_Data(LX_IndexedPolygons_Struct** slot, Export_Stats* stats) {
  Export_IO_File& out = *xof.out;
  Comm_Type* node = xof.current_instance;
  const bool single = xof.options.output_single_mesh != 0 || !node;
  const char* instance_name = node && node->name ? node->name : "";
  const std::string name = single ? std::string("single_mesh_object") : LX_XOF_Unique_Name(Lt_INSTANCE, instance_name);
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kMeshCaller, name.c_str(), (*slot)->vertices.count);

  const bool frames = xof.frames && !single;
  bool animated = false;
  if (frames) {
    // Passing false goes with an animation frame alone, without an inverse pivot frame: the mesh's
    // own vertices and normals are put through the inverse pivot instead. If no animation frames
    // are written, a plain frame is opened.
    animated = LX_XOF_Node_Is_Animated(node) && LX_XOF_Write_Animation_Frames(node, false);
    if (!animated)
      LX_XOF_Open_Frame(LX_XOF_Unique_Name(Lt_INSTANCE, std::string("Frame_") + instance_name), *node->matrix);
  }
  // The keys of an animated instance turn it about its pivot.
  struct Pivot_Reset {
    // mesh_pivot_inverse points at a matrix local to this call, so it is cleared on each way out;
    // otherwise the next mesh would be transformed through a dead pointer.
    ~Pivot_Reset() { mesh_pivot_inverse = nullptr; }
  } pivot_reset;
  LdMatrix pivot, inverse;
  if (animated && LX_XOF_Get_Pivot_Matrix(node, &pivot) && InvertMatrix(&pivot, &inverse) == 0)
    mesh_pivot_inverse = &inverse;
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("Mesh", name.c_str());
  } else {
    if (!single) out.Printf("\n// Original object name = \"%s\"\n", instance_name);
    out.Put("Mesh ");
    out.Put(name);
    out.Put(" {\n");
  }

  const std::int32_t select = xof.options.select_flags;
  // Has to precede write_vertices: giving each vertex a single texture coordinate changes the
  // vertices and indices that the steps below write.
  if (xof.options.allow_geometry_mods_for_uv && (select & XOF_SELECT_TEXTURES) && (*slot)->textures.count > 0) {
    if (LX_IndexedPolygons_CombineToSingleIndiceArray(slot) < 0) return 1;
    if (LX_XOF_DuplicateVerticesForTexturing(*slot) < 0) return 1;
  }
  LX_IndexedPolygons_Struct* mesh = *slot;
  if (!write_vertices(mesh)) return 1;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kMeshCaller, name.c_str(), mesh->polygons);
  if (!xof_binary())
    out.Printf("\n\t%ld;\t\t// %ld faces\n", static_cast<long>(mesh->polygons), static_cast<long>(mesh->polygons));
  if (!write_face_list(mesh, mesh->vertices.indices, "\t")) return 1;

  if ((select & XOF_SELECT_MATERIALS) && !write_material_list(mesh, stats)) return 1;
  if ((select & XOF_SELECT_NORMALS) && mesh->normals.count > 0) {
    if (!write_normals(slot)) return 1;
    // write_normals may have exchanged the mesh, so the old pointer must not be used further; the
    // same goes for the colours.
    mesh = *slot;
  }
  if ((select & XOF_SELECT_COLORS) && mesh->colors.count > 0) {
    if (!write_vertex_colors(slot)) return 1;
    mesh = *slot;
  }
  if ((select & XOF_SELECT_TEXTURES) && mesh->textures.count > 0 && !write_texture_coords(mesh)) return 1;

  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("} // End of Mesh\n");
  }
  if (frames) {
    // With children the frame stays open so that they nest within it, and the flag tells
    // LX_XOF_Hierarchy_Callback which closing to write. A leaf's frame is closed at once, since
    // nothing records it.
    if (LX_XOF_Has_Children(node)) {
      (animated ? xof.open_frames[node].animation : xof.open_frames[node].own) = true;
    } else if (xof_binary()) {
      LX_XOF_Bin_Close();
    } else if (animated) {
      out.Put("} // End of frame for animation matrix transform\n");
    } else {
      out.Put("} // End of frame for '");
      out.Put(name);
      out.Put("'\n");
    }
  }
  // Single writes are not checked above; a failed one shows up here, before the polygons are
  // counted.
  if (out.Failed()) return 1;
  if (stats) stats->polygons += mesh->polygons;
  return 0;
}
