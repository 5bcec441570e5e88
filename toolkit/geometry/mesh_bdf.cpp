// Mesh blocks of binary scene files (see mesh_bdf.h). The reader gathers
// the packets into arrays of its own, sized by what each packet decodes,
// and builds the mesh only at the block's end, once the header's counts
// are backed by the data and every index has been checked: a header cannot
// make it allocate what the file does not hold, and a mesh it hands on
// keeps the invariants the renderer and the exporters rely on.
#include "toolkit/geometry/mesh_bdf.h"

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_validate.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Writes a mesh as one block of packets and turns such a block back into a mesh. The writer puts
// the header first, then the optional box, the attributes, the polygon sizes and the surface runs.
// On reading, each packet is routed to a function that fills one Staged_Mesh; the header has to
// precede the data because its counts size and check the rest. Only after the block has ended does
// mesh_build allocate the record, copy the staged arrays, validate them and derive flags and box.
// Allocation opens the global Lv_IP_Build_State, which the reader closes again before returning.
constexpr std::uint16_t kMeshHeader = 2000;
// The opcode is this number plus the attribute's slot, in both directions: normals, slot 1, travel
// as 2002.
constexpr std::uint16_t kMeshFirstAttribute = 2001;  // vertices; 2002..2006 the others
constexpr std::uint16_t kMeshPerPolygon = 2008;
constexpr std::uint16_t kMeshSurfaces = 1058;
constexpr std::uint16_t kMeshSurfaceName = 7;
constexpr std::uint16_t kMeshSurfaceRun = 2227;
constexpr std::int16_t kMeshSurfaceKind = 433;
// Index arrays of attributes with fewer values are written in 16 bits.
constexpr std::int32_t kMeshShortIndexLimit = 32767;

// --- writing ------------------------------------------------------------------------

bool mesh_short_indices(const LX_IP_Attribute& a) { return a.count < kMeshShortIndexLimit; }

// The values are packed twice: a first pass only measures them, because the packet header, which
// carries the length, must be written before the data. Shared attributes are written without
// indices.
int mesh_write_attribute(LX_BDF_Writer* f, std::uint16_t opcode, const LX_IP_Attribute& a, std::int32_t entries,
                    bool with_indices) {
  std::int32_t packed = 0;
  const float* values = &a.values[0].x;
  if (LX_FileWrite_CompressedVertexArray(f, a.count, values, 1, &packed)) return 1;
  std::int64_t length = packed;
  const bool narrow = mesh_short_indices(a);
  // Two bytes for the form word, then the entries. An attribute with 100 values and 600 entries
  // adds 2 + 1200 bytes to the packed values; with 40000 values it would add 2 + 2400. The sum is
  // kept in 64 bits so that the limit check below sees the true length.
  if (with_indices) length += 2 + static_cast<std::int64_t>(entries) * (narrow ? 2 : 4);
  if (length > INT32_MAX) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PACKETSIZE", "LX_Write_BDF_IndexedPolygons()",
                    static_cast<long long>(length), static_cast<int>(opcode));
    return f->Fail();
  }
  if (LX_FileWrite_PacketHeader(f, opcode, static_cast<std::int32_t>(length)) ||
      LX_FileWrite_CompressedVertexArray(f, a.count, values, 0, &packed))
    return 1;
  if (!with_indices) return 0;
  // Tells the reader the width of the entries: 1 for 16 bits, 0 for 32. It must agree with the
  // width used for the length above.
  const std::int16_t form = narrow ? 1 : 0;
  if (LX_FileWrite_Short(f, 1, &form)) return 1;
  if (!narrow) return LX_FileWrite_Long(f, entries, a.indices);
  // In pieces, so that a large array needs no second copy.
  std::int16_t piece[4096];
  // 10000 entries go out as pieces of 4096, 4096 and 1808. The narrowing cast keeps every value
  // number, as these are at most 32766 here.
  for (std::int32_t i = 0; i < entries;) {
    const std::int32_t n = entries - i < 4096 ? entries - i : 4096;
    for (std::int32_t k = 0; k < n; ++k) piece[k] = static_cast<std::int16_t>(a.indices[i + k]);
    if (LX_FileWrite_Short(f, n, piece)) return 1;
    i += n;
  }
  return 0;
}

