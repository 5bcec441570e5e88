// trueSpace polygon chunks: each becomes an object of one indexed-polygon
// primitive with one instance under the import's root instance. A face and
// the holes that follow it are one polygon (the holes opened by -999);
// faces carry the surfaces of their materials, the materials decide the
// crease angle of the computed normals, and the instance gets the chunk's
// position matrix and local axes.
//
// The face records are walked twice over the chunk's bytes: once to check
// every index and count what the record needs, once to fill it. Nothing is
// kept per face.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/truespace/cob_messages.h"

namespace {

// Tested as a bit, so other flags may be set beside it: 9 marks a hole as well as 8.
constexpr std::uint8_t kHoleFlag = 8;
// Cannot be mistaken for a corner, since the indices written beside it start at 1.
constexpr std::int32_t kHoleMarker = -999;
// A face of 4 corners with one hole of 3 takes 4 + 1 + 3 = 8 entries.
constexpr std::int32_t kMaxEntries = 32767;  // corners and markers of one polygon
constexpr std::size_t kVertexBytes = 12;
constexpr std::size_t kTextureVertexBytes = 8;
constexpr std::size_t kCornerBytes = 8;
// One byte of flags and two of count: the size of a record without corners, and so the least a
// declared face can occupy.
constexpr std::size_t kSmallestFaceBytes = 3;

struct Face_Bytes {
  std::uint8_t flags;
  std::uint16_t count;
  std::uint16_t material;  // 65535 for a hole
  // A view into the chunk's bytes, not a copy; it must not outlive them.
  std::span<const unsigned char> corners;
};

// The next face record; a record of no corners has nothing after its count.
Face_Bytes next_face(COB_Chunk_Data& data) {
  // Zeroed first, so the early return below leaves an empty corner view.
  Face_Bytes f{};
  f.flags = data.Byte("face flags");
  f.count = data.Short("face vertex count");
  if (f.count == 0) return f;
  // A hole record holds no material. Reading one would take two bytes of its corners and shift
  // every record after it.
  f.material = (f.flags & kHoleFlag) ? 0xFFFF : data.Short("face material");
  f.corners = data.Take(std::size_t{f.count} * kCornerBytes, "face indices");
  return f;
}

// Here i counts 4-byte integers, not corners. Corner k has its vertex at 2k and its texture vertex
// at 2k + 1, so corner 3 uses integers 6 and 7, at bytes 24 and 28.
std::int32_t corner_value(std::span<const unsigned char> corners, std::size_t i) {
  LX_Byte_Cursor c(corners.subspan(i * 4, 4));
  return c.I32_LE();
}

bool corners_valid(std::span<const unsigned char> corners, std::int32_t vertices, std::int32_t textures) {
  const std::size_t n = corners.size() / kCornerBytes;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t v = corner_value(corners, 2 * k);
    if (v < 0 || v >= vertices) return false;
    // With no texture vertices the second integer is never used by the fill, so its value does not
    // matter.
    if (textures == 0) continue;
    const std::int32_t t = corner_value(corners, 2 * k + 1);
    if (t < 0 || t >= textures) return false;
  }
  return true;
}

// What the first walk learns: which faces (with their holes) are kept, and
// the sizes of the record.
struct Face_Census {
  // In file order. The second walk reads it by its own running face number, so both walks must
  // skip the same records.
  std::vector<std::uint8_t> kept;  // per face that is not a hole
  std::int64_t polygons = 0;
  // Corners plus one marker per hole, of the kept polygons only; 64 bits wide so the sum can be
  // compared with the 32-bit limit before allocating.
  std::int64_t indices = 0;
  long dropped = 0;
  long orphan_holes = 0;
};

// Takes the chunk data by value, so the caller's position stays at the first face record and the
// second walk can start there again.
Face_Census count_faces(COB_Chunk_Data data, std::int32_t faces, std::int32_t vertices, std::int32_t textures) {
  Face_Census census;
  census.kept.reserve(static_cast<std::size_t>(faces));
  bool open = false, valid = false;
  std::int64_t entries = 0;
  // Settles the face being collected. Its fate is known only when the next face or the end
  // arrives, because any of its holes can still spoil it or push it over the entry limit.
  auto close = [&] {
    if (!open) return;
    const bool keep = valid && entries <= kMaxEntries;
    census.kept.push_back(keep ? 1 : 0);
    if (keep) {
      ++census.polygons;
      census.indices += entries;
    } else {
      ++census.dropped;
    }
    open = false;
  };
  for (std::int32_t f = 0; f < faces; ++f) {
    const Face_Bytes face = next_face(data);
    if (face.count == 0) continue;
    const bool ok = corners_valid(face.corners, vertices, textures);
    if (!(face.flags & kHoleFlag)) {
      close();
      open = true;
      valid = ok;
      entries = face.count;
    } else if (!open) {
      // Only possible before the first face with corners; later holes always have a face to belong
      // to.
      ++census.orphan_holes;
    } else {
      // One bad hole drops the whole polygon rather than leaving a face with its opening filled.
      valid = valid && ok;
      // The extra entry is the hole marker.
      entries += face.count + 1;
    }
  }
  // The last face has no successor to settle it.
  close();
  return census;
}

