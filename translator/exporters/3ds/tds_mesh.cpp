// 3D Studio meshes: the walk callback that collects every instance's
// polygons as triangles in world coordinates, the split of meshes beyond
// the format's 16-bit counts into pieces, and the triangle-mesh object with
// its vertices, mapping coordinates, matrix, faces, face-material groups,
// smoothing groups and visibility. A mesh primitive that needs no work of
// the hand-over but moving its points is written where it is, lent by the
// scene, instead of from a copy.
#include <cstring>
#include <new>
#include <unordered_map>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/export/node_placement.h"
#include "translator/exporters/3ds/tds_export.h"

std::deque<LX_3DS_Instance_Record> tds_instances;
std::int32_t tds_node_id = 0;
bool tds_lend_meshes = true;
long tds_meshes_lent = 0;

namespace {

constexpr char kCallback[] = "LX_3DS_Database_Callback()";
constexpr char kMeshWriter[] = "LX_3DS_Write_Mesh_Data()";
constexpr char kObjectWriter[] = "LX_3DS_Write_Mesh_Data_SubEntryPoint()";

LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
LdMatrix primitive_matrix;

bool interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

void drop(LX_IP_Attribute* a) {
  LX_IP_Replace_Values(a, nullptr, 0);
  if (!a->shared) LX_IP_Replace_Indices(a, nullptr);
  a->shared = 0;
}

// The record made for the node at each depth of the walk's current path
// (null where it got none): the walk goes depth first, parents first, so a
// record finds its parent's without keeping its path.
std::vector<LX_3DS_Instance_Record*> record_at_depth;

LX_3DS_Instance_Record* copy_instance_list(Comm_Type** stack, std::int32_t depth, std::int32_t node_id,
                                           const std::string& output, const LdMatrix& world) {
  LX_3DS_Instance_Record r;
  r.instance_name = stack[depth]->name ? stack[depth]->name : "";
  r.parent = depth > 1 ? record_at_depth[static_cast<std::size_t>(depth - 1)] : nullptr;
  r.output_name = output;
  r.depth = depth;
  r.node_id = node_id;
  tds_instances.push_back(std::move(r));
  record_at_depth[static_cast<std::size_t>(depth)] = &tds_instances.back();
  lx_3ds_place_record(tds_instances.back(), stack[depth], world);
  return &tds_instances.back();
}

// One object of the file: the polygons [first, last) of a mesh whose
// attributes share the vertex indices, with the vertices `used` lists
// (ascending; `remap` gives each one's number in the object, 0-based).
struct Piece {
  std::int32_t first = 0, last = 0;
  std::int64_t first_entry = 0;  // the first polygon's first index entry
  std::int32_t faces = 0;
  const std::vector<std::int32_t>* used = nullptr;  // null: every vertex, numbered as in the mesh
  const std::vector<std::int32_t>* remap = nullptr;
};

struct Mesh_View {
  const LX_IndexedPolygons_Struct* mesh;
  const std::int32_t* masks;         // smoothing groups per polygon, or null
  bool textures;
  const LdMatrix* move = nullptr;    // a lent mesh's points go through it as they are written
  mutable LX_IP_Settled_Surfaces surfaces;  // asked for in turn from polygon 0

