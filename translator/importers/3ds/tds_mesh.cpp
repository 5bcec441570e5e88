// Triangle meshes (chunk 0x4100 of a named object): vertices, faces with
// their material groups and smoothing masks, texture coordinates, the mesh
// matrix and the mapping icon; the cleaning of faces and texture
// coordinates, the bump-map tangents, and the object, its surfaces and its
// instance under the import's root instance.
#include <bit>
#include <cmath>
#include <cstring>

#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"
#include "toolkit/runtime/matrix.h"

// Turns one mesh chunk into a toolkit object with an instance. tds_read_trimesh gathers the
// sub-chunks into the shared buffer mesh, then works on it in a fixed order: faces naming missing
// vertices go first, then texture coordinates are cleaned, tangents computed and materials
// counted, and last output_object hands the arrays over and apply_mesh_matrix sets the axes.
// Sub-chunks are taken in whatever order they come, so vertex numbers are not checked until the
// whole chunk is read. tds_object.name must be set beforehand, as messages, objects and both name
// indexes use it.
std::vector<TDS_Imported_Object> tds_imported_objects;
std::vector<TDS_Mesh_Matrix> tds_mesh_matrices;

namespace {

// Where each name's first object and first mesh matrix are in their lists.
std::unordered_map<std::string, std::size_t> imported_by_name;
// Both maps hold positions rather than pointers, because a growing vector moves its elements.
std::unordered_map<std::string, std::size_t> matrix_by_name;

// Texture coordinates outside this range are taken as broken.
constexpr float kUvLimit = 100000.0f;
// Meshes with this many texture coordinates or more are not welded.
constexpr std::int32_t kWeldLimit = 2000;
// The reading loops call tds_check_for_abort at entry 0 and then at every 500th entry, so a large
// mesh can still be stopped.
constexpr int kPollEvery = 500;

// The mesh being read; kept between meshes so that its arrays keep their
// room.
struct TDS_Mesh {
  // Already in the toolkit's axes; read_vertices converts them as it reads.
  std::vector<LdVector> vertices;
  std::vector<LdVector> uvs;             // u, v, 0
  std::vector<std::int32_t> indices;     // 3 per face, counted from 1
  std::vector<std::int32_t> materials;   // per face: material number or -1
  std::vector<std::int32_t> masks;       // per face, or empty
  std::vector<std::int32_t> uv_indices;  // 3 per face
  // Set by a face chunk with a nonzero count and left set even if drop_faces_outside then removes
  // every face; output_object treats the two cases differently.
  bool has_faces = false;
  bool has_matrix = false;
  // False when the matrix is singular or not finite; apply_mesh_matrix then leaves the instance's
  // axes alone.
  bool matrix_valid = false;
  LdMatrix matrix{};

