// OpenFlight geometry: the walk callback that records one hierarchy entry
// per instance and collects each visible instance's polygons into a mesh,
// and the vertex palette that gets one vertex record per polygon corner.
#include <cstring>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/openflight/flt_export.h"

namespace {

// The walk callback records visited nodes as hierarchy entries and, for a visible instance whose
// master has primitives, gathers them into one indexed mesh, welds it and writes its corners to
// the vertex palette at once. What the face writer needs later (first offset, record length,
// corner counts, surfaces) is filed under the instance's name. LX_FLT_Create_Hierarchy then links
// the entries into a tree under flt_root, so it has to run after the walk and before the nodes are
// written. Everything is held in file-level variables that LX_FLT_Geometry_Reset empties.
constexpr char kFltCallback[] = "LX_FLT_Database_Callback1()";

// A deque, because appending leaves references to earlier entries valid; the children lists hold
// pointers into it.
std::deque<FLT_Hierarchy_Entry> flt_entries;  // in walk order
FLT_Hierarchy_Entry flt_root;
// Two instances of one name share a slot, and the later one replaces the earlier.
std::unordered_map<std::string, FLT_Mesh_Record> flt_meshes;  // by instance name

// Its matrix member may point at locals of the walk callback, so it is set back to null before the
// callback ends.
LX_CollectPolygonData_Struct flt_collection;
LX_CollectPolygonData_VertexOptions flt_vertex_options;

LdMatrix identity() {
  LdMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Polls on every 250th item, item 0 included, and notes the interrupt in flt_state so that callers
// can tell it from other failures.
bool interrupted_at(std::int64_t i, std::int64_t count) {
  if (i % 250 != 0 || !LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count)))
    return false;
  flt_state.interrupted = true;
  return true;
}

struct Layer_Mapping {
  // The defaults leave a coordinate as it is: (u - 0) * 1.
  float su = 1, sv = 1, ou = 0, ov = 0;
};

Layer_Mapping mapping_of(const Surface_Type* s) {
  Layer_Mapping m;
  if (const LdSurfTxtr* l = lx_flt_usable_layer(s)) {
    m.su = l->u_scale;
    m.sv = l->v_scale;
    m.ou = l->u_offset;
    m.ov = l->v_offset;
  }
  return m;
}