  LdVector point(std::int32_t i) const {
    const LdVector& p = mesh->vertices.values[i];
    return move ? LX_IP_Transform_Point(*move, p) : p;
  }
};

std::int32_t faces_of(const LX_IndexedPolygons_Struct* m, std::int32_t p) {
  const std::int16_t n = m->vertices_per_polygon[p];
  return n >= 3 ? n - 2 : 0;
}

bool hidden(const Comm_Type* instance, const LX_Walk_State* state, std::int16_t* flags) {
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  *flags = rec && rec->attributes ? rec->attributes->flags : 3;
  return (*flags & LX_ATTR_HIDDEN) || ((*flags & LX_ATTR_INHERIT_HIDDEN) && state->hidden);
}

const char* material_name(const Surface_Type* s) {
  if (!s || !s->name || std::strncmp(s->name, "LUMORA___", 9) == 0) s = LX_Default_Surface();
  return LX_3DS_Translate_Name(TDS_KIND_SURFACE, s && s->name ? s->name : "default");
}

// Face-material groups: one chunk per material, in the order of first use.
int write_mesh_surfaces(const Mesh_View& v, const Piece& piece) {
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_MESHSURF", "LX_3DS_Write_Mesh_Surfaces()");
  const LX_IndexedPolygons_Struct* m = v.mesh;
  std::vector<const Surface_Type*> order;
  std::unordered_map<const Surface_Type*, std::vector<std::uint16_t>> faces;
  std::int32_t face = 0;
  for (std::int32_t p = piece.first; p < piece.last; ++p) {
    if (interrupted(p - piece.first, piece.last - piece.first, 4000)) return 1;
    const Surface_Type* s = v.surfaces.At(p);
    auto [it, fresh] = faces.try_emplace(s);
    if (fresh) order.push_back(s);
    for (std::int32_t k = faces_of(m, p); k > 0; --k) it->second.push_back(static_cast<std::uint16_t>(face++));
  }
  for (const Surface_Type* s : order) {
    const std::vector<std::uint16_t>& list = faces[s];
    const char* name = material_name(s);
    tds_file.Head(0x4130, static_cast<std::uint32_t>(std::strlen(name) + 2 * list.size() + 9));
    tds_file.String(name);
    tds_file.Short(static_cast<std::uint16_t>(list.size()));
    for (std::uint16_t f : list) tds_file.Short(f);
  }
  return 0;
}

// The points of a mesh whose mesh matrix M mirrors, as the file holds
// them: its readers turn such a mesh's own x axis over (they take the
// points through M^-1, negate x, then place them by the nodes), so the
// points are written through M^-1, that turn, and M, which the readers
// undo.
class Mirrored_Points {
 public:
  explicit Mirrored_Points(const LdMatrix& mesh_matrix) {
    LdMatrix inverse;
    if (!LX_Mirrors(mesh_matrix) || !LX_Invertible(mesh_matrix, &inverse)) return;
    LdMatrix turn;
    Lx_Matrix_Identity(&turn);
    turn.m[0][0] = -1.0f;
    LdMatrix half;
    matrix_mult_2(&inverse, &turn, &half);
    matrix_mult_2(&half, &mesh_matrix, &through_);
    on_ = true;
  }
  LdVector Of(const LdVector& p) const { return on_ ? LX_IP_Transform_Point(through_, p) : p; }

 private:
  bool on_ = false;
  LdMatrix through_{};
};

std::int32_t vertex_of(const Piece& piece, std::int32_t index) {
  return piece.remap ? (*piece.remap)[static_cast<std::size_t>(index - 1)] : index - 1;
}

int write_object(const Mesh_View& v, const Piece& piece, const char* object_name, const char* instance_name,
                 Comm_Type* instance, LX_Walk_State* state, LX_3DS_Instance_Record* record,
                 const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* m = v.mesh;
  const auto count = static_cast<std::int32_t>(piece.used ? piece.used->size() : m->vertices.count);
  auto vertex_at = [&](std::int32_t i) { return piece.used ? (*piece.used)[static_cast<std::size_t>(i)] : i; };

  const std::uint64_t object = tds_file.Open(0x4000);
  tds_file.String(object_name);
  const std::uint64_t trimesh = tds_file.Open(0x4100);

  // The mesh matrix is where the file's nodes place the mesh.
  LdMatrix converted;
  lx_3ds_convert_matrix(record ? &record->placed : world, &converted);
  const Mirrored_Points mirrored(converted);

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_WRVERT", kObjectWriter, instance_name, count);
  tds_file.Head(0x4110, static_cast<std::uint32_t>(12 * count + 8));
  tds_file.Short(static_cast<std::uint16_t>(count));
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (std::int32_t i = 0; i < count; ++i) {
    if (interrupted(i, count, 1000)) return 1;
    const LdVector p = v.point(vertex_at(i));
    if (i == 0) {
      lo[0] = hi[0] = p.x, lo[1] = hi[1] = p.y, lo[2] = hi[2] = p.z;
    } else {
      for (int k = 0; k < 3; ++k) {
        if (p[k] < lo[k]) lo[k] = p[k];
        if (p[k] > hi[k]) hi[k] = p[k];
      }
    }
    std::uint8_t* out = tds_file.Reserve(12);
    if (!out) break;
    const LdVector at = mirrored.Of({p.x, -p.z, p.y});
    const float xyz[3] = {at.x, at.y, at.z};
    for (int k = 0; k < 3; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, &xyz[k], 4);
      out[4 * k] = static_cast<std::uint8_t>(bits);
      out[4 * k + 1] = static_cast<std::uint8_t>(bits >> 8);
      out[4 * k + 2] = static_cast<std::uint8_t>(bits >> 16);
      out[4 * k + 3] = static_cast<std::uint8_t>(bits >> 24);
    }
  }