  // The matrix itself keeps its old values, which do no harm because has_matrix guards it.
  void Clear() {
    vertices.clear();
    uvs.clear();
    indices.clear();
    materials.clear();
    masks.clear();
    uv_indices.clear();
    has_faces = has_matrix = matrix_valid = false;
  }
  // materials, and masks when it is not empty, must have exactly this many entries.
  std::int32_t Faces() const { return static_cast<std::int32_t>(indices.size() / 3); }
};

TDS_Mesh mesh;

// For a count that its own chunk cannot hold. It is called before any array is sized by that
// count.
[[noreturn]] void count_too_large(const char* what, std::uint64_t count, std::uint64_t each, const TDS_Chunk& c) {
  Import_IO_Report_Error(LX_FATAL, LX_Format("Object '%s': its %s chunk at offset %llx announces %llu entries of %llu "
                                             "bytes, but holds only %llu bytes more.",
                                             tds_object.name.c_str(), what, static_cast<unsigned long long>(c.start),
                                             static_cast<unsigned long long>(count),
                                             static_cast<unsigned long long>(each),
                                             static_cast<unsigned long long>(tds_reader.Left_In(c))));
  throw Import_IO_Fatal_Error("count too large");  // not reached
}

// Returns false on a zero count, which makes tds_read_trimesh give up the mesh.
bool read_vertices(const TDS_Chunk& c) {
  const std::uint16_t n = tds_reader.Short();
  if (n == 0) return false;
  // 12 bytes are three floats. The test comes before the resize and the block read, so a bad count
  // never drives either.
  if (!tds_reader.Count_Fits(n, 12, c)) count_too_large("vertex", n, 12, c);
  LX_Byte_Cursor block = tds_reader.Block(std::size_t{n} * 12);
  mesh.vertices.resize(n);
  for (std::uint16_t i = 0; i < n; ++i) {
    if (i % kPollEvery == 0) tds_check_for_abort();
    const float x = block.F32_LE();
    const float y = block.F32_LE();
    const float z = block.F32_LE();
    // The file's (1, 2, 3) becomes (1, 3, -2). This is a pure rotation with determinant 1, so the
    // winding of the faces stays as it was.
    mesh.vertices[i] = {x, z, -y};
  }
  return true;
}

// One u, v pair per vertex, in vertex order; clean_texture_coordinates relies on that when it
// reuses the vertex numbers as texture indices.
bool read_texture_coordinates(const TDS_Chunk& c) {
  const std::uint16_t n = tds_reader.Short();
  if (n == 0) return false;
  if (!tds_reader.Count_Fits(n, 8, c)) count_too_large("texture coordinate", n, 8, c);
  LX_Byte_Cursor block = tds_reader.Block(std::size_t{n} * 8);
  mesh.uvs.resize(n);
  for (std::uint16_t i = 0; i < n; ++i) {
    if (i % kPollEvery == 0) tds_check_for_abort();
    // Taken as they stand: the clean-up after the mesh drops the mapping
    // of a face whose coordinates are no numbers.
    const float u = std::bit_cast<float>(block.U32_LE());
    const float v = std::bit_cast<float>(block.U32_LE());
    mesh.uvs[i] = {u, v, 0.0f};
  }
  return true;
}

// Reads the sub-chunks that follow the face array inside the face chunk. materials must already
// have one entry per face, since entries are written by face number.
void read_face_groups(const TDS_Chunk& faces) {
  const std::int32_t count = mesh.Faces();
  while (tds_reader.Offset() < faces.end) {
    const TDS_Chunk c = tds_reader.Head(&faces);
    if (c.id == tds::kFaceMaterial) {
      std::string name = tds_reader.String();
      tds_fix_name(name);
      tds_debug("\tMaterial: %s\n", name.c_str());
      // Just the number is kept per face; tds_materials.items is indexed with it later.
      const std::int32_t number = tds_add_material_name(name)->number;
      const std::uint16_t n = tds_reader.Short();
      if (!tds_reader.Count_Fits(n, 2, c)) count_too_large("face material", n, 2, c);
      LX_Byte_Cursor block = tds_reader.Block(std::size_t{n} * 2);
      for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t face = block.U16_LE();
        // Face numbers count from 0 here, so with 10 faces an entry of 10 is ignored. A face
        // listed in several groups keeps the last one.
        if (face < count) mesh.materials[face] = number;
      }
    } else if (c.id == tds::kSmoothingGroups) {
      // This chunk carries no count of its own: it holds one 32-bit mask per face, so the face
      // count decides how much must fit.
      if (!tds_reader.Count_Fits(static_cast<std::uint64_t>(count), 4, c))
        count_too_large("smoothing group", static_cast<std::uint64_t>(count), 4, c);
      LX_Byte_Cursor block = tds_reader.Block(static_cast<std::size_t>(count) * 4);
      mesh.masks.resize(static_cast<std::size_t>(count));
      for (std::int32_t f = 0; f < count; ++f) mesh.masks[f] = block.I32_LE();
    } else {
      tds_reader.Skip(c, true, "mesh groups");
    }
  }
}

