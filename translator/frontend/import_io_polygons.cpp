// The Import I/O indexed-polygon record (IPI): allocation of its arrays
// from the counts an importer gives, its bounding box, the checks a filled
// record must pass, and its hand-over to the toolkit as one primitive,
// optionally in an object of its own under the import's root instance.
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io.h"
#include "translator/frontend/import_io_corners.h"
#include "translator/frontend/import_io_sizes.h"

namespace {

// Holds the one polygon record that importers fill through IPI and hands it to the toolkit as an
// indexed-polygon primitive. Allocating frees the previous record first, so two meshes cannot be
// held at once. The importer then writes the arrays and the bounding box, and an output call
// checks the counts and indices before anything is sent. Arrays offered to the toolkit and taken
// by it are nulled in the record, so the later free leaves them alone. The working order is
// allocate, fill, optionally offer, output, free.
Import_Polygons_Record the_record{};
// One-shot request: the next send reads and clears it, and freeing the record clears it too.
bool offer_next = false;
// The record's arrays are blocks of their own (Import_IO_Alloc_Indexedpolygons_Apart).
bool record_apart = false;

// The mesh keeps each polygon's corner count in 16 bits.
constexpr std::uint32_t kMaxPolygonCorners = 32767;

// The failed flag is sticky: after one failure later calls return null without allocating, so a
// caller can make a run of requests and test once at the end. A size of zero gives null without
// counting as a failure, which is how an absent attribute ends up with a null array.
void* allocate(std::optional<std::size_t> bytes, bool* failed) {
  if (*failed || !bytes || *bytes == 0) return nullptr;
  // The allocator takes a signed 64-bit count, so a larger size would turn negative in the cast
  // below.
  if (!Import_IO_Size_Fits(bytes)) {
    *failed = true;
    return nullptr;
  }
  void* block = Lx_Alloc_Memory(1, 1, static_cast<std::int64_t>(*bytes));
  if (!block) *failed = true;
  return block;
}

// The slot is the position in the attributes table of Import_IO_Check_Indexedpolygons, 0 to 5, and
// not an LX_IP_ slot number. Both lists must keep the same order, or messages name the wrong
// attribute.
const char* attribute_name(int slot) {
  static const char* const kNames[] = {"normal", "colour", "texture-coordinate", "opacity", "u-tangent", "v-tangent"};
  return kNames[slot];
}

}  // namespace

// The pointer itself never changes, but the arrays behind it are replaced by each allocation, so
// array pointers copied out of the record go stale.
Import_Polygons_Record* const IPI = &the_record;