  if (tds_out.enable_texture_coords && v.textures && count > 0) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_WRTXTR", kObjectWriter, instance_name, count);
    tds_file.Head(0x4140, static_cast<std::uint32_t>(8 * count + 8));
    tds_file.Short(static_cast<std::uint16_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (interrupted(i, count, 1000)) return 1;
      const std::int32_t t = vertex_at(i);
      const LdVector uv = t < m->textures.count ? m->textures.values[t] : LdVector{0, 0, 0};
      tds_file.Float(uv.x);
      tds_file.Float(uv.y);
    }
  }

  if (record) {
    for (int k = 0; k < 3; ++k) {
      record->box_min[k] = lo[k];
      record->box_max[k] = hi[k];
      record->pivot[k] = 0.5f * (lo[k] + hi[k]);
    }
  }

  tds_file.Head(0x4160, 54);
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 3; ++k) tds_file.Float(converted.m[row][k]);

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_WRFACE", kObjectWriter, instance_name, piece.faces);
  const std::uint64_t face_list = tds_file.Open(0x4120);
  tds_file.Short(static_cast<std::uint16_t>(piece.faces));
  std::int32_t face = 0;
  const std::int32_t* entries = m->vertices.indices + piece.first_entry;
  for (std::int32_t p = piece.first; p < piece.last; entries += m->vertices_per_polygon[p++]) {
    const std::int16_t n = m->vertices_per_polygon[p];
    for (std::int16_t k = 1; k + 1 < n; ++k, ++face) {
      if (interrupted(face, piece.faces, 4000)) return 1;
      std::uint8_t* out = tds_file.Reserve(8);
      if (!out) break;
      const std::int32_t corners[3] = {entries[0], entries[k], entries[k + 1]};
      for (int c = 0; c < 3; ++c) {
        std::int32_t index = vertex_of(piece, corners[c]);
        if (index >= 65535 || index < 0) index = 65534;
        out[2 * c] = static_cast<std::uint8_t>(index);
        out[2 * c + 1] = static_cast<std::uint8_t>(index >> 8);
      }
      out[6] = 7;
      out[7] = 0;
    }
  }
  if (tds_out.enable_polygon_materials && write_mesh_surfaces(v, piece) != 0) return 1;
  if (tds_out.enable_smoothing && v.masks) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_WRSMTH", kObjectWriter, instance_name, piece.faces);
    if (LX_Check_For_User_Interrupt_With_Stats(0, 100)) return 1;
    tds_file.Head(0x4150, static_cast<std::uint32_t>(4 * piece.faces + 6));
    for (std::int32_t p = piece.first; p < piece.last; ++p)
      for (std::int32_t k = faces_of(m, p); k > 0; --k) tds_file.Long(static_cast<std::uint32_t>(v.masks[p]));
  }
  tds_file.Close(face_list);
  tds_file.Close(trimesh);

  std::int16_t flags = 3;
  if (hidden(instance, state, &flags)) tds_file.Head(0x4010, 6);
  if (!(flags & LX_ATTR_CASTS_SHADOWS)) tds_file.Head(0x4012, 6);
  if (!(flags & LX_ATTR_SHADOWED)) tds_file.Head(0x4017, 6);
  tds_file.Close(object);
  return tds_file.Failed() ? 1 : 0;
}