// A second face chunk in the same mesh replaces the first one's indices, materials and masks.
bool read_faces(const TDS_Chunk& c) {
  const std::uint16_t n = tds_reader.Short();
  if (n == 0) return false;
  if (!tds_reader.Count_Fits(n, 8, c)) count_too_large("face", n, 8, c);
  LX_Byte_Cursor block = tds_reader.Block(std::size_t{n} * 8);
  mesh.indices.resize(std::size_t{n} * 3);
  for (std::uint16_t f = 0; f < n; ++f) {
    if (f % kPollEvery == 0) tds_check_for_abort();
    // The file counts vertices from 0 and the buffer from 1, so 0 becomes 1 and 65535 becomes
    // 65536. No index is therefore below 1, and drop_faces_outside needs to test the upper end
    // alone.
    for (int k = 0; k < 3; ++k) mesh.indices[3 * f + k] = block.U16_LE() + 1;
    block.Skip(2);  // edge flags
  }
  tds_counts.polygons += n;
  mesh.has_faces = true;
  // Every face starts without a material. This must come before read_face_groups, which fills in
  // the faces that its groups name.
  mesh.materials.assign(n, -1);
  // Empty means that no smoothing chunk was seen, and output_object then skips the smoothing step.
  mesh.masks.clear();
  read_face_groups(c);
  return true;
}

// Needs 48 bytes left in the chunk, twelve floats; tds_read_trimesh checks that before the call.
void read_mesh_matrix() {
  float rows[12];
  LX_Byte_Cursor block = tds_reader.Block(48);
  block.F32_LE_Array(rows, 12);
  bool flipped = false;
  mesh.has_matrix = true;
  // The matrix is written even when the conversion fails, so the debug print below has defined
  // values to show.
  mesh.matrix_valid = tds_convert_mesh_matrix(rows, tds_import_fix_bad_parity != 0, &mesh.matrix, &flipped);
  tds_debug("Mesh matrix for object '%s' (parity flipped = %d):\n", tds_object.name.c_str(), flipped ? 1 : 0);
  tds_print_matrix(mesh.matrix);
}

// The values go to the debug log and nowhere else; no field of mesh is touched.
void read_mapping_icon(const TDS_Chunk& c) {
  constexpr std::uint64_t kIconBytes = 2 + 4 * 21;
  // The block is 86 bytes: a 16-bit type and 21 floats. A shorter chunk is passed over whole by
  // the Skip at the end.
  if (tds_reader.Left_In(c) >= kIconBytes) {
    LX_Byte_Cursor b = tds_reader.Block(kIconBytes);
    const std::uint16_t type = b.U16_LE();
    float f[21];
    b.F32_LE_Array(f, 21);
    if (tds_debug_fp) {
      LdMatrix icon;
      bool flipped = false;
      // Floats 6 to 17 are the twelve matrix values, laid out as in the mesh matrix chunk.
      tds_convert_mesh_matrix(f + 6, tds_import_fix_bad_parity != 0, &icon, &flipped);
      static constexpr const char* kTypes[] = {"Orthographic\n", "Cylindrical\n", "Spherical\n"};
      tds_debug("Texture parameterization values for object '%s'\n", tds_object.name.c_str());
      tds_debug("\tMapping type = %s", type < 3 ? kTypes[type] : "");
      tds_debug("\tX, Y tiling = %g, %g\n", double{f[0]}, double{f[1]});
      tds_debug("\tTranslation = %g, %g, %g\n", double{f[3]}, double{f[4]}, double{f[2]});
      tds_debug("\tUniform scaling = %g\n", double{f[5]});
      tds_debug("\tRotation matrix:\n");
      tds_print_matrix(icon);
      tds_debug("\tX, Y scaling = %g, %g\n", double{f[18]}, double{f[19]});
      tds_debug("\tUnknown parameter = %g\n", double{f[20]});
    }
  }
  // Skips what is still left of the chunk, which is everything after the 86 bytes or the whole
  // chunk if they were not read.
  tds_reader.Skip(c, false, "mesh");
}