// The surface runs: a name packet where the surface changes, a run packet
// for every stretch of polygons under one surface (empty entries continue
// the stretch they are in).
int mesh_write_surface_runs(LX_BDF_Writer* f, const LX_IndexedPolygons_Struct* mesh) {
  if (LX_FileWrite_BlockBegin(f, kMeshSurfaces)) return 1;
  const Surface_Type* current = nullptr;
  std::int32_t run = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const Surface_Type* s = mesh->surfaces[p];
    // Surfaces A, A, none, B give name A, run 3, name B, run 1, so the empty entry reads back as
    // A. Empty entries before the first surface form a run with no name ahead of it, which reads
    // back as no surface.
    if (!s || s == current) {
      ++run;
      continue;
    }
    if (run > 0 && LX_FileWritePacket_Long(f, 1, kMeshSurfaceRun, &run)) return 1;
    if (LX_FileWritePacket_String(f, kMeshSurfaceName, s->name)) return 1;
    current = s;
    run = 1;
  }
  // The loop writes a run only when the surface changes, so the last stretch is still pending
  // here.
  if (run > 0 && LX_FileWritePacket_Long(f, 1, kMeshSurfaceRun, &run)) return 1;
  return LX_FileWrite_BlockEnd(f, kMeshSurfaces);
}

// --- reading ------------------------------------------------------------------------

// What the packets of one block held, before the mesh is made of it.
struct Staged_Mesh {
  bool header = false;
  std::int32_t counts[LX_IP_SLOTS] = {};  // from the header; opacities stay 0
  // `shared` is a mask with one bit per slot, as the header stores it.
  std::int32_t polygons = 0, indices = 0, shared = 0;
  // Set when an attribute's packet has arrived, so that mesh_build can tell a count the header
  // merely promised from one backed by data.
  bool seen[LX_IP_SLOTS] = {};
  std::vector<float> values[LX_IP_SLOTS];
  // Stays empty for an attribute that shares the vertices' entries.
  std::vector<std::int32_t> entries[LX_IP_SLOTS];
  std::vector<std::int16_t> per_polygon;
  bool with_surfaces = false;
  // Plain pointers without references of their own; mesh_build takes the references, so a failed
  // read can simply drop this list.
  std::vector<Surface_Type*> surfaces;
};

// Returns the failure status so that packet handlers can report and leave in one statement;
// mesh_build ignores the value and returns null itself.
int mesh_refuse(const char* caller, const char* path, const std::string& why) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_MESHBAD", caller, path, why.c_str());
  return LX_BDF_PACKET_FAILED;
}

int mesh_read_header(LX_BDF_Reader* f, const char* caller, const char* path, Staged_Mesh& m) {
  // Arrays already staged were checked against the first header's counts, so a second one could
  // make them disagree.
  if (m.header) return mesh_refuse(caller, path, "a second header packet");
  // Files of versions 1.0 to 1.4 have no shared flags.
  const bool old = f->version_major == 1 && f->version_minor <= 4;
  // Laid out as polygons, vertices, indices, then normals to vtangents in h[3] to h[7]. h[8] is
  // the opacity count, which is not used, and h[9] the shared mask, absent from the nine-number
  // form.
  std::int32_t h[10] = {};
  if (LX_FileRead_Long(f, old ? 9 : 10, h)) return LX_BDF_PACKET_FAILED;
  m.header = true;
  m.polygons = h[0];
  m.counts[LX_IP_VERTICES] = h[1];
  m.indices = h[2];
  for (int s = LX_IP_NORMALS; s <= LX_IP_VTANGENTS; ++s) m.counts[s] = h[s + 2];
  m.shared = old ? 0 : h[9];
  if (m.polygons < 1 || m.indices < 1 || m.counts[LX_IP_VERTICES] < 1)
    return mesh_refuse(caller, path, "the header counts no polygon, index or vertex");
  for (int s = LX_IP_NORMALS; s <= LX_IP_VTANGENTS; ++s)
    if (m.counts[s] < 0) return mesh_refuse(caller, path, "the header holds a negative count");
  // Every polygon has an entry at least, and the vertex packet carries
  // every entry in two bytes at least.
  if (m.polygons > m.indices) return mesh_refuse(caller, path, "the header counts more polygons than indices");
  // Widened to 64 bits before doubling, which could overflow 32. A header claiming 1000000 indices
  // needs at least 2000000 bytes still to come. Together with the check before it, this also
  // bounds the polygon count.
  if (static_cast<std::uint64_t>(m.indices) * 2 > f->Remaining())
    return mesh_refuse(caller, path, "the header counts more indices than the file holds");
  return LX_BDF_PACKET_READ;
}

