// One object per solid: the facets become the polygons of an indexed-
// polygon primitive, the object gets an instance under the import's root
// instance, and its vertices are welded and its normals computed when the
// options ask.
#include <bit>
#include <cstring>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/filenames.h"
#include "translator/importers/stl/stl_import.h"

namespace {

// Collects the facets of one solid at a time and turns them into a scene object. A solid is
// started in arrays of its own or straight in the shared record IPI, takes its facets, and goes to
// stl_output_object, where Fill_Record completes the record and the object and its instance are
// made from it. Welding happens twice: corners with equal coordinates are merged through the hash
// table while facets are added, and the toolkit merges those within the threshold on the finished
// object. Normals are computed last.
std::uint32_t hash_of(const LdVector& v) {
  std::uint32_t b[3];
  std::memcpy(b, &v, sizeof b);
  std::uint32_t h = b[0] * 0x9E3779B1u ^ std::rotl(b[1] * 0x85EBCA77u, 13) ^ std::rotl(b[2] * 0xC2B2AE3Du, 7);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return h;
}

// Polls for an abort after the weld: true when the user asked for one.
bool abort_requested() {
  Import_Progress_Record record{20, 0, 0, -1, -1};
  return Import_IO_Check_For_Abort(&record) != 0;
}

}  // namespace

// The slot count is a power of two, so a mask can replace the modulo, and at least twice
// `expected`: 3000 vertices get 8192 slots. -1 marks an empty slot.
void STL_Exact_Vertex_Table::Reset(std::size_t expected) {
  std::size_t size = 1024;
  while (size < expected * 2) size <<= 1;
  slots_.assign(size, -1);
  recent_.assign(kRecent, Recent{0, -1});
}

// Asks the cache first, then probes the table slot by slot from the hash. Hash and comparison both
// work on the bits of the coordinates, which is why the two zeros have to be made one beforehand.
// Reset must have run, since the cache is indexed without a check, and `vertices` needs room for
// one more.
std::int32_t STL_Exact_Vertex_Table::Find_Or_Add(LdVector v, STL_Array<LdVector>& vertices) {
  // -0 and +0 are the same place.
  if (v.x == 0.0f) v.x = 0.0f;
  if (v.y == 0.0f) v.y = 0.0f;
  if (v.z == 0.0f) v.z = 0.0f;
  const std::uint32_t h = hash_of(v);
  Recent& r = recent_[h & (kRecent - 1)];
  // Different vertices can share a hash, so the coordinates are compared as well; the index test
  // keeps an unused entry from matching a hash of 0.
  if (r.hash == h && r.index >= 0 && std::memcmp(&vertices.data[r.index], &v, sizeof v) == 0) return r.index;
  // At most half the slots are ever filled, so a probe always meets an empty one and ends: 1024
  // slots take 512 vertices and double before the next lookup that reaches the table. This comes
  // before the mask is taken, because growing changes it.
  if ((vertices.size + 1) * 2 > slots_.size()) grow(vertices);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    std::int32_t at = slots_[i];
    if (at < 0) {
      at = static_cast<std::int32_t>(vertices.size);
      vertices.Push(v);
      slots_[i] = at;
      r = {h, at};
      return at;
    }
    if (std::memcmp(&vertices.data[at], &v, sizeof v) == 0) {
      r = {h, at};
      return at;
    }
  }
}

// Vertices keep their numbers and only their slots change, so the cache stays valid. They are all
// different, so any empty slot will do without comparing.
void STL_Exact_Vertex_Table::grow(const STL_Array<LdVector>& vertices) {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, -1);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t n = 0; n < vertices.size; ++n) {
    std::size_t i = hash_of(vertices.data[n]) & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::int32_t>(n);
  }
}

void STL_Solid::Start(std::string solid_name) {
  Release();
  name = std::move(solid_name);
  // Both options are read once per solid, so all its corners are treated alike.
  weld_ = stl_weld_vertices != 0;
  flip_ = stl_flip_axes != 0;
  if (weld_) table_.Reset(1024);
}

void STL_Solid::Start_In_Record(std::string solid_name, std::uint64_t facets) {
  Start(std::move(solid_name));
  // The caller has checked the count against the file's size.
  const auto polygons = static_cast<std::int32_t>(facets);
  const auto corners = static_cast<std::int32_t>(3 * facets);
  if (facets == 0 || 3 * facets > static_cast<std::uint64_t>(INT32_MAX)) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format("%s: solid '%s' has too many facets for one object.\n",
                                                     kStlEntryName, name.c_str()));
    Import_IO_Abort_Import("solid too large");
  }
  // The arrays are cleared on allocation, so the part left unused by
  // welded vertices costs address space only.
  if (!Import_IO_Alloc_Indexedpolygons(polygons, corners, corners, 0, 0, 0, 0, 0, 0, 0,
                                       stl_reverse_poly_orientation != 0, 0, 0))
    Import_IO_Abort_Import("no memory for the polygon record");
  // Use leaves the arrays marked as not owned: Release then only forgets them, and the memory
  // stays with the record.
  vertices.Use(IPI->vertices, static_cast<std::size_t>(corners));
  indices.Use(IPI->vertex_indices, static_cast<std::size_t>(corners));
  per_polygon.Use(IPI->vertices_per_polygon, facets);
  in_record_ = true;
  // A closed triangle mesh has about half as many vertices as facets. 10000 facets give 5000
  // expected vertices and 16384 slots; a mesh that shares fewer corners makes the table grow.
  if (weld_) table_.Reset(facets / 2);
}