// Splits the mesh into objects below the format's counts. The pieces are
// written straight from the mesh through a vertex renumbering, so no piece
// needs a mesh of its own.
int write_split(const Mesh_View& v, const char* instance_name, Export_Stats* stats, Comm_Type* instance,
                LX_Walk_State* state, LX_3DS_Instance_Record* record, const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* m = v.mesh;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SPLIT", kMeshWriter, instance_name);
  std::vector<std::int32_t> remap, used;
  std::vector<std::uint8_t> marked;
  try {
    remap.assign(static_cast<std::size_t>(m->vertices.count), -1);
    marked.assign(static_cast<std::size_t>(m->vertices.count), 0);
    used.reserve(TDS_MAX_COUNT);
  } catch (const std::bad_alloc&) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_3DS_SPLIT_MEMORY", kMeshWriter, instance_name);
    return 1;
  }
  std::int32_t first = 0;
  std::int64_t first_entry = 0;
  for (int number = 1; first < m->polygons; ++number) {
    if (number > 1) {
      Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SPLITPASS", kMeshWriter, number);
      if (LX_Check_For_User_Interrupt_With_Stats(first, m->polygons)) return 0;
    }
    Piece piece;
    piece.first = first;
    piece.first_entry = first_entry;
    std::int32_t vertices = 0;
    std::int32_t p = first;
    std::int64_t start = first_entry;  // polygon p's first entry
    for (; p < m->polygons; start += m->vertices_per_polygon[p++]) {
      const std::int32_t faces = faces_of(m, p);
      if (piece.faces + faces > TDS_MAX_COUNT - 1 && piece.faces > 0) break;
      const std::int16_t n = m->vertices_per_polygon[p];
      std::int32_t fresh = 0;
      for (std::int16_t k = 0; k < n; ++k) {
        const std::int32_t x = m->vertices.indices[start + k] - 1;
        if (x >= 0 && x < m->vertices.count && !marked[static_cast<std::size_t>(x)]) {
          // A vertex met twice in one polygon counts once.
          bool repeated = false;
          for (std::int16_t j = 0; j < k && !repeated; ++j) repeated = m->vertices.indices[start + j] - 1 == x;
          if (!repeated) ++fresh;
        }
      }
      if (vertices + fresh >= TDS_MAX_COUNT && piece.faces > 0) break;
      for (std::int16_t k = 0; k < n; ++k) {
        const std::int32_t x = m->vertices.indices[start + k] - 1;
        if (x >= 0 && x < m->vertices.count) marked[static_cast<std::size_t>(x)] = 1;
      }
      vertices += fresh;
      piece.faces += faces;
    }
    piece.last = p;
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SPLITCOPY", kMeshWriter);
    if (LX_Check_For_User_Interrupt_With_Stats(first, m->polygons)) return 0;

    // Number the piece's vertices in mesh order, and clear the marks.
    used.clear();
    for (std::int32_t x = 0; x < m->vertices.count; ++x) {
      if (!marked[static_cast<std::size_t>(x)]) continue;
      remap[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(used.size());
      used.push_back(x);
      marked[static_cast<std::size_t>(x)] = 0;
    }
    piece.used = &used;
    piece.remap = &remap;

    const std::string name = lx_3ds_make_unique_name(instance_name, 10, TDS_KIND_INSTANCE);
    const std::int32_t id = tds_node_id++;
    if (record) record->pieces.push_back({name, id});
    const int failed = write_object(v, piece, name.c_str(), instance_name, instance, state, record, world);
    if (stats) ++stats->objects;
    if (failed) return 1;
    first = piece.last;
    first_entry = start;
  }
  return 0;
}

}  // namespace

void lx_3ds_convert_matrix(const LdMatrix* source, LdMatrix* destination) {
  LdAffineParts parts;
  LX_Node_Parts(*source, &parts);
  auto axes = [](double& x, double& y, double& z) {
    const double old_y = y;
    y = -z;
    z = old_y;
    (void)x;
  };
  axes(parts.t.x, parts.t.y, parts.t.z);
  axes(parts.q.x, parts.q.y, parts.q.z);
  axes(parts.u.x, parts.u.y, parts.u.z);
  std::swap(parts.k.y, parts.k.z);
  Lx_Matrix_AffineParts2Matrix(&parts, destination);
}