// Faces naming a vertex the mesh does not have are left out, with their
// material and smoothing entries.
void drop_faces_outside() {
  const std::int32_t faces = mesh.Faces();
  const auto count = static_cast<std::int32_t>(mesh.vertices.size());
  const bool masks = !mesh.masks.empty();
  // Kept faces move down over the gaps, so kept is never above f and no entry is overwritten
  // before it has been looked at.
  std::int32_t kept = 0;
  for (std::int32_t f = 0; f < faces; ++f) {
    const std::int32_t* v = &mesh.indices[3 * f];
    // With 4 vertices, a face of 1, 2, 5 is dropped, while 1, 2, 4 stays because indices count
    // from 1.
    if (v[0] > count || v[1] > count || v[2] > count) continue;
    if (kept != f) {
      std::memmove(&mesh.indices[3 * kept], v, 3 * sizeof(std::int32_t));
      mesh.materials[kept] = mesh.materials[f];
      // The masks move along with the faces, since Lt_BITMASKS later reads them by face position.
      if (masks) mesh.masks[kept] = mesh.masks[f];
    }
    ++kept;
  }
  if (kept == faces) return;
  Import_IO_Report_Error(LX_WARNING, LX_Format("Object '%s': %d faces name vertices beyond its %d vertices and were "
                                               "left out.",
                                               tds_object.name.c_str(), faces - kept, count));
  mesh.indices.resize(3 * static_cast<std::size_t>(kept));
  mesh.materials.resize(static_cast<std::size_t>(kept));
  if (masks) mesh.masks.resize(static_cast<std::size_t>(kept));
}

// The limits themselves are in range. NaN is tested by name, and the two comparisons turn away the
// infinities.
bool uv_in_range(float x) { return !std::isnan(x) && x >= -kUvLimit && x <= kUvLimit; }

// Too low and NaN become 0, too high becomes 1: -200000 gives 0, 200000 gives 1, and 3.5 stays
// 3.5.
float clamp_uv(float x) {
  if (std::isnan(x) || x < -kUvLimit) return 0.0f;
  if (x > kUvLimit) return 1.0f;
  return x;
}

// Texture indices are the vertex numbers; a face with a corner outside the
// coordinates, or with a broken coordinate, gets none.
void clean_texture_coordinates() {
  const auto uv_count = static_cast<std::int32_t>(mesh.uvs.size());
  const auto vertex_count = static_cast<std::int32_t>(mesh.vertices.size());
  mesh.uv_indices = mesh.indices;
  const std::int32_t faces = mesh.Faces();
  for (std::int32_t f = 0; f < faces; ++f) {
    std::int32_t* t = &mesh.uv_indices[3 * f];
    bool bad = false;
    for (int k = 0; k < 3 && !bad; ++k) {
      const std::int32_t i = t[k];
      // With 8 vertices and 6 coordinates, a face using vertex 7 has no coordinate for that
      // corner, so the whole face loses its mapping.
      if (i < 1 || i > uv_count || mesh.indices[3 * f + k] > vertex_count) {
        bad = true;
        break;
      }
      const LdVector& uv = mesh.uvs[i - 1];
      bad = !uv_in_range(uv.x) || !uv_in_range(uv.y);
    }
    // All three corners are marked together, so a face is either fully mapped or not mapped at
    // all.
    if (bad) t[0] = t[1] = t[2] = -1;
  }
  // Clamping has to come after the loop above. Done earlier, it would turn broken values into
  // ordinary ones and their faces would keep a false mapping. The pool is clamped whole because it
  // is handed to the toolkit whole.
  for (LdVector& uv : mesh.uvs) {
    uv.x = clamp_uv(uv.x);
    uv.y = clamp_uv(uv.y);
  }
}

// One face whose material has a usable bump map is enough. Faces without a material are passed
// over, as their number is still -1 at this point.
bool needs_tangents() {
  for (std::int32_t m : mesh.materials) {
    if (m < 0) continue;
    const TDS_Material& material = *tds_materials.items[static_cast<std::size_t>(m)];
    if (material.maps[TDS_BUMP].Usable()) return true;
  }
  return false;
}

