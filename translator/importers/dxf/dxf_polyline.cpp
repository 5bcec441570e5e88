// The DXF POLYLINE reader: the header into the one state record every
// POLYLINE reuses, storage for its VERTEX entities by kind (polygon mesh of
// M x N vertices, polyface mesh of mesh points and faces, 2D/3D polyline
// with widths and bulges), and what SEQEND makes of it: a model polyline
// for meshes, polyfaces and closed polylines without width, wide line
// segments at once for the others. Also the polyline statistics and
// debug listings.
#include <algorithm>
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

// Carries one POLYLINE at a time from its header to its SEQEND. parse_pline resets this record and
// fills in the header, the allocate functions and plineAssignFaceVerts add to the list that fits
// its kind, and parse_seqend has process_polyline use the result and clear it. in_use and
// has_storage link these steps: with either one off, vertices and faces are refused and SEQEND
// outputs nothing. Since the record is shared, a new header discards whatever an unfinished
// polyline had gathered.
DxfPolyLine dxf_pline_state;

namespace {

// A mesh whose header asks for more vertices than this is refused; the
// vertices it gets are bounded by the file anyway.
constexpr long long kMaxMeshVertices = 1LL << 26;

// A place to write for vertices beyond M x N: each one overwrites the last, and none is output.
PlineMeshVertex surplus_mesh_vertex;

void plineInitHeader(DxfPolyLine* record) {
  *record = DxfPolyLine{};
  record->in_use = 1;
}

// True means the polyline is to be skipped. The comparison is exact and parse_pline has put the
// record's layer in lower case, so dxf_specific_layer_name must be lower case to match. Without a
// name nothing is filtered.
bool specific_layer_filter(const DxfPolyLine& record) {
  return dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER && dxf_specific_layer_name &&
         record.layer != dxf_specific_layer_name;
}

// Returns 1 and sets has_storage when vertices may follow, 0 when the record is not in use or the
// mesh is refused.
int initPolyLineData(DxfPolyLine* record) {
  if (!record->in_use) return 0;
  // A fitted mesh is stored at its density, so the densities replace the header's counts where
  // given: M and N of 4 with densities 10 and 12 make the reader expect 120 vertices.
  if (record->flags & (DXF_PLINE_CURVE_FIT | DXF_PLINE_SPLINE_FIT)) {
    if (record->m_density > 0) record->m_count = record->m_density;
    if (record->n_density > 0) record->n_count = record->n_density;
  }
  if (record->Is_Mesh()) {
    const long long vertices = static_cast<long long>(record->m_count) * record->n_count;
    // Both counts are tested by themselves because two negative ones have a positive product: -3 x
    // -4 would pass as 12. The product is taken in 64 bits, since 100000 x 100000 does not fit in
    // 32.
    if (record->m_count < 1 || record->n_count < 1 || vertices > kMaxMeshVertices) {
      DXF_Report(LX_RECOVERABLE,
                 LX_Format("initPolyLineData: A polygon mesh of %d x %d vertices at line %ld cannot be imported.\n",
                           record->m_count, record->n_count, dxfLine));
      return 0;
    }
    // Room for what the rest of the file can hold, not for what the header claims.
    const long long room = (DXF_File_Length() - DXF_File_Position()) / 16;
    // This is a reservation, not a limit. With 3200 bytes left in the file, room is made for at
    // most 200 vertices whatever M x N says, and the list can still grow. The lower bound of 0
    // keeps a negative remainder from turning into a huge size.
    record->mesh_vertices.reserve(static_cast<std::size_t>(std::max(0LL, std::min(vertices, room))));
    polyline_mem_info.polymesh_polygons += vertices;
  } else if (record->Is_Polyface()) {
    // The statistics count storage in blocks of 32 entries, not what the vectors really hold. The
    // first block is added here, and the functions that add entries count another at the 33rd, the
    // 65th and so on.
    polyline_mem_info.polyline_vertex_bytes += 16 + 1024;
    polyline_mem_info.polyface_index_bytes += 1032;
  } else {
    polyline_mem_info.polyline_polygons += 1;
    polyline_mem_info.polyline_vertex_bytes += 16 + 1536;
  }
  record->has_storage = true;
  return 1;
}

void plinePrintLine(const DxfPolyLine& r) {
  if (!printInput) return;
  DXF_Debug("\n3D Polyline");
  if (r.flags & DXF_PLINE_CLOSED) DXF_Debug(" closed");
  DXF_Debug("  nverts: %d\n", static_cast<int>(r.vertices.size()));
  DXF_Debug("\tECS = %g %g %g\n", r.extrusion.x, r.extrusion.y, r.extrusion.z);
  const bool three_d = r.flags & DXF_PLINE_3D;
  int number = 0;
  for (const PlineVertex& v : r.vertices) {
    ++number;
    // Only vertices whose bit 32 agrees with the polyline's 3D flag are listed. The number has
    // already moved on, so it shows the place in the full list.
    if (three_d != ((v.flags & 32) != 0)) continue;
    DXF_Debug("%5d: ", number);
    v3_print({v.x, v.y, v.z});
    DXF_Debug(", start width = %g, end width = %g, buldge = %g\n", v.start_width, v.end_width, v.bulge);
  }
}

void plinePrintFace(const DxfPolyLine& r) {
  if (!printInput) return;
  DXF_Debug("\n3D Polyface  nverts: %d nfaces: %d\n", static_cast<int>(r.face_points.size()),
            static_cast<int>(r.faces.size()));
  DXF_Debug("\tECS = %g %g %g\n", r.extrusion.x, r.extrusion.y, r.extrusion.z);
  int number = 0;
  for (const PlineFaceVertex& v : r.face_points) {
    ++number;
    // Both bits, 64 and 128, must be set for a point to be listed. Skipped points are still
    // counted, which keeps the printed numbers in step with those the faces use.
    if ((v.flags & 192) != 192) continue;
    DXF_Debug("%5d: ", number);
    v3_print({v.x, v.y, v.z});
    DXF_Debug("\n");
  }
  if (dxf_debug_fp) std::fflush(dxf_debug_fp);
  number = 0;
  for (const PlineFace& f : r.faces)
    DXF_Debug("%5d: %d %d %d %d\n", ++number, f.numbers[0], f.numbers[1], f.numbers[2], f.numbers[3]);
  if (dxf_debug_fp) std::fflush(dxf_debug_fp);
}

void plinePrintMesh(const DxfPolyLine& r) {
  if (!printInput || r.m_count == 0 || r.n_count == 0) return;
  DXF_Debug("\n3D Polyline Mesh m: %d, n: %d, surf type: %d\n", r.m_count, r.n_count, r.surface_type);
  if (r.flags & DXF_PLINE_CLOSED) DXF_Debug("M closed  ");
  if (r.flags & DXF_PLINE_CLOSED_N) DXF_Debug("N closed");
  if (r.flags & (DXF_PLINE_CLOSED | DXF_PLINE_CLOSED_N)) DXF_Debug("\n");
  DXF_Debug("\tECS = %g %g %g\n", r.extrusion.x, r.extrusion.y, r.extrusion.z);
  // Vertices are stored with N running fastest: in a 3 x 4 mesh, row 2, column 1 is k = 4. The
  // test on k ends the listing early when the mesh has fewer than M x N vertices.
  std::size_t k = 0;
  for (int i = 1; i <= r.m_count; ++i)
    for (int j = 1; j <= r.n_count && k < r.mesh_vertices.size(); ++j, ++k) {
      DXF_Debug("%4d, %4d: ", i, j);
      const PlineMeshVertex& v = r.mesh_vertices[k];
      v3_print({v.x, v.y, v.z});
      DXF_Debug("\n");
    }
}

// On success the record's contents move into the model, and the caller's lists must not be used
// afterwards. If the layer is filtered out or no entity is made, the record is left untouched.
void dxfAddPolyMeshOrFace(DxfPolyLine* record, const std::string& layer, const std::string& colour) {
  if (specific_layer_filter(*record)) return;
  DxfEntity* entity = dxfAddEntity(layer, colour);
  if (!entity) {
    if (!DXF_Keeping_Nothing())
      DXF_Report(LX_RECOVERABLE,
                 LX_Format("dxfAddPolyMeshOrFace: Unable to create entity for polygon (color %s, layer %s).\n",
                           colour.c_str(), layer.c_str()));
    return;
  }
  // Created only once the entity exists, so a refused entity leaves no polyline behind in the
  // model.
  DxfPolyLine* kept = modelCreatePolyLine(dxfGetModel());
  *kept = std::move(*record);
  // Moving a structure leaves its plain flags as they were, so this one is cleared by hand.
  record->has_storage = false;
  const std::uint16_t kind = kept->Is_Mesh()       ? DXF_ENTITY_POLYMESH
                             : kept->Is_Polyface() ? DXF_ENTITY_POLYFACE
                                                   : DXF_ENTITY_POLYLINE;
  // The old kind bits are cleared before the new one goes in; the entity's other flags stay.
  entity->flags = static_cast<std::uint16_t>((entity->flags & ~DXF_ENTITY_KIND_BITS) | kind);
  entity->payload = kept;
}

}  // namespace