namespace {

// Builds the record in one of two layouts: packed, where the triples share one block and the index
// arrays another, or apart, with a block for each array. Returns null on bad counts or when memory
// runs out.
Import_Polygons_Record* alloc_record(std::int32_t polygons, std::int32_t indices, std::int32_t vertices,
                                     std::int32_t normals, std::int32_t colors, std::int32_t textures,
                                     std::int32_t utangents, std::int32_t vtangents, std::int32_t opacities,
                                     std::int32_t index_offset, int clockwise, std::int32_t shared_flags,
                                     int with_surface_names, bool apart) {
  // Both count checks come before the free below, so a call refused here leaves the previous
  // record intact.
  if (polygons == 0 || vertices == 0 || indices == 0) {
    std::fputs("Must have non-zero number of polygons, vertices or indices for 'indexedpolygons' primitive.\n",
               stdout);
    return nullptr;
  }
  // A negative count would move the cursor backwards when the shared block is divided up.
  if (polygons < 0 || vertices < 0 || indices < 0 || normals < 0 || colors < 0 || textures < 0 || utangents < 0 ||
      vtangents < 0 || opacities < 0) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           "Negative count of polygons, indices or values for an 'indexedpolygons' primitive.\n");
    return nullptr;
  }
  // Must run before the new counts are stored: the free walks the surface names with the old
  // num_polygons.
  Import_IO_Free_Indexedpolygons();
  Import_Polygons_Record& r = the_record;
  // The old box values stay in the record, but they no longer count until a box is set for this
  // mesh.
  r.bbox_given = 0;
  r.num_polygons = polygons;
  r.num_indices = indices;
  r.num_vertices = vertices;
  r.num_normals = normals;
  r.num_colors = colors;
  r.num_textures = textures;
  r.num_utangents = utangents;
  r.num_vtangents = vtangents;
  r.num_opacities = opacities;
  r.index_offset = index_offset;
  r.shared_flags = shared_flags;
  r.clockwise = clockwise ? Lt_ON : Lt_OFF;

  bool failed = false;
  if (apart) {
    // Set before the first allocation, so that a failure half way makes the free release each
    // block by itself.
    record_apart = true;
    auto values = [&](std::int32_t n) {
      return static_cast<LdVector*>(allocate(Import_IO_Array_Bytes(n, sizeof(LdVector)), &failed));
    };
    r.vertices = values(vertices);
    r.normals = values(normals);
    r.textures = values(textures);
    r.utangents = values(utangents);
    r.vtangents = values(vtangents);
    r.colors = values(colors);
    r.opacities = values(opacities);
    const auto per_array = Import_IO_Array_Bytes(indices, sizeof(std::int32_t));
    // The count only says whether the attribute is present; an index array always has one entry
    // per corner. A shared attribute gets null, which means that it uses the vertex indices.
    auto ints = [&](std::int32_t count, std::int32_t share_bit) {
      if (!count || (shared_flags & share_bit)) return static_cast<std::int32_t*>(nullptr);
      return static_cast<std::int32_t*>(allocate(per_array, &failed));
    };
    // Count 1 with share bit 0 passes both tests, so the vertex indices are requested whatever the
    // flags say.
    r.vertex_indices = ints(1, 0);
    r.normal_indices = ints(normals, IMPORT_IO_SHARE_NORMALS);
    r.color_indices = ints(colors, IMPORT_IO_SHARE_COLORS);
    r.texture_indices = ints(textures, IMPORT_IO_SHARE_TEXTURES);
    r.opacity_indices = ints(opacities, IMPORT_IO_SHARE_OPACITIES);
    r.utangent_indices = ints(utangents, IMPORT_IO_SHARE_UTANGENTS);
    r.vtangent_indices = ints(vtangents, IMPORT_IO_SHARE_VTANGENTS);
  } else {
  // Vertices, normals, texture coordinates and tangents share one block.
  const std::int64_t triples = std::int64_t{vertices} + normals + textures + utangents + vtangents;
  // The sum above is made in 64 bits because five 32-bit counts can exceed 32 bits together. With
  // 8 vertices, 24 normals and 24 texture coordinates the block holds 56 triples: vertices from 0,
  // normals from 8, textures from 32.
  auto* block = static_cast<LdVector*>(allocate(Import_IO_Array_Bytes(triples, sizeof(LdVector)), &failed));
  if (block) {
    LdVector* at = block;
    r.vertices = at;
    at += vertices;
    // An absent attribute must be null here, as the cursor would otherwise point at the next
    // attribute's values.
    r.normals = normals ? at : nullptr;
    at += normals;
    r.textures = textures ? at : nullptr;
    at += textures;
    r.utangents = utangents ? at : nullptr;
    at += utangents;
    r.vtangents = vtangents ? at : nullptr;
  }
  // Colours and opacities have blocks of their own in this layout too, so the free treats them
  // alike in both.
  r.colors = static_cast<LdVector*>(allocate(Import_IO_Array_Bytes(colors, sizeof(LdVector)), &failed));
  r.opacities = static_cast<LdVector*>(allocate(Import_IO_Array_Bytes(opacities, sizeof(LdVector)), &failed));

  // One block of index arrays: the vertex indices, then one array for every
  // present attribute that does not use them.
  struct Own {
    std::int32_t count;
    std::int32_t share_bit;
    // Address of the record's pointer that receives this attribute's part of the index block.
    std::int32_t** slot;
  } own[] = {{normals, IMPORT_IO_SHARE_NORMALS, &r.normal_indices},
             {colors, IMPORT_IO_SHARE_COLORS, &r.color_indices},
             {textures, IMPORT_IO_SHARE_TEXTURES, &r.texture_indices},
             {opacities, IMPORT_IO_SHARE_OPACITIES, &r.opacity_indices},
             {utangents, IMPORT_IO_SHARE_UTANGENTS, &r.utangent_indices},
             {vtangents, IMPORT_IO_SHARE_VTANGENTS, &r.vtangent_indices}};
  // Starts at one for the vertex indices. With 36 indices, shared normals and unshared colours it
  // reaches 2: the block has 72 entries and the colour indices start at entry 36.
  std::int64_t arrays = 1;
  for (const Own& o : own)
    if (o.count && !(shared_flags & o.share_bit)) ++arrays;
  const auto per_array = Import_IO_Array_Bytes(indices, sizeof(std::int32_t));
  auto* index_block = static_cast<std::int32_t*>(
      allocate(per_array ? Import_IO_Array_Bytes(arrays, *per_array) : std::nullopt, &failed));
  if (index_block) {
    std::int32_t* at = index_block;
    r.vertex_indices = at;
    for (const Own& o : own) {
      // This must skip exactly what the counting loop above skipped, or the cursor runs past the
      // end of the block.
      if (!o.count || (shared_flags & o.share_bit)) continue;
      at += indices;
      *o.slot = at;
    }
  }
  }
  r.vertices_per_polygon =
      static_cast<std::uint32_t*>(allocate(Import_IO_Array_Bytes(polygons, sizeof(std::uint32_t)), &failed));
  // Only the pointer array is allocated here. The importer supplies the strings, which the record
  // then owns and frees with Lx_Free_Memory.
  if (with_surface_names)
    r.surface_names = static_cast<char**>(allocate(Import_IO_Array_Bytes(polygons, sizeof(char*)), &failed));

  // One test covers all the requests above. The free releases whatever was obtained and leaves the
  // pointers null, so the check before output refuses the record.
  if (failed) {
    Import_IO_Free_Indexedpolygons();
    return nullptr;
  }
  return &r;
}

}  // namespace