int mesh_read_attribute(LX_BDF_Reader* f, const char* caller, Staged_Mesh& m, int slot) {
  std::int32_t count = 0;
  if (LX_FileRead_CompressedVertexArray(f, &m.values[slot], &count)) return LX_BDF_PACKET_FAILED;
  // mesh_build copies as many values as the header counted, so the packet must hold exactly that
  // many.
  if (count != m.counts[slot]) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_IDXVTX", caller, LX_IP_Slot_Name(slot), static_cast<long>(count),
                    static_cast<long>(m.counts[slot]));
    return LX_BDF_PACKET_FAILED;
  }
  m.seen[slot] = true;
  // The vertices never count as shared, whatever the mask says, because other attributes borrow
  // their entries.
  const bool shared = slot != LX_IP_VERTICES && count > 0 && (m.shared & LX_IP_Share_Bit(slot));
  std::vector<std::int32_t>& out = m.entries[slot];
  out.clear();
  // A shared attribute's packet ends after its values: there is no form word to read.
  if (shared) return LX_BDF_PACKET_READ;
  std::int16_t form = 0;
  if (LX_FileRead_Short(f, 1, &form)) return LX_BDF_PACKET_FAILED;
  const std::uint64_t width = form == 0 ? 4 : 2;
  // Checked before the array is sized, against what is left of this packet rather than of the
  // file, so that a wrong count cannot run into the next packet.
  if (static_cast<std::uint64_t>(m.indices) * width > f->Packet_Remaining()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCOUNT", caller, static_cast<int>(f->Packet_Opcode()),
                    static_cast<long long>(m.indices), "indices", static_cast<long long>(f->Packet_Remaining()));
    return LX_BDF_PACKET_FAILED;
  }
  out.resize(static_cast<std::size_t>(m.indices));
  if (width == 4) return LX_FileRead_Long(f, m.indices, out.data()) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  std::vector<std::int16_t> narrow(static_cast<std::size_t>(m.indices));
  if (LX_FileRead_Short(f, m.indices, narrow.data())) return LX_BDF_PACKET_FAILED;
  // The source is signed, so a negative entry stays negative when widened.
  for (std::size_t i = 0; i < narrow.size(); ++i) out[i] = narrow[i];
  return LX_BDF_PACKET_READ;
}

int mesh_read_per_polygon(LX_BDF_Reader* f, const char* caller, const char* path, Staged_Mesh& m) {
  std::int32_t count = 0;
  if (LX_FileRead_CompressedShortArray(f, &m.per_polygon, &count)) return LX_BDF_PACKET_FAILED;
  // mesh_build copies this array whole into one made for m.polygons entries, so a differing length
  // would overrun it or leave sizes unset.
  if (count != m.polygons) return mesh_refuse(caller, path, "the polygon sizes do not match the polygon count");
  return LX_BDF_PACKET_READ;
}

int mesh_read_surface_runs(LX_BDF_Reader* f, const char* caller, const char* path, Staged_Mesh& m) {
  m.with_surfaces = true;
  // Every polygon starts without a surface, and those the runs do not reach stay that way.
  m.surfaces.assign(static_cast<std::size_t>(m.polygons), nullptr);
  Surface_Type* current = nullptr;
  // Kept in 64 bits because the runs of a file may add up to more than 32 bits hold.
  std::int64_t given = 0;
  const int status = LX_BDF_Read_Block(f, path, kMeshSurfaces, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    if (op == kMeshSurfaceName) {
      std::string name;
      if (LX_FileRead_String(f, &name)) return LX_BDF_PACKET_FAILED;
      // The inherited-surface marker is looked up as it stands; other names go through the name
      // translation first.
      const char* wanted = name == LX_INHERITED_SURFACE_MARKER ? name.c_str()
                                                               : LX_BDF_TranslateName(kMeshSurfaceKind, name.c_str());
      current = find_surface_ptr(wanted);
      return LX_BDF_PACKET_READ;
    }
    if (op == kMeshSurfaceRun) {
      std::int32_t run = 0;
      if (LX_FileRead_Long(f, 1, &run)) return LX_BDF_PACKET_FAILED;
      if (run < 0) run = 0;
      // Runs past the last polygon are cut off there.
      for (std::int64_t p = given; p < given + run && p < m.polygons; ++p)
        m.surfaces[static_cast<std::size_t>(p)] = current;
      // Counts the whole run even where it was cut off. With 5 polygons and runs of 3 and 4, the
      // second run fills polygons 3 and 4 and `given` becomes 7, which the check after the block
      // reports.
      given += run;
      return LX_BDF_PACKET_READ;
    }
    return LX_BDF_PACKET_UNKNOWN;
  });
  if (status != 0) return LX_BDF_PACKET_FAILED;
  // A mismatch is reported but does not refuse the mesh: surplus runs were cut off and missing
  // ones leave polygons without a surface.
  if (given != m.polygons)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SURFLIST", caller, path, static_cast<long long>(given),
                    static_cast<long>(m.polygons));
  return LX_BDF_PACKET_READ;
}