// Returns the shared record in every case, never null. A header that failed, was only scanned or
// may keep no vertices shows by in_use being 0.
DxfPolyLine* parse_pline(int token) {
  DxfPolyLine* r = &dxf_pline_state;
  plineInitHeader(r);
  const bool complete = read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&r->layer); r->layer = DXF_Lower(r->layer); return true;
      case DXF_GC_40: r->default_start_width = get_double(); return true;
      case DXF_GC_41: r->default_end_width = get_double(); return true;
      case DXF_GC_70: r->flags = static_cast<std::uint16_t>(get_int()); return true;
      case DXF_GC_71: r->m_count = get_int(); return true;
      case DXF_GC_72: r->n_count = get_int(); return true;
      case DXF_GC_73: r->m_density = get_int(); return true;
      case DXF_GC_74: r->n_density = get_int(); return true;
      case DXF_GC_75: r->surface_type = get_int(); return true;
      // The value is read to get past it but not kept, as with group 66 below.
      case DXF_GC_6: get_string(nullptr); return true;
      case DXF_GC_62: get_color_num(&r->colour); return true;
      case DXF_GC_66: get_int(); return true;
      case DXF_GC_210: r->extrusion.x = get_double(); return true;
      case DXF_GC_220: r->extrusion.y = get_double(); return true;
      case DXF_GC_230: r->extrusion.z = get_double(); return true;
      // The elevation is the z of the header's dummy point (group 30),
      // or group 38 in older files.
      case DXF_GC_30:
      case DXF_GC_38: r->elevation = get_double(); return true;
      case DXF_GC_39: r->thickness = get_double(); return true;
      default: return false;
    }
  });
  // Clearing the record makes the VERTEX entities and the SEQEND that follow it have no effect.
  if (!complete) {
    plineDestroyData(r);
    return r;
  }
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&r->layer, &r->colour, nullptr);
    // A scan stores no vertices.
    plineDestroyData(r);
    return r;
  }
  // A layout's polyline keeps no vertices: it makes nothing.
  if (dxf_paper_space_entity || !initPolyLineData(r)) plineDestroyData(r);
  return r;
}