// Leaves one entry per run of faces of one material; the number of runs.
int count_material_runs() {
  // The default material is added when the first face without one is met, so a mesh with materials
  // on all its faces does not create it.
  std::int32_t default_number = -1;
  int runs = 0;
  // No face can have -2, so the first face always opens a run.
  std::int32_t previous = -2;
  for (std::int32_t& m : mesh.materials) {
    if (m < 0) {
      if (default_number < 0) default_number = tds_add_material_name(kTdsDefaultSurface)->number;
      m = default_number;
    }
    // If the default gets number 5, the faces -1, -1, 3, 3, -1 become 5, 5, 3, 3, 5 and make 3
    // runs. A result of 1 thus means one material for the whole mesh.
    if (m != previous) ++runs;
    previous = m;
  }
  return runs;
}

// Makes the object, links its surface and attaches an instance. With no faces, or one material, a
// single surface link is used; with several runs the faces carry their own names.
void output_object(std::vector<LdVector>& u_pool, std::vector<LdVector>& v_pool, std::vector<std::int32_t>& u_indices,
                   std::vector<std::int32_t>& v_indices, int runs) {
  const std::string& source = tds_object.name;
  // Returns before anything is counted or created, so this mesh adds no entry to the imported
  // list.
  if (mesh.vertices.size() < 3) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Object '%s' does not have any vertices in it!", source.c_str()));
    return;
  }
  ++tds_counts.objects;
  std::string surface;
  // Applies when there was no face chunk. A mesh whose faces were all dropped gets a null object
  // with no surface link.
  if (!mesh.has_faces) surface = tds_add_material_name(source + " surface")->name;
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, source.c_str());
  const std::int32_t faces = mesh.Faces();
  if (faces == 0) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Object '%s' does not have any polygons in it! Creating NULL object "
                                                 "instead.",
                                                 source.c_str()));
    Lx_Add_Empty_Node(Lt_OBJECT, object.c_str(), Lt_CMDEND);
  } else {
    // One run means the first face's material is everyone's, so no name per face is needed.
    if (runs == 1) surface = tds_materials.items[static_cast<std::size_t>(mesh.materials[0])]->name;
    // Several materials: every face names its own.
    std::vector<char*> names;
    // The pointers lead into the names held by tds_materials, so no material may be renamed or
    // removed until Lx_Primitive has returned.
    if (runs > 1) {
      names.resize(static_cast<std::size_t>(faces));
      for (std::int32_t f = 0; f < faces; ++f)
        names[f] = tds_materials.items[static_cast<std::size_t>(mesh.materials[f])]->name.data();
    }
    std::vector<std::int32_t> per_polygon(static_cast<std::size_t>(faces), 3);
    std::int32_t polygons = faces, offset = 0, no_normals = 0;
    auto vertex_count = static_cast<std::int32_t>(mesh.vertices.size());
    auto uv_count = static_cast<std::int32_t>(mesh.uvs.size());
    auto u_count = static_cast<std::int32_t>(u_pool.size());
    auto v_count = static_cast<std::int32_t>(v_pool.size());
    Lx_Object_Define(object.c_str(), Lt_CMDEND);
    // Texture and tangent arrays are passed as null when their count is 0; that is also how an
    // aborted tangent computation arrives here.
    const int refused = Lx_Primitive(
        Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon.data(), Lt_CMDSEP,
        Lt_SURFACELINK, names.empty() ? nullptr : names.data(), Lt_CMDSEP, Lt_INDICEOFFSET, &offset, Lt_CMDSEP,
        Lt_VERTEX, &vertex_count, mesh.vertices.data(), mesh.indices.data(), Lt_CMDSEP, Lt_NORMAL, &no_normals,
        nullptr, nullptr, Lt_CMDSEP, Lt_TEXTURE, &uv_count, uv_count ? mesh.uvs.data() : nullptr,
        uv_count ? mesh.uv_indices.data() : nullptr, Lt_CMDSEP, Lt_UTANGENT, &u_count,
        u_count ? u_pool.data() : nullptr, u_count ? u_indices.data() : nullptr, Lt_CMDSEP, Lt_VTANGENT, &v_count,
        v_count ? v_pool.data() : nullptr, v_count ? v_indices.data() : nullptr, Lt_CMDEND);
    Lx_Object_End(Lt_CMDEND);
    if (refused) Import_IO_Abort_Import("mesh refused");
    // Welding merges texture coordinates closer than the threshold, and is left out from 2000
    // coordinates on.
    if (uv_count < kWeldLimit) {
      float threshold = 0.0001f;
      Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_TEXTURE, &threshold, Lt_CMDEND);
    }
    if (tds_doing_normal_smoothing && !mesh.masks.empty())
      Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_BITMASKS, mesh.masks.data(), Lt_CMDEND);
  }
  if (!surface.empty()) Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  std::string instance;
  Import_IO_Attach_Object_To_World(source.c_str(), object.c_str(), &instance, nullptr, nullptr);
  // Has to follow the attach call, which fills in the instance name that apply_mesh_matrix and
  // tds_read_named_object look up.
  tds_add_imported({source, object, instance});
}