namespace {

struct Owned_Masks {
  std::int32_t* p;
  ~Owned_Masks() {
    if (p) Lx_Free_Memory(p);
  }
};

// Writes the mesh of a view as one object, or as pieces beyond the
// format's counts.
int write_view(Mesh_View& v, const char* instance_name, const std::string& output_name, Export_Stats* stats,
               Comm_Type* instance, LX_Walk_State* state, LX_3DS_Instance_Record* record, const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* m = v.mesh;
  std::int64_t faces = 0;
  for (std::int32_t p = 0; p < m->polygons; ++p) faces += faces_of(m, p);

  if (m->vertices.count > TDS_MAX_COUNT || faces > TDS_MAX_COUNT)
    return write_split(v, instance_name, stats, instance, state, record, world);

  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  Piece piece;
  piece.last = m->polygons;
  piece.faces = static_cast<std::int32_t>(faces);
  if (stats) ++stats->objects;
  return write_object(v, piece, output_name.c_str(), instance_name, instance, state, record, world);
}

// Whether the object's last primitive, a mesh, can be written where it is
// (2): the hand-over would copy it and change nothing but its points (no
// fans, texture coordinates on the vertex indices, no texture projection,
// a surface in force for a list that starts empty). 0 when it must be
// copied or collected, 1 when the export must stop.
int lend_mesh(LX_Prim_Node* p, Comm_Type* instance) {
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(p->data);
  bool fans = false;
  const int check = LX_IP_Direct_Export_Check(mesh, &vertex_options, 0, &fans);
  if (check != 2) return check;
  if (fans) return 0;
  if (tds_out.enable_texture_coords) {
    if (mesh->textures.count > 0 && !mesh->textures.shared) return 0;
    if (instance && LX_DetermineIfTxtrProjEnabled(instance)) return 0;
  }
  if (mesh->surfaces && !mesh->surfaces[0] && !curr_scene->curr_surface) return 0;
  return 2;
}

// A lent mesh, its points moved into world space as they are written.
int write_lent_mesh(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& move, const char* instance_name,
                    const std::string& output_name, Export_Stats* stats, Comm_Type* instance, LX_Walk_State* state,
                    LX_3DS_Instance_Record* record, const LdMatrix* world) {
  if (mesh->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kMeshWriter, "3D Studio");
  std::int32_t* masks = nullptr;
  // The masks only read the mesh.
  if (tds_out.enable_smoothing &&
      LX_ComputeSmoothingGroups(const_cast<LX_IndexedPolygons_Struct*>(mesh), &masks, nullptr) == -2)
    return 1;
  Owned_Masks owned{masks};
  Mesh_View v{mesh, masks, tds_out.enable_texture_coords && mesh->textures.count > 0, &move,
              LX_IP_Settled_Surfaces(mesh)};
  return write_view(v, instance_name, output_name, stats, instance, state, record, world);
}

}  // namespace

int LX_3DS_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh_slot, const char* instance_name,
                           const std::string& output_name, Export_Stats* stats, Comm_Type* instance,
                           LX_Walk_State* state, LX_3DS_Instance_Record* record, const LdMatrix* world) {
  if ((*mesh_slot)->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kMeshWriter, "3D Studio");
  std::int32_t* masks = nullptr;
  if (tds_out.enable_smoothing) {
    if (LX_ComputeSmoothingGroups(*mesh_slot, &masks, nullptr) == -2) return 1;
    drop(&(*mesh_slot)->normals);
  }
  Owned_Masks owned{masks};
  if (LX_IndexedPolygons_CombineToSingleIndiceArray(mesh_slot) < 0) return 1;
  LX_IndexedPolygons_Struct* m = *mesh_slot;
  Mesh_View v{m, masks, m->textures.count > 0, nullptr, LX_IP_Settled_Surfaces(m)};
  return write_view(v, instance_name, output_name, stats, instance, state, record, world);
}