// The pointer holds only until the next vertex is added, as the list may then move in memory. Null
// means that no 2D/3D polyline is open for vertices.
PlineVertex* plineAllocateVertex(DxfPolyLine* r) {
  if (!r->in_use || !r->has_storage || !r->Is_Line()) return nullptr;
  if (r->vertices.size() % 32 == 0 && !r->vertices.empty()) polyline_mem_info.polyline_vertex_bytes += 16 + 1536;
  return &r->vertices.emplace_back();
}

PlineFaceVertex* plineAllocateFaceVertex(DxfPolyLine* r) {
  if (!r->in_use || !r->has_storage || !r->Is_Polyface()) return nullptr;
  if (r->face_points.size() % 32 == 0 && !r->face_points.empty()) polyline_mem_info.polyline_vertex_bytes += 16 + 1024;
  return &r->face_points.emplace_back();
}

PlineMeshVertex* plineAllocateMeshVertex(DxfPolyLine* r) {
  if (!r->in_use || !r->has_storage || !r->Is_Mesh()) return nullptr;
  const long long expected = static_cast<long long>(r->m_count) * r->n_count;
  // The size is tested before adding: in a 3 x 4 mesh the 13th vertex finds 12 stored and is
  // reported as number 13.
  if (static_cast<long long>(r->mesh_vertices.size()) >= expected) {
    // Vertices beyond M x N are never output: reported once and not kept.
    if (!r->warned)
      DXF_Report(LX_RECOVERABLE,
                 LX_Format("plineAllocateVertex: Too many mesh vertices found in PolyLine mesh at line %ld (found %ld, "
                           "expecting %ld).\n",
                           dxfLine, static_cast<long>(r->mesh_vertices.size() + 1), static_cast<long>(expected)));
    r->warned = true;
    return &surplus_mesh_vertex;
  }
  return &r->mesh_vertices.emplace_back();
}