// The mesh matrix: kept for the object's name (the first one wins) and set
// as its instance's local axes.
void apply_mesh_matrix() {
  const TDS_Imported_Object* made = tds_lookup_imported(tds_object.name);
  if (!made || !mesh.has_matrix || !mesh.matrix_valid) return;
  // The index is the list's size before the push, and the push happens just when the name is new,
  // so map and list stay in step.
  if (matrix_by_name.emplace(made->source, tds_mesh_matrices.size()).second)
    tds_mesh_matrices.push_back({made->source, mesh.matrix});
  LdAxes* axes = nullptr;
  // The toolkit hands back a pointer to the instance's own axes, and the lines below write through
  // it.
  if (Lx_Inquire_Instance(made->instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND) != 0 || !axes) return;
  axes->axes = mesh.matrix;
  axes->scale = 1.0f;
  axes->axes_valid = 1;
  axes->origin_valid = 1;
  axes->aligned_to_global = 0;
}

}  // namespace

// The pointer leads into the vector, so it holds until the next tds_add_imported or
// tds_cleanup_mesh_lists.
const TDS_Imported_Object* tds_lookup_imported(const std::string& source) {
  auto found = imported_by_name.find(source);
  return found == imported_by_name.end() ? nullptr : &tds_imported_objects[found->second];
}

void tds_add_imported(TDS_Imported_Object object) {
  // Must come before the push: the size is then the new element's position, and object has not
  // been moved from yet. emplace leaves an existing name alone, so a later object of the same name
  // is listed but not found by lookup.
  imported_by_name.emplace(object.source, tds_imported_objects.size());
  tds_imported_objects.push_back(std::move(object));
}

// Lists and maps must be emptied together, as a leftover position would point past the end of its
// list.
void tds_cleanup_mesh_lists() {
  tds_imported_objects.clear();
  tds_mesh_matrices.clear();
  imported_by_name.clear();
  matrix_by_name.clear();
}