// The mesh of what was read, or null after a report (nothing left behind).
LX_IndexedPolygons_Struct* mesh_build(const char* caller, const char* path, Staged_Mesh& m, bool cached) {
  // The header guarantees at least one polygon, so empty polygon sizes mean that their packet
  // never came.
  if (!m.header || !m.seen[LX_IP_VERTICES] || m.per_polygon.empty()) {
    mesh_refuse(caller, path, !m.header ? "no header packet" : "no vertex or polygon-size packet");
    return nullptr;
  }
  // An attribute whose packet never came is left out.
  std::int32_t shared = 0;
  for (int s = LX_IP_NORMALS; s <= LX_IP_VTANGENTS; ++s) {
    if (m.counts[s] > 0 && !m.seen[s]) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_IDXVTX", caller, LX_IP_Slot_Name(s), 0L,
                      static_cast<long>(m.counts[s]));
      // With a count of zero the allocator makes no arrays for the attribute, and its shared bit
      // is left out below.
      m.counts[s] = 0;
    }
    if (m.counts[s] > 0 && (m.shared & LX_IP_Share_Bit(s))) shared |= LX_IP_Share_Bit(s);
  }
  const std::int32_t* c = m.counts;
  LX_IndexedPolygons_Struct* mesh =
      alloc_indexedpolygons(m.polygons, m.indices, c[0], c[1], c[2], c[3], c[4], c[5], 0, 0, shared,
                            m.with_surfaces ? 1 : 0, cached ? 0 : 1);
  // The mesh is complete when it leaves here; no construction is open.
  LX_IP_Build_State& state = Lv_IP_Build_State;
  // The node has to be fetched before the state is cleared, as the allocator returns only the
  // mesh. A cached mesh has no node.
  LX_Prim_Node* prim = cached ? nullptr : state.prim;
  state.constructing = 0;
  state.mesh = nullptr;
  state.prim = nullptr;
  if (!mesh) return nullptr;
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count == 0) continue;
    std::memcpy(a->values, m.values[s].data(), static_cast<std::size_t>(a->count) * sizeof(LdVector));
    // Null for a shared attribute, whose staged entries are empty as well.
    if (a->indices)
      std::memcpy(a->indices, m.entries[s].data(), static_cast<std::size_t>(m.indices) * sizeof(std::int32_t));
  }
  std::memcpy(mesh->vertices_per_polygon, m.per_polygon.data(), m.per_polygon.size() * sizeof(std::int16_t));
  if (mesh->surfaces) {
    for (std::int32_t p = 0; p < m.polygons; ++p) {
      mesh->surfaces[p] = m.surfaces[static_cast<std::size_t>(p)];
      // One reference per polygon, matching what LX_Free_IP_Surface_List drops. They are taken
      // before validation so that freeing a refused mesh stays balanced.
      if (mesh->surfaces[p]) LX_Surface_Ref(mesh->surfaces[p]);
    }
  }
  // Must come before the flags and the box are made: the concavity test follows the entries into
  // the vertex array without checking them.
  const std::string broken = LX_Check_IndexedPolygons(mesh, false);
  if (!broken.empty()) {
    mesh_refuse(caller, path, broken);
    // A cached mesh stands alone and is freed directly, while the other kind already hangs on a
    // primitive and has to be removed through it.
    if (cached) LX_Free_IndexedPolygons_Record(mesh);
    else delete_curr_primitive(caller);
    return nullptr;
  }
  update_indexedpolygon_poly_flags(mesh);
  if (prim) {
    // The box of the vertices, whatever a box packet said.
    Lx_Free_Memory(prim->bbox);
    prim->bbox = nullptr;
    // The last argument is true for the first vertex only, which starts the box anew; the others
    // extend it.
    for (std::int32_t v = 0; v < mesh->vertices.count; ++v) update_bb(&prim->bbox, &mesh->vertices.values[v].x, v == 0);
  }
  return mesh;
}

}  // namespace