// Packed layout: fewer blocks, but the vertices or vertex indices can be offered to the toolkit
// only when no other attribute lies in the same block.
Import_Polygons_Record* Import_IO_Alloc_Indexedpolygons(std::int32_t polygons, std::int32_t indices,
                                                        std::int32_t vertices, std::int32_t normals,
                                                        std::int32_t colors, std::int32_t textures,
                                                        std::int32_t utangents, std::int32_t vtangents,
                                                        std::int32_t opacities, std::int32_t index_offset,
                                                        int clockwise, std::int32_t shared_flags,
                                                        int with_surface_names) {
  return alloc_record(polygons, indices, vertices, normals, colors, textures, utangents, vtangents, opacities,
                      index_offset, clockwise, shared_flags, with_surface_names, false);
}

// Separate blocks let each array be offered to the toolkit and taken independently of the others.
Import_Polygons_Record* Import_IO_Alloc_Indexedpolygons_Apart(std::int32_t polygons, std::int32_t indices,
                                                              std::int32_t vertices, std::int32_t normals,
                                                              std::int32_t colors, std::int32_t textures,
                                                              std::int32_t utangents, std::int32_t vtangents,
                                                              std::int32_t opacities, std::int32_t index_offset,
                                                              int clockwise, std::int32_t shared_flags,
                                                              int with_surface_names) {
  return alloc_record(polygons, indices, vertices, normals, colors, textures, utangents, vtangents, opacities,
                      index_offset, clockwise, shared_flags, with_surface_names, true);
}

// Can be called repeatedly, since the pointers are nulled at the end; it relies on Lx_Free_Memory
// accepting null, which it passes for absent arrays. The counts and the box stay as they were.
void Import_IO_Free_Indexedpolygons() {
  Import_Polygons_Record& r = the_record;
  offer_next = false;  // an offer holds for the record it was made for
  if (r.surface_names) {
    for (std::int32_t p = 0; p < r.num_polygons; ++p) Lx_Free_Memory(r.surface_names[p]);
    Lx_Free_Memory(r.surface_names);
  }
  Lx_Free_Memory(r.vertices);        // the block of triples
  Lx_Free_Memory(r.colors);
  Lx_Free_Memory(r.opacities);
  Lx_Free_Memory(r.vertex_indices);  // the block of index arrays
  Lx_Free_Memory(r.vertices_per_polygon);
  // In the packed layout these pointers lie inside blocks already released above, so they may be
  // freed only when each is a block of its own.
  if (record_apart) {
    for (void* block : {static_cast<void*>(r.normals), static_cast<void*>(r.textures),
                        static_cast<void*>(r.utangents), static_cast<void*>(r.vtangents),
                        static_cast<void*>(r.normal_indices), static_cast<void*>(r.color_indices),
                        static_cast<void*>(r.texture_indices), static_cast<void*>(r.opacity_indices),
                        static_cast<void*>(r.utangent_indices), static_cast<void*>(r.vtangent_indices)})
      Lx_Free_Memory(block);
    record_apart = false;
  }
  r.vertices = r.normals = r.textures = r.utangents = r.vtangents = r.colors = r.opacities = nullptr;
  r.vertex_indices = r.normal_indices = r.color_indices = r.texture_indices = r.opacity_indices =
      r.utangent_indices = r.vtangent_indices = nullptr;
  r.vertices_per_polygon = nullptr;
  r.surface_names = nullptr;
}