// Returns true once the chunk has been read to its end, even if output_object then refused the
// mesh, so callers must still look the object up. A zero vertex, texture or face count returns
// false and makes nothing.
bool tds_read_trimesh(const TDS_Chunk& chunk) {
  Import_IO_Display_Info_Text(LX_Format("Processing Object: %s", tds_object.name.c_str()).c_str());
  mesh.Clear();
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    bool go_on = true;
    switch (c.id) {
      case tds::kVertices:
        go_on = read_vertices(c);
        break;
      case tds::kTextureCoordinates:
        go_on = read_texture_coordinates(c);
        break;
      case tds::kFaces:
        go_on = read_faces(c);
        break;
      case tds::kVertexFlags:
      case tds::kMeshColor:
        tds_reader.Skip(c, false, "mesh");
        break;
      case tds::kMeshMatrix:
        // Too short for twelve floats, so the chunk is skipped with a warning and the mesh goes on
        // without a matrix.
        if (tds_reader.Left_In(c) < 48) {
          tds_reader.Skip(c, true, "mesh");
          break;
        }
        read_mesh_matrix();
        break;
      case tds::kMappingIcon:
        read_mapping_icon(c);
        break;
      default:
        tds_reader.Skip(c, true, "mesh");
    }
    // A zero count ends the mesh; the named object's loop reads the rest.
    if (!go_on) {
      mesh.Clear();
      return false;
    }
  }
  // Waits until here because a face chunk may come before the vertex chunk. It also has to precede
  // the steps below, which use the indices to reach into the vertices.
  if (mesh.has_faces) drop_faces_outside();

  std::vector<LdVector> u_pool, v_pool;
  std::vector<std::int32_t> u_indices, v_indices;
  if (!mesh.uvs.empty() && mesh.has_faces) {
    clean_texture_coordinates();
    if (needs_tangents() && !mesh.vertices.empty()) {
      const std::size_t corners = mesh.indices.size();
      u_pool.reserve(corners);
      v_pool.reserve(corners);
      // One index per corner, -1 until the computation gives that corner a tangent.
      u_indices.assign(corners, -1);
      v_indices.assign(corners, -1);
      Import_IO_Display_Info_Text(
          LX_Format("Creating U/V Bump Map Tangents for Object: %s", tds_object.name.c_str()).c_str());
      // On failure the pools are emptied, and output_object then passes no tangents while the rest
      // of the mesh is still made.
      if (!tds_compute_uv_tangents(mesh.Faces(), mesh.vertices.data(), mesh.indices.data(), mesh.uv_indices.data(),
                                   mesh.uvs.data(), u_pool, v_pool, u_indices.data(), v_indices.data())) {
        Import_IO_Display_Info_Text("U/V tangent computations aborted. Continuing to process remainder of the file");
        u_pool.clear();
        v_pool.clear();
      }
    }
  } else if (!mesh.uvs.empty()) {
    for (LdVector& uv : mesh.uvs) {
      uv.x = clamp_uv(uv.x);
      uv.y = clamp_uv(uv.y);
    }
  }
  // Also replaces the remaining -1 entries, so output_object can use every material number as an
  // index.
  const int runs = mesh.has_faces ? count_material_runs() : 0;
  output_object(u_pool, v_pool, u_indices, v_indices, runs);
  apply_mesh_matrix();
  mesh.Clear();
  tds_check_for_abort();
  return true;
}

// Returns false for values that are not finite and for a matrix that cannot be inverted; out then
// holds the plain 4x4 form of the rows, with no change of axes.
bool tds_convert_mesh_matrix(const float rows[12], bool fix_parity, LdMatrix* out, bool* flipped) {
  LdMatrix m{};
  // The file's fourth row is the translation. The added column is 0, 0, 0, 1, which makes the
  // matrix affine for row vectors.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = rows[3 * r + c];
    m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
  *out = m;
  *flipped = false;
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(rows[i])) return false;
  const double det = LX_Determinant_3x3(m);
  // A determinant this near zero means the axes are flattened, and decomposing such a matrix gives
  // no usable rotation.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  *flipped = det < 0 && fix_parity;
  // The change of axes is made on the parts, so that translation, rotation and scale can each be
  // treated by their own rule.
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&m, &parts);
  // (x, y, z) of the file is (x, z, -y) of the toolkit.
  auto swap = [](double& y, double& z) {
    const double old_y = y;
    y = z;
    z = -old_y;
  };
  // With y = 2 and z = 3 the swap gives y = 3 and z = -2. The vector part of a quaternion turns
  // like any vector, so q and u take the same swap, and their x and w stay.
  swap(parts.t.y, parts.t.z);
  swap(parts.q.y, parts.q.z);
  swap(parts.u.y, parts.u.z);
  // Scale factors belong to axes and have no direction, so they trade places without a change of
  // sign.
  std::swap(parts.k.y, parts.k.z);
  // Negating one scale factor changes the sign of the determinant, which turns a mirrored matrix
  // into an unmirrored one.
  if (*flipped) parts.k.x = -parts.k.x;
  Lx_Matrix_AffineParts2Matrix(&parts, out);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite((*out)[r][k])) {
        *out = m;
        return false;
      }
  return true;
}