void LX_3DS_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix*) {
  Comm_Type* instance = stack[depth];
  const auto level = static_cast<std::size_t>(depth);
  if (record_at_depth.size() <= level) record_at_depth.resize(level + 1);
  record_at_depth[level] = nullptr;
  if (instance->state == -1) return;
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  Comm_Type* master = rec->master;
  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[1]);

  if (!master || state->empty_object) {
    if (instance->name && std::strcmp(instance->name, "world") == 0) return;
    if (!master && !state->has_children) return;
    LX_3DS_Instance_Record* r = copy_instance_list(stack, depth, tds_node_id++, "$$$DUMMY", *matrix);
    r->empty_object = master ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
      r->pivot[k] = matrix->m[3][k];
      r->box_min[k] = matrix->m[3][k] - 0.1f;
      r->box_max[k] = matrix->m[3][k] + 0.1f;
    }
    return;
  }
  if (!LX_Object_Of(master)->primitives) return;

  LX_CollectPolygonData_Init(&collection);
  collection.wanted = static_cast<std::uint16_t>((tds_out.enable_texture_coords ? LX_COLLECT_TEXTURES : 0) |
                                                 (tds_out.enable_smoothing ? LX_COLLECT_NORMALS : 0));
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  // Convex polygons are written as fans of triangles by the face writer, so
  // a mesh of convex polygons without holes can be taken whole; concave
  // polygons and holes are triangulated by the collection.
  vertex_options.triangulate_all = 0;
  vertex_options.triangulate_concave = 1;
  vertex_options.coordinate_space = 1;

  LdMatrix world = *matrix;
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  const LX_IndexedPolygons_Struct* lent = nullptr;
  LdMatrix lent_move;
  bool handed = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      matrix_mult_2(p->matrix, &world, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &world;
    }
    // Normals the renderer would compute for a mesh that has none come only
    // through the collection: smoothing groups need them.
    const bool needs_normals = tds_out.enable_smoothing && p->kind == LX_PRIM_INDEXEDPOLYGONS && p->data &&
                               static_cast<const LX_IndexedPolygons_Struct*>(p->data)->normals.count == 0;
    vertex_options.triangulate_all = needs_normals ? 1 : 0;
    if (!p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS && collection.polygons == 0) {
      const int lend = tds_lend_meshes && p->data ? lend_mesh(p, instance) : 0;
      if (lend == 1) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        state->action = LX_WALK_STOP;
        return;
      }
      if (lend == 2) {
        lent = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
        lent_move = *collection.matrix;
        handed = true;
        ++tds_meshes_lent;
        break;
      }
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, &mesh, &collection, &vertex_options, instance, 0, 1, 0, 0,
                                         tds_out.optimize_coordinates, &handed_over) != 0) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        state->action = LX_WALK_STOP;
        return;
      }
      if (handed_over) {
        handed = true;
        break;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kCallback, instance->name);
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, instance, 0, 1, 0);
  }
  collection.matrix = nullptr;
  if (!handed) {
    const int converted = LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 0, tds_out.optimize_coordinates);
    if (converted != 0) {
      LX_CollectPolygonData_Cleanup();
      state->action = LX_WALK_STOP;
      return;
    }
  }

  const std::string output = lx_3ds_make_unique_name(instance->name, 10, TDS_KIND_INSTANCE);
  LX_3DS_Instance_Record* record = copy_instance_list(stack, depth, tds_node_id++, output, world);
  if (mesh || lent) {
    if (mesh) {
      if (!tds_out.enable_texture_coords) drop(&mesh->textures);
      drop(&mesh->utangents);
      drop(&mesh->vtangents);
    }
    const LX_IndexedPolygons_Struct* written = mesh ? mesh : lent;
    std::int32_t polygons = 0;  // triangles, as written
    for (std::int32_t p = 0; p < written->polygons; ++p) polygons += faces_of(written, p);
    const int failed =
        mesh ? LX_3DS_Write_Mesh_Data(&mesh, instance->name, output, stats, instance, state, record, &world)
             : write_lent_mesh(lent, lent_move, instance->name, output, stats, instance, state, record, &world);
    if (failed) {
      LX_CollectPolygonData_Cleanup();
      state->action = LX_WALK_STOP;
      return;
    }
    if (stats) stats->polygons += polygons;
  }
  LX_CollectPolygonData_Cleanup();
}