// Face numbers count from 1, and a 0 in the fourth place makes a triangle. Returns 1 when the face
// was stored and 0 when it was left out.
int plineAssignFaceVerts(DxfPolyLine* r, const std::int32_t numbers[4]) {
  if (!r->in_use || !r->has_storage || !r->Is_Polyface()) return 0;
  if (numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0) {
    DXF_Report(LX_RECOVERABLE, LX_Format("plineAssignFaceVerts: Invalid face indices: %d %d %d %d.\n", numbers[0],
                                         numbers[1], numbers[2], numbers[3]));
    return 0;
  }
  const auto stored = static_cast<std::int64_t>(r->face_points.size());
  for (int slot = 0; slot < 4; ++slot) {
    // Only points already read count, so a face must come after its points: with 8 stored, number
    // 9 is refused.
    if (numbers[slot] > stored) {
      DXF_Report(LX_RECOVERABLE, LX_Format("plineAssignFaceVerts: Vertex index (%d) is greater than number read so "
                                           "far (%d). Polygon not added to database.\n",
                                           numbers[slot], static_cast<int>(stored)));
      return 0;
    }
  }
  if (r->faces.size() % 32 == 0 && !r->faces.empty()) polyline_mem_info.polyface_index_bytes += 1032;
  r->faces.push_back({{numbers[0], numbers[1], numbers[2], numbers[3]}});
  ++polyline_mem_info.polyface_polygons;
  return 1;
}

// Looks at the widths of the vertices themselves, not at the header's defaults. One vertex wider
// than the tolerance at either end is enough for 0; a closed polyline without vertices gives 1.
int plineIsClosedWithoutWidth(const DxfPolyLine& r) {
  if (!(r.flags & DXF_PLINE_CLOSED)) return 0;
  for (const PlineVertex& v : r.vertices)
    if (std::fabs(v.start_width) > _vlengthtol || std::fabs(v.end_width) > _vlengthtol) return 0;
  return 1;
}

// Every path for a record in use ends in plineDestroyData, so a second call for the same polyline
// does nothing.
void process_polyline(DxfPolyLine* r) {
  if (!r->in_use) return;
  if (!specific_layer_filter(*r) && r->has_storage) {
    if (r->Is_Mesh()) {
      plinePrintMesh(*r);
      const long long expected = static_cast<long long>(r->m_count) * r->n_count;
      // An incomplete mesh is dropped whole: with 11 vertices of a 3 x 4 mesh, the rows could not
      // be joined up.
      if (static_cast<long long>(r->mesh_vertices.size()) < expected)
        DXF_Report(LX_WARNING, LX_Format("process_polyline: A polygon mesh of %d x %d vertices on layer '%s' has only "
                                         "%ld of them and is not imported.\n",
                                         r->m_count, r->n_count, r->layer.c_str(),
                                         static_cast<long>(r->mesh_vertices.size())));
      else
        dxfAddPolyMeshOrFace(r, r->layer, r->colour);
    } else if (r->Is_Polyface()) {
      plinePrintFace(*r);
      dxfAddPolyMeshOrFace(r, r->layer, r->colour);
    } else {
      plinePrintLine(*r);
      // The choice is between a polygon outline kept in the model and line segments made at once;
      // an open polyline or one with any width takes the second way.
      if (plineIsClosedWithoutWidth(*r)) {
        dxfAddPolyMeshOrFace(r, r->layer, r->colour);
      } else {
        linePolyLine(r);
      }
    }
    if (printInput) {
      set_layer(r->layer);
      set_color(r->colour);
      set_elevation(r->elevation);
      set_thickness(r->thickness);
    }
  }
  plineDestroyData(r);
}

// Empties the lists and turns off both state flags. The header's values, such as layer and colour,
// stay until the next parse_pline, and clearing twice does no harm.
void plineDestroyData(DxfPolyLine* r) {
  r->vertices = {};
  r->face_points = {};
  r->faces = {};
  r->mesh_vertices = {};
  r->has_storage = false;
  r->in_use = 0;
}

// The handler accepts no group, so the entity's groups are only read past. A null record is
// allowed and outputs nothing, and the result is 1 even when reading was incomplete.
int parse_seqend(int token, DxfPolyLine* record) {
  const bool complete = read_groups(token, [](int) { return false; });
  if (complete && record && !dxf_scan_mode()) process_polyline(record);
  return 1;
}