// Returns 0, or 1 at the first failed write, which can leave the block incomplete. A null `box`
// leaves the box packet out, which costs a reader nothing, as it makes the box from the vertices.
int LX_Write_BDF_IndexedPolygons(LX_BDF_Writer* f, std::int16_t cached, const char* path,
                                 const LX_IndexedPolygons_Struct* mesh, const float* box) {
  (void)path;
  if (!mesh || mesh->polygons < 1 || mesh->vertices.count < 1 || !mesh->vertices.indices) {
    LX_Default_Reached("LX_Write_BDF_IndexedPolygons()");
    return 1;
  }
  const std::uint16_t block = cached ? LX_BDF_CACHED_MESH_BLOCK : LX_BDF_MESH_BLOCK;
  std::int32_t shared = 0;
  for (int s = LX_IP_NORMALS; s < LX_IP_SLOTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count > 0 && a->shared) shared |= LX_IP_Share_Bit(s);
  }
  // Opacities are not stored: their count is written as 0.
  const std::int32_t header[10] = {mesh->polygons,      mesh->vertices.count,  mesh->indices,
                                   mesh->normals.count, mesh->colors.count,    mesh->textures.count,
                                   mesh->utangents.count, mesh->vtangents.count, 0, shared};
  if (LX_FileWrite_BlockBegin(f, block) || LX_FileWritePacket_Long(f, 10, kMeshHeader, header)) return 1;
  if (box && LX_FileWritePacket_BBox(f, box)) return 1;
  for (int s = LX_IP_VERTICES; s <= LX_IP_VTANGENTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count <= 0) continue;
    // Vertices carry their entries in any case, since a reader needs them for each attribute
    // marked shared in the header.
    const bool with_indices = s == LX_IP_VERTICES || !a->shared;
    if (mesh_write_attribute(f, static_cast<std::uint16_t>(kMeshFirstAttribute + s), *a, mesh->indices, with_indices))
      return 1;
  }
  if (LX_FileWritePacket_CompressedShortArray(f, mesh->polygons, kMeshPerPolygon, mesh->vertices_per_polygon)) return 1;
  if (mesh->surfaces && mesh_write_surface_runs(f, mesh)) return 1;
  return LX_FileWrite_BlockEnd(f, block);
}

// Returns null after any failure. With `cached` set the caller gets a mesh on its own; otherwise
// the mesh is also attached to a new primitive node.
LX_IndexedPolygons_Struct* LX_Read_BDF_IndexedPolygons(LX_BDF_Reader* f, std::int16_t cached, const char* path) {
  static const char* const caller = "LX_Read_BDF_IndexedPolygons()";
  const std::uint16_t block = cached ? LX_BDF_CACHED_MESH_BLOCK : LX_BDF_MESH_BLOCK;
  Staged_Mesh m;
  const int status = LX_BDF_Read_Block(f, path, block, [&](std::uint16_t op, std::int32_t length) {
    // Surface runs are a nested block, told from a packet by the special length. They need the
    // header's polygon count to size their list, and a second list would overwrite the first.
    if (op == kMeshSurfaces && length == LX_BDF_BLOCK_LENGTH) {
      if (!m.header) return mesh_refuse(caller, path, "surface runs before the header packet");
      if (m.with_surfaces) return mesh_refuse(caller, path, "a second list of surface runs");
      return mesh_read_surface_runs(f, caller, path, m);
    }
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    if (op == kMeshHeader) return mesh_read_header(f, caller, path, m);
    const bool data = op == LX_BDF_BBOX_OPCODE || op == kMeshPerPolygon ||
                      (op >= kMeshFirstAttribute && op < kMeshFirstAttribute + LX_IP_OPACITIES);
    if (!data) return LX_BDF_PACKET_UNKNOWN;
    if (!m.header) return mesh_refuse(caller, path, "a data packet before the header packet");
    if (op == LX_BDF_BBOX_OPCODE) {
      // The box is made from the vertices at the end.
      float* box = nullptr;
      // Read only to move past the packet; whatever was allocated for it is released on failure as
      // well.
      const int bad = LX_FileRead_BBox(f, &box);
      Lx_Free_Memory(box);
      return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
    }
    if (op == kMeshPerPolygon) return mesh_read_per_polygon(f, caller, path, m);
    // The range test above admits 2001 to 2006, so the slot runs from vertices to vtangents and
    // stays within the staged arrays.
    return mesh_read_attribute(f, caller, m, op - kMeshFirstAttribute);
  });
  if (status != 0) {
    Lv_IP_Build_State.constructing = 0;
    return nullptr;
  }
  return mesh_build(caller, path, m, cached != 0);
}

// Turns the pointer into a status, 0 for success; the mesh stays reachable through the primitive
// made for it.
int LX_Read_BDF_IndexedPolygons_Primitive(LX_BDF_Reader* f, const char* path) {
  return LX_Read_BDF_IndexedPolygons(f, 0, path) ? 0 : 1;
}