void Import_IO_Set_BoundingBox(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) {
  float* b = the_record.bbox;
  b[0] = min_x, b[1] = min_y, b[2] = min_z, b[3] = max_x, b[4] = max_y, b[5] = max_z;
  the_record.bbox_given = 1;
}

// Takes the smallest and largest value on each axis: (1,5,0) and (3,2,0) give (1,2,0) to (3,5,0).
// No points give a box of zeros that still counts as given. A NaN after the first point is
// ignored, because its comparisons are false, but one in the first point stays in the box.
void Import_IO_Compute_BoundingBox(std::int32_t count, const LdVector* points) {
  if (count <= 0 || !points) {
    Import_IO_Set_BoundingBox(0, 0, 0, 0, 0, 0);
    return;
  }
  LdVector lo = points[0], hi = points[0];
  for (std::int32_t i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (points[i][k] < lo[k]) lo[k] = points[i][k];
      if (points[i][k] > hi[k]) hi[k] = points[i][k];
    }
  }
  Import_IO_Set_BoundingBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

// Returns 1 for a record that may be sent and 0 after reporting the first problem found. It
// changes nothing in the record, and later steps rely on the ranges it establishes.
int Import_IO_Check_Indexedpolygons() {
  const Import_Polygons_Record& r = the_record;
  auto refuse = [](const std::string& why) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Polygon data refused: " + why);
    return 0;
  };
  if (!r.vertices || !r.vertex_indices || !r.vertices_per_polygon || r.num_polygons <= 0 || r.num_indices <= 0 ||
      r.num_vertices <= 0)
    return refuse("no polygons, indices or vertices were allocated.\n");

  // Summed in 64 bits, since many polygons of up to 32767 corners can exceed 32 bits.
  std::uint64_t corners = 0;
  for (std::int32_t p = 0; p < r.num_polygons; ++p) {
    const std::uint32_t n = r.vertices_per_polygon[p];
    // The count is unsigned, so a -1 written by an importer reads as 4294967295 and fails the
    // upper bound.
    if (n == 0 || n > kMaxPolygonCorners)
      return refuse(LX_Format("polygon %d has %u vertices (1 to %u allowed).\n", p + 1, n, kMaxPolygonCorners));
    corners += n;
  }
  // A quad and a triangle need exactly 7 indices; with fewer, reading the corners would run past
  // the index arrays.
  if (corners != static_cast<std::uint64_t>(r.num_indices))
    return refuse(LX_Format("the polygons have %llu vertices in all, but %d indices were given.\n",
                            static_cast<unsigned long long>(corners), r.num_indices));

  // An attribute that uses the vertex indices must have a value for every
  // vertex index as well.
  struct Attribute {
    std::int32_t count;
    const std::int32_t* indices;
  } attributes[] = {{r.num_normals, r.normal_indices},     {r.num_colors, r.color_indices},
                    {r.num_textures, r.texture_indices},   {r.num_opacities, r.opacity_indices},
                    {r.num_utangents, r.utangent_indices}, {r.num_vtangents, r.vtangent_indices}};
  // Ends as the smallest count among the vertices and the attributes that share their indices.
  // With 8 vertices and 6 shared normals the limit is 6, and index 7 is refused although that
  // vertex exists.
  std::int32_t vertex_limit = r.num_vertices;
  const char* limit_name = "vertices";
  for (int a = 0; a < 6; ++a) {
    if (attributes[a].count > 0 && !attributes[a].indices && attributes[a].count < vertex_limit) {
      vertex_limit = attributes[a].count;
      limit_name = attribute_name(a);
    }
  }
  const std::int64_t offset = r.index_offset;
  for (std::int32_t i = 0; i < r.num_indices; ++i) {
    const std::int32_t raw = r.vertex_indices[i];
    // A hole marker is no vertex reference, but it still takes up one corner in its polygon's
    // count.
    if (raw == LX_IP_HOLE) continue;
    // Indices count from 1 once the offset is added. With offset 1 and 8 vertices, raw 0 to 7
    // become 1 to 8 and raw 8 is refused. A negative value gets no offset, so it stays below 1 and
    // is refused.
    const std::int64_t index = raw + (raw >= 0 ? offset : 0);
    if (index < 1 || index > vertex_limit)
      return refuse(LX_Format("vertex index %d at position %d lies outside the %d %s.\n", raw, i, vertex_limit,
                              limit_name));
  }
  // Attributes without index arrays were covered by the vertex limit. Here a negative index is
  // allowed, unlike among the vertex indices, and entries at hole positions are checked like the
  // others.
  for (int a = 0; a < 6; ++a) {
    const Attribute& at = attributes[a];
    if (at.count <= 0 || !at.indices) continue;
    for (std::int32_t i = 0; i < r.num_indices; ++i) {
      const std::int32_t raw = at.indices[i];
      if (raw < 0) continue;  // the corner has no such value
      const std::int64_t index = raw + offset;
      if (index < 1 || index > at.count)
        return refuse(LX_Format("%s index %d at position %d lies outside the %d values.\n", attribute_name(a), raw,
                                i, at.count));
    }
  }
  return 1;
}