// Writes one vertex record per corner; false after an interrupt.
bool write_vertex_palette(const LX_IndexedPolygons_Struct* mesh, FLT_Mesh_Record& record, Export_Stats* stats) {
  const bool v14 = flt_out.revision == 1420;
  const bool normals = flt_out.enable_normals && mesh->normals.count > 0;
  const bool textures = flt_out.enable_texture_coords && mesh->textures.count > 0;
  const bool colours = flt_out.enable_vertex_colors && mesh->colors.count > 0;
  // The lengths follow from the fields: 8 bytes of header and 24 of position, then 12 for a
  // normal, 8 or 16 for texture coordinates, 4 for the colour and 4 for the index where one is
  // written. Opcode 70 gives 8 + 24 + 12 + 8 + 4 = 56 in revision 1420, and 60 with the index. A
  // change to the fields below must keep these sums.
  std::int32_t opcode = 68, length = 40;
  if (normals && textures)
    opcode = 70, length = v14 ? 56 : 60;
  else if (normals)
    opcode = 69, length = v14 ? 48 : 52;
  else if (textures)
    opcode = 71, length = v14 ? 48 : 56;
  const bool uv64 = opcode == 71 && !v14;
  const bool colour_index = opcode == 68 || opcode == 71 || !v14;

  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t* ni = normals ? LX_IP_Effective_Indices(mesh, LX_IP_NORMALS) : nullptr;
  const std::int32_t* ti = textures ? LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES) : nullptr;
  const std::int32_t* ci = colours ? LX_IP_Effective_Indices(mesh, LX_IP_COLORS) : nullptr;
  // Indices count from 1. A missing list, a 0 or a number past the end gives null, for which the
  // callers write a default.
  auto value = [](const LX_IP_Attribute& a, const std::int32_t* indices, std::int64_t at) -> const LdVector* {
    const std::int32_t k = indices ? indices[at] : 0;
    return k >= 1 && k <= a.count ? &a.values[k - 1] : nullptr;
  };

  // Taken before the first record goes out: corner i of this mesh then starts at first_offset + i
  // * record_length.
  record.first_offset = flt_state.vertex_offset;
  record.record_length = length;
  record.corners.assign(static_cast<std::size_t>(mesh->polygons), 0);
  // Read now, while the surface in force is this instance's; the weld may
  // have left the list compressed.
  record.surfaces = LX_IP_Polygon_Surfaces(mesh);
  if (stats) stats->polygons += mesh->polygons;

  const float flip = flt_out.flip_all_normals ? -1.0f : 1.0f;
  const Surface_Type* mapped_surface = nullptr;
  Layer_Mapping mapping;
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (interrupted_at(p, mesh->polygons)) return false;
    const Surface_Type* surface = record.surfaces[static_cast<std::size_t>(p)];
    // The layer lookup is repeated only where the surface changes from one polygon to the next.
    if (textures && (p == 0 || surface != mapped_surface)) {
      mapping = mapping_of(surface);
      mapped_surface = surface;
    }
    std::int32_t written = 0;
    // The step of `at` belongs to the loop, so skipped corners advance it too and the normal,
    // texture and colour indices stay in line with the vertex indices.
    for (std::int32_t c = 0; c < mesh->vertices_per_polygon[p]; ++c, ++at) {
      const std::int32_t k = vi[at];
      if (k < 1 || k > mesh->vertices.count) continue;  // a hole marker
      std::uint8_t* out = flt_file.Reserve(static_cast<std::size_t>(length));
      if (!out) return true;  // the write failure is reported at the end
      std::uint8_t* q = flt_put16(out, opcode);
      q = flt_put16(q, length);
      q = flt_put16(q, 0xFFFF);
      q = flt_put16(q, colours ? 0x1000 : 0x2000);
      double xyz[3];
      flt_convert_point(&mesh->vertices.values[k - 1].x, xyz);
      for (double v : xyz) q = flt_put_float64(q, v);
      if (normals) {
        const LdVector* n = value(mesh->normals, ni, at);
        double d[3] = {0, 0, 0};
        // The normal takes the same axis conversion as the position; a corner without one gets 0,
        // 0, 0.
        if (n) flt_convert_point(&n->x, d);
        for (double v : d) q = flt_put_float32(q, static_cast<float>(v) * flip);
      }
      if (textures) {
        const LdVector* t = value(mesh->textures, ti, at);
        // The offset comes off before the scale: x = 0.75 with offset 0.25 and scale 2 gives 1.0.
        const float u = t ? (t->x - mapping.ou) * mapping.su : 0.0f;
        const float v = t ? (t->y - mapping.ov) * mapping.sv : 0.0f;
        if (uv64) {
          q = flt_put_float64(q, u);
          q = flt_put_float64(q, v);
        } else {
          q = flt_put_float32(q, u);
          q = flt_put_float32(q, v);
        }
      }
      const LdVector* colour = colours ? value(mesh->colors, ci, at) : nullptr;
      // The bytes go out as 255, z, y, x. A corner without a colour gets -1, the same four bytes
      // as a full 1, 1, 1 colour.
      if (colour) {
        // Clamps first, then truncates: 0.5 becomes 127.
        auto byte = [](float f) { return static_cast<std::uint8_t>(f <= 0 ? 0 : f >= 1 ? 255 : f * 255.0f); };
        *q++ = 255;
        *q++ = byte(colour->z);
        *q++ = byte(colour->y);
        *q++ = byte(colour->x);
      } else {
        q = flt_put32(q, -1);
      }
      if (colour_index) q = flt_put32(q, -1);
      ++written;
    }
    // Counts the records written, not the corners the mesh lists, because the face writer steps
    // through the palette by this number.
    record.corners[static_cast<std::size_t>(p)] = written;
    flt_state.vertex_offset += static_cast<std::int64_t>(written) * length;
  }
  return true;
}

// Used on the callback's failure paths. The matrix pointer is dropped before the cleanup, and the
// caller must return straight after.
void stop_walk(LX_Walk_State* state) {
  flt_collection.matrix = nullptr;
  LX_CollectPolygonData_Cleanup();
  state->action = LX_WALK_STOP;
}

}  // namespace

void LX_FLT_Geometry_Reset() {
  flt_entries.clear();
  flt_root = {};
  flt_meshes.clear();
}

FLT_Hierarchy_Entry* lx_flt_hierarchy_root() { return &flt_root; }

// A null name looks under "", the key that the callback uses for an unnamed instance.
const FLT_Mesh_Record* lx_flt_find_mesh(const char* instance_name) {
  const auto it = flt_meshes.find(instance_name ? instance_name : "");
  return it == flt_meshes.end() ? nullptr : &it->second;
}