// How the object's normals are computed, decided by the materials its
// faces look up.
struct Shading {
  // The starting values hold when no material is found: normals are still computed, with a crease
  // of 90 degrees.
  float crease = 90.0f;
  std::uint8_t facet = 'a';
  bool smooth = false;

  // Called in face order, so the last smooth material sets the crease: 'a' with angle 30 followed
  // by 's' ends at 90. A later 'f' does not undo smoothing, as smooth stays set.
  void apply(const COB_Material& m) {
    facet = m.facet;
    if (facet == 's') {
      crease = 90.0f;
      smooth = true;
    } else if (facet == 'a') {
      crease = static_cast<float>(m.angle);
      smooth = true;
    } else if (facet == 'f' && !smooth) {
      crease = -1.0f;
    }
  }
  // False when the materials found are all 'f', and then no normals are computed.
  bool normals() const { return smooth || facet == 's' || facet == 'a'; }
};

struct Fill_Result {
  Shading shading;
  // Set when a second, different surface name is written. While it is false, a name on the first
  // polygon can be moved to the instance.
  bool several_surfaces = false;
};

// The second walk: the kept faces and their holes into IPI.
Fill_Result fill_faces(COB_Chunk_Data data, std::int32_t faces, std::int32_t textures, const Face_Census& census,
                       const COB_Chunk_Header& header, const std::string& object) {
  Fill_Result result;
  std::int32_t* vertex_at = IPI->vertex_indices;
  std::int32_t* texture_at = textures ? IPI->texture_indices : nullptr;
  std::size_t face_number = 0;  // of the faces that are not holes
  bool in_face = false, keep = false;
  std::int32_t polygon = -1;
  std::uint16_t previous_index = 0xFFFF;
  COB_Material* previous = nullptr;
  // Points into the material itself, so the materials must stay in place during the walk.
  const std::string* last_written = nullptr;
  // The file counts vertices from 0 and the record from 1, hence the + 1. Both index lists advance
  // together, so entry n of one belongs to entry n of the other.
  auto copy_corners = [&](std::span<const unsigned char> corners) {
    const std::size_t n = corners.size() / kCornerBytes;
    for (std::size_t k = 0; k < n; ++k) {
      *vertex_at++ = corner_value(corners, 2 * k) + 1;
      if (texture_at) *texture_at++ = corner_value(corners, 2 * k + 1) + 1;
    }
  };
  for (std::int32_t f = 0; f < faces; ++f) {
    if (f != 0 && f % 400 == 0) cob_check_for_abort();
    const Face_Bytes face = next_face(data);
    if (face.count == 0) continue;
    if (face.flags & kHoleFlag) {
      // The hole's bytes are already consumed by next_face(), so skipping it here keeps the walk
      // in step.
      if (!in_face || !keep) continue;
      *vertex_at++ = kHoleMarker;
      if (texture_at) *texture_at++ = kHoleMarker;
      // Grows the polygon opened by the preceding face; the sum matches what count_faces() added
      // to entries.
      IPI->vertices_per_polygon[polygon] += face.count + 1u;
      copy_corners(face.corners);
      continue;
    }
    in_face = true;
    // Advances for dropped faces too, matching the one entry per face in kept.
    keep = census.kept[face_number++] != 0;
    if (!keep) continue;
    ++polygon;
    COB_Material* material = previous;
    // A run of faces with one material costs a single lookup, and a failed lookup is remembered as
    // well. Dropped faces never get here, so their materials have no say in the shading.
    if (face.material != previous_index) {
      material = cob_find_material(face.material, header.id, object);
      if (material) result.shading.apply(*material);
      previous_index = face.material;
      previous = material;
    }
    IPI->vertices_per_polygon[polygon] = face.count;
    // Compares names, not material numbers, so two materials sharing a surface count as one. A
    // name is written only where it changes.
    if (material && (!last_written || *last_written != material->surface_name)) {
      if (polygon != 0 && last_written) result.several_surfaces = true;
      Import_IO_Copy_String(&IPI->surface_names[polygon], material->surface_name.c_str());
      last_written = &material->surface_name;
    }
    copy_corners(face.corners);
  }
  return result;
}

void set_instance_axes(const std::string& instance, const LdMatrix& axes_matrix) {
  LdAxes* record = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &record, Lt_CMDEND);
  // Starts from the instance's present record, if there is one, so fields not set below keep their
  // values.
  LdAxes axes = record ? *record : LdAxes{};
  axes.axes = axes_matrix;
  axes.axes_valid = 1;
  axes.origin_valid = 1;
  axes.aligned_to_global = 0;
  Lx_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
}

}  // namespace