bool STL_Solid::Start_In_Reserved_Record(std::string solid_name, std::uint64_t bytes) {
  // A corner is a line of at least "vertex" and its end; a facet has three.
  // Texts beyond this size read into arrays of their own, which grow.
  constexpr std::uint64_t kLargestReserved = std::uint64_t{512} << 20;
  // Refused before Start, so the solid is left as it was.
  if (bytes == 0 || bytes > kLargestReserved) return false;
  Start(std::move(solid_name));
  // Six is the length of "vertex", so the text cannot hold more corners than this: 600 bytes
  // reserve 103 corners and 35 polygons. At the largest size allowed the count still fits 32 bits.
  const auto corners = static_cast<std::int32_t>(bytes / 6 + 3);
  const auto polygons = corners / 3 + 1;
  if (!Import_IO_Alloc_Indexedpolygons(polygons, corners, corners, 0, 0, 0, 0, 0, 0, 0,
                                       stl_reverse_poly_orientation != 0, 0, 0))
    Import_IO_Abort_Import("no memory for the polygon record");
  vertices.Use(IPI->vertices, static_cast<std::size_t>(corners));
  indices.Use(IPI->vertex_indices, static_cast<std::size_t>(corners));
  per_polygon.Use(IPI->vertices_per_polygon, static_cast<std::size_t>(polygons));
  in_record_ = true;
  reserved_ = true;
  if (weld_) table_.Reset(1024);
  return true;
}

// The index total is limited because Fill_Record stores it in 32 signed bits. There are never more
// vertices than indices, so the one test covers both.
bool STL_Solid::keep(std::uint64_t count) {
  if (count < 3) return false;
  if (count > static_cast<std::uint64_t>(LX_IP_MAX_POLYGON_ENTRIES) ||
      indices.size + count > static_cast<std::size_t>(INT32_MAX)) {
    ++too_many;
    return false;
  }
  return true;
}

void STL_Solid::Add_Facet(const LdVector* corners, std::uint64_t count) {
  if (!keep(count)) return;
  // Push does not check the capacity, so room is made first, for the case that every corner is a
  // new vertex.
  per_polygon.Reserve_More(1);
  indices.Reserve_More(count);
  vertices.Reserve_More(count);
  per_polygon.Push(static_cast<std::uint32_t>(count));
  for (std::uint64_t k = 0; k < count; ++k) {
    const LdVector& c = corners[k];
    // A quarter turn about the x axis that brings z up to y: (1, 2, 3) becomes (1, 3, -2). Being a
    // rotation, it keeps the winding of the facet.
    const LdVector v = flip_ ? LdVector{c.x, c.z, -c.y} : c;
    if (weld_) {
      indices.Push(table_.Find_Or_Add(v, vertices) + 1);
    } else {
      vertices.Push(v);
      // Taken after the push, the size is already the 1-based number of the new vertex.
      indices.Push(static_cast<std::int32_t>(vertices.size));
    }
  }
}

void STL_Solid::Add_Triangles(const LdVector* corners, std::size_t facets) {
  if (weld_) {
    for (std::size_t f = 0; f < facets; ++f) Add_Facet(corners + 3 * f, 3);
    return;
  }
  // Without welding every corner is a vertex of its own: the arrays grow
  // once and are filled in one pass.
  per_polygon.Reserve_More(facets);
  indices.Reserve_More(3 * facets);
  vertices.Reserve_More(3 * facets);
  for (std::size_t f = 0; f < facets; ++f) {
    const LdVector* c = corners + 3 * f;
    // Three corners are refused only at the index limit.
    if (!keep(3)) continue;
    per_polygon.Push(3);
    for (int k = 0; k < 3; ++k) {
      vertices.Push(flip_ ? LdVector{c[k].x, c[k].z, -c[k].y} : c[k]);
      indices.Push(static_cast<std::int32_t>(vertices.size));
    }
  }
}