namespace {

const char kNoBox[] = "Internal error: Bounding box information not specified for import routines (mandatory).\n";

// Sends the record, with `normals` in place of its own normals when given.
int send_record_as_it_is(std::vector<LdVector>& normals) {
  Import_Polygons_Record& r = the_record;
  std::int32_t normal_count = normals.empty() ? r.num_normals : static_cast<std::int32_t>(normals.size());
  LdVector* normal_values = normals.empty() ? r.normals : normals.data();
  LdVector box_min{r.bbox[0], r.bbox[1], r.bbox[2]};
  LdVector box_max{r.bbox[3], r.bbox[4], r.bbox[5]};
  // The check keeps corner counts at 32767 or below, so they read the same as signed numbers.
  auto* per_polygon = reinterpret_cast<std::int32_t*>(r.vertices_per_polygon);
  // The pack splices the optional bounding-box items into one argument list, so both cases share
  // the rest. Counts are passed by address, and absent attributes go in with count 0 and null
  // arrays.
  auto send = [&](auto... box_item) {
    return Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &r.num_polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY,
                        per_polygon, Lt_CMDSEP, box_item..., Lt_SURFACELINK, r.surface_names, Lt_CMDSEP,
                        Lt_INDICEOFFSET, &r.index_offset, Lt_CMDSEP, Lt_CLOCKWISE, Lt_ENABLED, r.clockwise,
                        Lt_CMDSEP, Lt_VERTEX, &r.num_vertices, r.vertices, r.vertex_indices, Lt_CMDSEP, Lt_NORMAL,
                        &normal_count, normal_values, r.normal_indices, Lt_CMDSEP, Lt_COLOR, &r.num_colors, Lt_RGB,
                        r.colors, r.color_indices, Lt_CMDSEP, Lt_TEXTURE, &r.num_textures, r.textures,
                        r.texture_indices, Lt_CMDSEP, Lt_OPACITY, &r.num_opacities, r.opacities, r.opacity_indices,
                        Lt_CMDSEP, Lt_UTANGENT, &r.num_utangents, r.utangents, r.utangent_indices, Lt_CMDSEP,
                        Lt_VTANGENT, &r.num_vtangents, r.vtangents, r.vtangent_indices, Lt_CMDEND);
  };
  // Without a given box the toolkit measures the vertices itself.
  return r.bbox_given ? send(Lt_BOUNDINGBOX, &box_min, &box_max, Lt_CMDSEP) : send();
}