void LX_FLT_Database_Callback1(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                               LdMatrix*) {
  Comm_Type* node = stack[depth];
  if (node->state == -1) return;  // an object seen through an instance
  if (node->name && std::strcmp(node->name, "world") == 0) return;
  const LX_Instance_Struct* rec = LX_Instance_Of(node);
  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);

  // Added before the visibility test, so that the children of a hidden instance still find their
  // parent.
  FLT_Hierarchy_Entry& entry = flt_entries.emplace_back();
  entry.node = node;
  // An instance attached below an object hangs from the object's instance.
  for (int d = depth - 1; d >= 1 && !entry.parent; --d)
    if (stack[d] && stack[d]->state != -1) entry.parent = stack[d];
  const std::int16_t flags = rec && rec->attributes ? rec->attributes->flags : 0;
  // Hidden by its own flag, or by the walk's hidden state when its flags say that it inherits.
  if ((flags & LX_ATTR_HIDDEN) || (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN))) {
    entry.skip = true;
    return;
  }
  // With a hierarchy the entry keeps the node's own matrix, relative to its parent; without one it
  // takes the matrix the walk passes in.
  entry.matrix = flt_out.enable_hierarchy ? (node->matrix ? *node->matrix : identity()) : *matrix;
  Comm_Type* master = rec ? rec->master : nullptr;
  if (!master || !LX_Object_Of(master)->primitives) return;

  LX_CollectPolygonData_Init(&flt_collection);
  flt_collection.wanted = static_cast<std::uint16_t>(LX_COLLECT_NORMALS | LX_COLLECT_TEXTURES |
                                                     (flt_out.enable_vertex_colors ? LX_COLLECT_COLOURS : 0));
  LX_CollectPolygonData_VertexOptionsInit(&flt_vertex_options);
  flt_vertex_options.triangulate_all = flt_out.triangulate_all_polygons;
  flt_vertex_options.triangulate_concave = flt_out.triangulate_concave_polygons;
  flt_vertex_options.coordinate_space = 1;

  // Points stay in local coordinates only when the node tree will carry the matrices; otherwise
  // the walk's matrix is applied to them here.
  const bool local = flt_out.enable_hierarchy && flt_out.enable_transforms;
  LdMatrix own = identity(), combined;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  bool direct = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    // A surface node draws nothing; it sets the surface in force for the primitives after it.
    if (p->kind == LX_PRIM_SURFACE) {
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (local) {
      flt_collection.matrix = p->matrix ? p->matrix : &own;
    } else if (p->matrix) {
      matrix_mult_2(p->matrix, matrix, &combined);
      flt_collection.matrix = &combined;
    } else {
      flt_collection.matrix = matrix;
    }
    // The direct path is open only to an indexed mesh that ends the list with nothing collected
    // before it. A surface followed by one mesh qualifies; a mesh with another primitive after it
    // is collected.
    if (!p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS && flt_collection.polygons == 0) {
      std::int16_t handed = 0;
      if (CheckIPforPossibleDirectExport(p, &mesh, &flt_collection, &flt_vertex_options, node, 1, 0, 1, 0, 0,
                                         &handed) != 0) {
        stop_walk(state);
        return;
      }
      if (handed) {
        direct = true;
        break;
      }
    }
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &flt_collection, &flt_vertex_options, node, 0, 1, 0);
  }
  flt_collection.matrix = nullptr;
  if (!direct && LX_CollectPolygonData_Convert(&flt_collection, &mesh, 1, 0, 1, 0) != 0) {
    stop_walk(state);
    return;
  }
  // Nothing came of the primitives: the entry stays, and with no mesh record the face writer
  // writes no faces for it.
  if (!mesh) {
    LX_CollectPolygonData_Cleanup();
    return;
  }
  // From the weld on, use owned.mesh and not mesh: the weld is given the address of the pointer
  // and may change or clear it.
  LX_Owned_Mesh owned(mesh);
  if (mesh->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kFltCallback, "FLT");
  if (flt_out.reverse_poly_orientation) LX_FlipAllIPNormals(mesh);
  // Points closer than 1e-5 become one, so neighbouring faces meet exactly;
  // a face of no area stays, as every other writer keeps it.
  const int merged = LX_Combine_Coordinates_FrontEnd(&owned.mesh, Lt_VERTEX, 1e-5f, LX_Flat_Polygons::keep);
  if (merged == -999 || !owned.mesh) {  // nothing was left to write
    LX_CollectPolygonData_Cleanup();
    return;
  }
  // Polls once more, so that a weld stopped by the user is not reported as a merge error.
  if (merged < 0) {
    if (!flt_state.interrupted && LX_Check_For_User_Interrupt()) flt_state.interrupted = true;
    if (!flt_state.interrupted)
      Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_FLT_MERGE", kFltCallback, node->name ? node->name : "");
    stop_walk(state);
    return;
  }
  FLT_Mesh_Record record;
  if (!write_vertex_palette(owned.mesh, record, stats)) {
    stop_walk(state);
    return;
  }
  flt_meshes.insert_or_assign(node->name ? node->name : "", std::move(record));
  LX_CollectPolygonData_Cleanup();
}

// Rebuilds the links from scratch, so it may be called again. The root is marked as skipped: it
// writes nothing itself and only leads to its children.
void LX_FLT_Create_Hierarchy() {
  flt_root = {};
  flt_root.skip = true;
  std::unordered_map<const Comm_Type*, FLT_Hierarchy_Entry*> by_node;
  by_node.reserve(flt_entries.size());
  for (FLT_Hierarchy_Entry& e : flt_entries) {
    e.children.clear();
    by_node.emplace(e.node, &e);
  }
  // Entries are in walk order, so children keep the order of the walk.
  for (FLT_Hierarchy_Entry& e : flt_entries) {
    // A parent that is missing, is the world or was never recorded leaves the entry directly under
    // the root.
    const bool top = !e.parent || (e.parent->name && std::strcmp(e.parent->name, "world") == 0);
    const auto parent = top ? by_node.end() : by_node.find(e.parent);
    if (parent != by_node.end())
      parent->second->children.push_back(&e);
    else
      flt_root.children.push_back(&e);
  }
}