bool STL_Solid::Fill_Record() {
  if (Empty()) return false;
  const auto polygons = static_cast<std::int32_t>(per_polygon.size);
  const auto index_count = static_cast<std::int32_t>(indices.size);
  const auto vertex_count = static_cast<std::int32_t>(vertices.size);
  // Arrays that outgrew the record went their own way and are copied below.
  const bool still_in_record = in_record_ && vertices.data == IPI->vertices && indices.data == IPI->vertex_indices &&
                               per_polygon.data == IPI->vertices_per_polygon;
  // One array that has moved out is enough to have the whole record made anew.
  if (still_in_record) {
    // The record was allocated for the most the solid could need, so the true counts go in now. A
    // welded cube of 12 facets has room for 36 vertices and uses 8.
    IPI->num_polygons = polygons;
    IPI->num_indices = index_count;
    IPI->num_vertices = vertex_count;
    if (reserved_) {
      // Cut the reserve to what was read (it is the whole of each block).
      auto cut = [](auto*& block, std::size_t bytes, auto& array) {
        // When the block cannot be cut it simply stays at its full size. The solid's pointer has
        // to follow a block that moved.
        if (void* moved = Lx_Realloc_Memory(0, block, static_cast<std::int64_t>(bytes))) {
          block = static_cast<std::remove_reference_t<decltype(block)>>(moved);
          array.data = block;
        }
      };
      cut(IPI->vertices, vertices.size * sizeof(LdVector), vertices);
      cut(IPI->vertex_indices, indices.size * sizeof(std::int32_t), indices);
      cut(IPI->vertices_per_polygon, per_polygon.size * sizeof(std::uint32_t), per_polygon);
    }
    return true;
  }
  // The record is made anew below: what still lies in the old one moves out first.
  vertices.Own();
  indices.Own();
  per_polygon.Own();
  if (!Import_IO_Alloc_Indexedpolygons(polygons, index_count, vertex_count, 0, 0, 0, 0, 0, 0, 0,
                                       stl_reverse_poly_orientation != 0, 0, 0))
    Import_IO_Abort_Import("no memory for the polygon record");
  std::memcpy(IPI->vertices, vertices.data, vertices.size * sizeof(LdVector));
  std::memcpy(IPI->vertex_indices, indices.data, indices.size * sizeof(std::int32_t));
  std::memcpy(IPI->vertices_per_polygon, per_polygon.data, per_polygon.size * sizeof(std::uint32_t));
  return true;
}

// Frees only arrays the solid owns; those in the record are left to
// Import_IO_Free_Indexedpolygons. The name stays, but too_many is cleared, so it has to be
// reported before this.
void STL_Solid::Release() {
  vertices.Release();
  indices.Release();
  per_polygon.Release();
  table_ = STL_Exact_Vertex_Table();
  too_many = 0;
  in_record_ = false;
  reserved_ = false;
}

void STL_Report_Cut_Solid(const std::string& path, const std::string& place, const std::string& inside,
                          long long facets, long long solids_before, const std::string& cut_off) {
  std::string kept;
  // The solids before are named only when the cut one gave no whole facet.
  if (facets > 0)
    kept = LX_Format("%lld whole facet%s of the solid %s kept", facets, facets == 1 ? "" : "s",
                     facets == 1 ? "is" : "are");
  else if (solids_before > 0)
    kept = LX_Format("the %lld solid%s before it %s kept", solids_before, solids_before == 1 ? "" : "s",
                     solids_before == 1 ? "is" : "are");
  if (!kept.empty()) kept += cut_off;
  LX_Report_Cut_File(kStlEntryName, kStlKind, path.c_str(), place, inside, kept);
}

void stl_output_object(const std::string& root, STL_Solid& solid) {
  if (solid.too_many)
    Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld facets of solid '%s' have more than %d vertices and were "
                                                 "left out.\n",
                                                 kStlEntryName, solid.too_many, solid.name.c_str(),
                                                 static_cast<int>(LX_IP_MAX_POLYGON_ENTRIES)));
  const std::string name = solid.name;
  const bool filled = solid.Fill_Record();
  // The record holds all the data by now, so arrays of the solid's own are given back before the
  // toolkit builds its mesh.
  solid.Release();
  // A solid without facets may still have been started in the record, which is freed here; no
  // object is made.
  if (!filled) {
    Import_IO_Free_Indexedpolygons();
    return;
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);

  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str());
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  // The record is not read again: the mesh may keep its arrays.
  Import_IO_Offer_Arrays_To_Toolkit();
  // The answer is kept until the object is closed and the record freed, and only then ends the
  // import.
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  if (refused) Import_IO_Abort_Import("polygon record refused");

  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);

  if (stl_weld_vertices) {
    Import_IO_Display_Info_Text("Welding vertices together (this operation may be slow).");
    float threshold = stl_weld_vertices_threshold;
    const int result = Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_VERTEX, &threshold, Lt_CMDEND);
    // Tested before the other negative results, which end the import: -1 only skips the normals of
    // this solid.
    if (result == -1) return;
    if (result < 0 && result != -999) Import_IO_Abort_Import("weld failed");
    if (result == -999) return;  // every polygon welded away: the object is gone
    if (abort_requested()) return;
  }
  // Comes after the weld, so that the normals are computed over the merged vertices.
  if (stl_smooth_vertices) {
    Import_IO_Display_Info_Text("Smoothing out the geometry.");
    float angle = stl_smoothing_angle;
    if (Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND) < 0)
      Import_IO_Abort_Import("normals failed");
  }
}