// Returns the status of Lx_Primitive, 0 for success. The caller must have run the check first, and
// the local normals have to live until the primitive call returns.
int send_record() {
  Import_Polygons_Record& r = the_record;
  std::vector<LdVector> normals = Import_IO_Fill_Missing_Corners(r);
  // The blocks go only when they hold the vertices or the vertex indices alone.
  const bool offer = offer_next;
  // Cleared before sending, so an offer covers one primitive whatever its outcome.
  offer_next = false;
  // Every slot's arrays, when they are blocks of their own.
  struct Slot {
    int slot;
    LdVector** values;
    std::int32_t** indices;
  } const slots[] = {{LX_IP_NORMALS, &r.normals, &r.normal_indices},
                     {LX_IP_COLORS, &r.colors, &r.color_indices},
                     {LX_IP_TEXTURES, &r.textures, &r.texture_indices},
                     {LX_IP_UTANGENTS, &r.utangents, &r.utangent_indices},
                     {LX_IP_VTANGENTS, &r.vtangents, &r.vtangent_indices},
                     {LX_IP_OPACITIES, &r.opacities, &r.opacity_indices}};
  if (offer) {
    // In the packed layout r.vertices heads the block the other triples point into, so giving it
    // away would take them along. A mesh with normals that share the vertex indices keeps its
    // triples but can still offer its index block. Colours and opacities do not matter here,
    // having their own blocks.
    const bool values_alone =
        record_apart || (r.vertices && !r.normals && !r.textures && !r.utangents && !r.vtangents);
    const bool indices_alone = record_apart || (r.vertex_indices && !r.normal_indices && !r.color_indices &&
                                                !r.texture_indices && !r.opacity_indices && !r.utangent_indices &&
                                                !r.vtangent_indices);
    // The offer has to be in place before the primitive call, which is where the toolkit can take
    // the arrays.
    LX_IP_Offer_Arrays(values_alone ? r.vertices : nullptr, indices_alone ? r.vertex_indices : nullptr);
    if (record_apart)
      for (const Slot& s : slots) LX_IP_Offer_Slot_Arrays(s.slot, *s.values, *s.indices);
  }
  const int result = send_record_as_it_is(normals);
  if (offer) {
    const LX_IP_Offer_Taken taken = LX_IP_Offer_Result();
    // A taken array now belongs to the toolkit; nulling it here keeps
    // Import_IO_Free_Indexedpolygons from freeing it.
    if (taken.values) r.vertices = nullptr;
    if (taken.indices) r.vertex_indices = nullptr;
    for (const Slot& s : slots) {
      if (taken.slot_values[s.slot]) *s.values = nullptr;
      if (taken.slot_indices[s.slot]) *s.indices = nullptr;
    }
  }
  // A primitive refused for want of memory leaves the import, which would
  // otherwise go on without its polygons.
  if (result != 0 && Import_IO_Ran_Short()) Import_IO_Report_Shortage("Import_IO_Output_Indexedpolygons()");
  return result;
}

}  // namespace

// Call it after allocating, because allocation clears the request through the free. After the
// output, arrays that were taken are null in the record.
void Import_IO_Offer_Arrays_To_Toolkit() { offer_next = true; }

// Sends the record without defining an object or translating surface names. Returns 1 for a
// refused record, otherwise the toolkit's status. A missing box only prints a message.
int Import_IO_Simple_Output_Indexedpolygons() {
  if (!the_record.bbox_given) std::fputs(kNoBox, stderr);
  if (!Import_IO_Check_Indexedpolygons()) return 1;
  return send_record();
}

// Returns the object's saved name only when an object was asked for and everything up to its
// attachment succeeded. With define_object 0 the result is null even after a successful send, so
// null alone does not mean failure.
const char* Import_IO_Output_Indexedpolygons(int define_object, const char* name, int smooth, float angle) {
  Import_Polygons_Record& r = the_record;
  if (!r.bbox_given) std::fputs(kNoBox, stderr);
  // A refused record defines no object.
  if (!Import_IO_Check_Indexedpolygons()) return nullptr;
  // Replaces the file's surface names in the record itself with the names used in the scene; a
  // name without a translation stays as it is.
  if (r.surface_names) {
    for (std::int32_t p = 0; p < r.num_polygons; ++p) {
      if (!r.surface_names[p]) continue;
      if (const char* unique = Import_IO_TranslateName(Lt_SURFACE, r.surface_names[p]))
        Import_IO_Copy_String(&r.surface_names[p], unique);
    }
  }
  if (!define_object) {
    send_record();
    return nullptr;
  }
  // Saved at once: an import abandoned before the object is attached still
  // removes it.
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name ? name : "object");
  if (Lx_Object_Define(object.c_str(), Lt_CMDEND) != 0) return nullptr;
  const int failed = send_record();
  // Closes the definition before the status is looked at, so a failed send does not leave the
  // object open.
  Lx_Object_End(Lt_CMDEND);
  if (failed) return nullptr;
  // Index 0 is the primitive just sent, the only one in this new object.
  if (smooth) Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
  return Import_IO_Attach_Object_To_World(name, object.c_str(), nullptr, nullptr, nullptr);
}