void cob_check_for_abort() {
  // The progress record holds 32-bit values: an offset of 5000000000 is reported as 2147483647.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  Import_Progress_Record record{20, clamp(cob.offset), clamp(cob.file_length), clamp(cob.counts.objects),
                                clamp(cob.counts.polygons)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

void cob_read_polygon_chunk(COB_Chunk_Data& data) {
  if (cob.counts.objects % 25 == 0 || cob.counts.polygons % 5000 == 0) cob_check_for_abort();
  const COB_Chunk_Header& header = data.Header();
  // Each call takes the next field of the chunk, so the order of the reads down to the face count
  // is the file's layout.
  const std::string name = data.Name(255, "noname");
  const LdMatrix local_axes = data.Local_Axes();
  const LdMatrix position = data.Position();
  LdMatrix inverse, axes;
  // The instance gets the position matrix itself at the end, so that matrix is taken out of the
  // axes here. Local axes equal to the position give the identity.
  Lx_Matrix_Invert(&position, &inverse);
  Lx_Matrix_Multiply(1, &local_axes, &inverse, &axes);

  const std::int32_t vertices = data.Count("vertex count", kVertexBytes);
  // Only set aside for now: the record that receives the vertices cannot be allocated until the
  // faces are counted.
  LX_Byte_Cursor vertex_data = data.Sub(std::size_t(vertices) * kVertexBytes, "vertices");
  const std::int32_t textures = data.Count("texture-vertex count", kTextureVertexBytes);
  LX_Byte_Cursor uv = data.Sub(std::size_t(textures) * kTextureVertexBytes, "texture vertices");
  const std::int32_t faces = data.Count("face count", kSmallestFaceBytes);

  const Face_Census census = count_faces(data, faces, vertices, textures);
  if (census.dropped)
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kCobBadFaces, name.c_str(), census.dropped, kMaxEntries));
  if (census.orphan_holes)
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kCobOrphanHoles, name.c_str(), census.orphan_holes));
  // Leaves before anything is allocated or defined, so a skipped object adds nothing to the scene,
  // the counts or the hierarchy.
  if (vertices == 0 || census.polygons == 0) {
    Import_IO_Report_Error(LX_WARNING, LX_Format(kCobEmptyObject, name.c_str()));
    return;
  }
  if (census.indices > INT32_MAX) Import_IO_Abort_Import("too many polygon indices");

  if (!Import_IO_Alloc_Indexedpolygons(static_cast<std::int32_t>(census.polygons),
                                       static_cast<std::int32_t>(census.indices), vertices, 0, 0, textures, 0, 0, 0, 0,
                                       1, 0, 1))
    Import_IO_Report_Shortage("cob_read_polygon_chunk()");
  // Fills x, y and z of all vertices in one run, which relies on the vertices being three packed
  // floats each.
  vertex_data.F32_LE_Array(&IPI->vertices[0].x, std::size_t(vertices) * 3);
  for (std::int32_t t = 0; t < textures; ++t) {
    const float u = uv.F32_LE();
    const float v = uv.F32_LE();
    IPI->textures[t] = {u, v, 0.0f};
  }
  const Fill_Result fill = fill_faces(data, faces, textures, census, header, name);
  ++cob.counts.objects;
  cob.counts.polygons += static_cast<long>(census.polygons);

  // One surface for every face is the instance's.
  std::string instance_surface;
  // Moved rather than copied: the polygon's name is freed and cleared, so the object no longer
  // carries a surface of its own and the record's release does not meet the pointer again.
  if (!fill.several_surfaces && IPI->surface_names[0]) {
    instance_surface = IPI->surface_names[0];
    Lx_Free_Memory(IPI->surface_names[0]);
    IPI->surface_names[0] = nullptr;
  }
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str());
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  // The result is held until the object is closed and the record freed, and only then reported.
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  if (refused) Import_IO_Report_Error(LX_FATAL, LX_Format(kCobPolygonsRefused, name.c_str()));

  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  // Every instance starts under the root; cob_resolve_hierarchy() runs after the last chunk, so a
  // parent chunk may also come after its child.
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, cob.root.c_str(), Lt_CMDEND);
  if (!instance_surface.empty())
    Lx_Surfacelink(Lt_SURFACE, instance_surface.c_str(), Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  if (fill.shading.normals()) {
    const float crease = fill.shading.crease;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &crease, Lt_CMDEND);
  }
  if (cob_remove_double_sided_polys) {
    const float tolerance = 0.00001f;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_REMOVEDBLSIDED, &tolerance, Lt_CMDEND);
  }
  cob_add_hierarchy_node(instance, position, header.id, header.parent, false);
  Lx_Instance(instance.c_str(), Lt_MATRIX, &position, Lt_CMDEND);
  set_instance_axes(instance, axes);
}
