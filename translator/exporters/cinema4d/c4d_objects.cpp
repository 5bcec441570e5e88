// The walk of a Cinema 4D export: one polygon object per instance with
// geometry (placement, texture tag, smoothing tag, triangle mesh and,
// with animation, tracks), null objects for grouping instances (or a pivot
// pair when animation is written), levels instead of nesting.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/export/node_placement.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/cinema4d/c4d_export.h"

namespace {

constexpr char kCallback[] = "LX_C4D_Database_Callback()";

// Gives the instance's axes matrix, or the identity when the node is null, is no instance or has
// no axes, so callers can multiply without testing.
LdMatrix axes_of(Comm_Type* node) {
  LdMatrix m;
  make_identity(&m);
  const LX_Instance_Struct* instance = node ? LX_Instance_Of(node) : nullptr;
  if (instance && instance->axes) m = instance->axes->axes;
  return m;
}

LdMatrix own_matrix(Comm_Type* node) {
  LdMatrix m;
  make_identity(&m);
  if (node && node->matrix) m = *node->matrix;
  return m;
}

// The frame the scene has and where the file places it, of the object
// written last at each level, as its readers stack them (a level with
// none takes those of the object below it): an object's placement holds
// position, rotation and scale, so what its matrix holds besides (a shear,
// a mirror, a flattened axis) is folded into its points.
struct Level_Frame {
  // The two matrices are equal in effect unless something had to be folded into the points;
  // children must then be placed against the second.
  LdMatrix world;
  LdMatrix placed;
};
// One entry per level, the last being the parent of the next object. Placing an object at level 0
// empties it first, so nothing left from an earlier branch is taken as a parent.
std::vector<Level_Frame> levels;

// What a still object at `level`, whose frame the scene has at `frame`
// and which would write `own`, writes instead; and the matrix its points
// (collected in its own frame, placed by `world`) then go through, when it
// is not the one they had.
struct Object_Place {
  LdMatrix written;
  // When false, points is unused and the mesh keeps the matrix that collect picks itself.
  bool moved = false;
  LdMatrix points{};
};

// Works out a placement against the parent's placement in the file. Objects must come in walk
// order, parents first, and the level must not be negative, since it is used as a size.
Object_Place place_object(std::int32_t level, const LdMatrix& frame, const LdMatrix& own, const LdMatrix& world) {
  // Drops the entries at this level and deeper. After an object at level 2 there are three; one at
  // level 1 cuts them to one, and that one is its parent.
  if (levels.size() > static_cast<std::size_t>(level)) levels.resize(static_cast<std::size_t>(level));
  const Level_Frame* parent = levels.empty() ? nullptr : &levels.back();
  const LX_Node_Placement p = LX_Place_Node(frame, &own, parent ? &parent->world : nullptr,
                                            parent ? &parent->placed : nullptr, LX_Position_Rotation_Scale);
  Object_Place out;
  out.written = p.written;
  if (p.folded) {
    LdMatrix inverse;
    LX_Invertible(p.placed, &inverse);
    // Points go to the world first and from there back into the frame the file can hold, so they
    // end where the scene has them.
    matrix_mult_2(&world, &inverse, &out.points);
    out.moved = true;
  }
  while (levels.size() < static_cast<std::size_t>(level) + 1) levels.push_back({frame, p.placed});
  return out;
}

// Polls only at every 4096th item, 0 included, to keep the check cheap: for 10000 items it asks at
// 0, 4096 and 8192.
bool interrupted(std::int64_t i, std::int64_t count) {
  return i % 4096 == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

// start must be the offset at which the object's head began, because the patch fills in the size
// there.
void end_object(std::uint32_t start) {
  c4d.out.end_marker();
  c4d.out.patch_chunk_size(start);
}

// Two objects for a grouping instance when animation is written: the first
// carries the instance's transform and tracks, the second undoes its pivot.
void write_pivot_pair(std::int32_t depth, Comm_Type* node) {
  std::string name = std::string("Pivot - ") + (node->name ? node->name : "");
  // Longer names are cut to 28 characters and three dots, 31 in all.
  if (name.size() > 32) name = name.substr(0, 28) + "...";
  std::uint32_t start = c4d.out.offset();
  // Each depth takes two levels here: depth 2 gives 0 and 1, depth 3 gives 2 and 3. A child thus
  // falls below the second object of its parent. Passing the node makes the header put the axes
  // before the matrix.
  lx_c4d_write_object_header(own_matrix(node), 2 * depth - 4, name.c_str(), node);
  LX_C4D_Output_Instance_Animation_Data(node);
  end_object(start);
  LdMatrix axes = axes_of(node), inverse;
  InvertMatrix(&axes, &inverse);
  start = c4d.out.offset();
  // No node is passed, so the header writes the inverse as it is, without multiplying the axes in
  // again.
  lx_c4d_write_object_header(inverse, 2 * depth - 3, node->name ? node->name : "", nullptr);
  end_object(start);
}

// The instance's polygons, triangulated, in its own space (or the world's
// without the hierarchy): 0, or 1 when the collection failed.
int collect(Comm_Type* node, const LdMatrix& world, LX_IndexedPolygons_Struct** mesh, const LdMatrix* moved) {
  // Picks the space of the points, then sends the primitives one by one to the collector and
  // converts the result into an indexed mesh.
  const C4D_Options& o = c4d.options;
  LX_CollectPolygonData_Struct collection;
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS;
  LX_CollectPolygonData_VertexOptions vertex_options;
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  // lx_c4d_write_mesh_data refuses a polygon that has not exactly three corners, so all are
  // triangulated here.
  vertex_options.triangulate_all = 1;
  vertex_options.triangulate_concave = 1;
  vertex_options.split_above_four = 0;
  vertex_options.coordinate_space = 1;
  LdMatrix base;
  if (moved) {
    base = *moved;
  } else if (o.enable_hierarchy) {
    // The header written with the axes applies axes times own matrix. Taking the axes out of the
    // points first leaves just the own matrix in effect.
    LdMatrix axes = axes_of(node);
    InvertMatrix(&axes, &base);
  } else {
    base = world;
  }
  LdMatrix primitive_matrix;
  const char* name = node->name ? node->name : "";
  for (LX_Prim_Node* p = LX_Object_Of(LX_Master_Of(node))->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // A surface entry draws nothing; it sets the current surface for the primitives that follow
      // it in the list.
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      // The primitive's own matrix acts first, then the base of the whole object.
      matrix_mult_2(p->matrix, &base, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &base;
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kCallback, name);
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, node, 0, 1, 0);
  }
  collection.matrix = nullptr;
  const int failed = LX_CollectPolygonData_Convert(&collection, mesh, 0, 1, 1, 1);
  LX_CollectPolygonData_Cleanup();
  return failed != 0 ? 1 : 0;
}

// Places, collects and writes one object, in that order. Failures and interruptions are reported
// by setting the walk's action to stop.
void write_polygon_object(LX_Walk_State* state, std::int32_t depth, Comm_Type* node, const LdMatrix& world) {
  const C4D_Options& o = c4d.options;
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  Object_Place place;
  const bool still = !o.enable_animation && o.enable_hierarchy;
  if (still) {
    LdMatrix frame;
    const LdMatrix axes = axes_of(node), own = own_matrix(node);
    LdMatrix axes_own;
    // Multiplies the axes in before placing, as the header would do if it were given the node.
    // That is why the still case passes null for the node further down.
    matrix_mult_2(&axes, &world, &frame);
    matrix_mult_2(&axes, &own, &axes_own);
    place = place_object(depth - 2, frame, axes_own, world);
  }
  // Collected before a byte is written, so a failure here leaves no half-made object in the
  // output.
  if (collect(node, world, &mesh, place.moved ? &place.points : nullptr) != 0) {
    state->action = LX_WALK_STOP;
    return;
  }
  const std::uint32_t start = c4d.out.offset();
  const char* name = node->name ? node->name : "";
  if (o.enable_animation) {
    lx_c4d_write_object_header(own_matrix(node), 2 * depth - 4, name, node);
  } else if (o.enable_hierarchy) {
    lx_c4d_write_object_header(place.written, depth - 2, name, nullptr);
  } else {
    // Without hierarchy or animation the points are already in world space, so the object itself
    // must not move them.
    LdMatrix identity;
    make_identity(&identity);
    lx_c4d_write_object_header(identity, 0, name, nullptr);
  }
  if (mesh && o.enable_polygon_materials) {
    // One tag: the material of the last run of equal surfaces.
    Surface_Type* tagged = nullptr;
    std::int32_t number = 0;
    Surface_Type* previous = nullptr;
    LX_IP_Settled_Surfaces settled(mesh);
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      Surface_Type* s = settled.At(p);
      if (p == 0 || s != previous) {
        // Asked for each run, not just the last. Every surface met this way enters the material
        // list, even though only one number reaches the tag.
        number = lx_c4d_material_index(s);
        tagged = s;
      }
      previous = s;
    }
    lx_c4d_write_texture_tag(number, tagged);
  }
  lx_c4d_write_phong_tag(o.smoothing_angle);
  if (mesh) {
    auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[1]);
    // The address is passed because combining the indices may replace the mesh. As mesh refers to
    // the owner's own pointer, the owner keeps track of the new one.
    const int failed = lx_c4d_write_mesh_data(&mesh, stats);
    // Freed before the result is looked at, so success and failure both release it, and before the
    // tracks are written.
    if (mesh) LX_Free_IndexedPolygons_Record(owned.Release());
    if (failed) {
      state->action = LX_WALK_STOP;
      return;
    }
  }
  if (o.enable_animation) LX_C4D_Output_Instance_Animation_Data(node);
  if (c4d.stopped) {
    state->action = LX_WALK_STOP;
    return;
  }
  end_object(start);
}

}  // namespace

// Writes the head and placement of a polygon or null object. The caller must close it with
// end_object, which fills the size left as 0. With a node its axes are multiplied in front of the
// matrix; with null the matrix is used unchanged.
void lx_c4d_write_object_header(const LdMatrix& m, std::int32_t level, const char* name, Comm_Type* node) {
  C4D_Writer& w = c4d.out;
  LdMatrix a = m;
  if (node) {
    const LdMatrix axes = axes_of(node);
    matrix_mult_2(&axes, &m, &a);
  }
  LdAffineParts parts;
  LX_Node_Parts(a, &parts);
  LdMatrix r0, r;
  Lx_Matrix_Q2RotationMatrix(&parts.q, &r0);
  LdEulerAngles euler;
  Lx_Matrix2Euler(&r0, 0, &euler);
  const double ea = euler.a1, eb = euler.a2, ec = euler.a3;
  LdEulerAngles turned;
  // Mirroring z reverses turns about x and y but not about z, so the first two angles change sign
  // and the third keeps it.
  Lx_SetEulerAngles(static_cast<float>(-ea), static_cast<float>(-eb), static_cast<float>(ec), 0, &turned);
  Lx_Euler2Matrix(&turned, &r);
  const float k[3] = {static_cast<float>(parts.k.x), static_cast<float>(parts.k.y), static_cast<float>(parts.k.z)};
  const std::string text = name ? name : "";
  w.u32(5020);
  w.u32(0);
  w.u32(5100);
  w.u32(0);
  w.u32(5021);
  // Two words, seven vectors and the two-byte name length make 94.
  w.u32(static_cast<std::uint32_t>(94 + std::min<std::size_t>(text.size(), 0xFFFF)));
  w.u32(static_cast<std::uint32_t>(level));
  w.u32(0);
  w.f3(a.m[3][0], a.m[3][1], -a.m[3][2]);
  // The rotation is rebuilt from the decomposed parts, so each axis is a clean direction times its
  // own scale and holds no shear.
  for (int row = 0; row < 3; ++row) w.f3(k[row] * r.m[row][0], k[row] * r.m[row][1], k[row] * r.m[row][2]);
  w.f3(a.m[3][0], a.m[3][1], -a.m[3][2]);
  w.f3(k[0], k[1], k[2]);
  // The order differs from the matrix code's: the second angle is written first.
  w.f3(static_cast<float>(-eb), static_cast<float>(-ea), static_cast<float>(ec));
  w.string(text);
}

// Ties an object to a material number. Offsets and tiles come from the surface's first layer: a
// stored factor of 0.25 gives 4 tiles, and 0 stays 0 instead of dividing. Without a surface or
// layer they are 0 and 1.
void lx_c4d_write_texture_tag(std::int32_t material, const Surface_Type* surface) {
  C4D_Writer& w = c4d.out;
  float offset[2] = {0, 0}, tiles[2] = {1, 1};
  if (surface && surface->layers) {
    const LdSurfTxtr* l = surface->layers;
    offset[0] = l->u_offset;
    offset[1] = l->v_offset;
    // The listing's "uscale" and "vscale": reciprocals of the stored factors.
    tiles[0] = l->u_scale != 0.0f ? 1.0f / l->u_scale : 0.0f;
    tiles[1] = l->v_scale != 0.0f ? 1.0f / l->v_scale : 0.0f;
  }
  w.u32(5616);
  // Two words (8), three vectors (36), four floats (16), three bytes and two words (8) make 71.
  w.u32(71);
  w.u32(0);
  w.u32(0);
  w.f3(0, 0, 0);
  w.f3(1, 1, 1);
  w.f3(0, 0, 0);
  w.f32(offset[0]);
  w.f32(offset[1]);
  w.f32(tiles[0]);
  w.f32(tiles[1]);
  w.u8(255);
  w.u8(255);
  w.u8(0);
  w.u32(c4d.options.enable_UV_data ? 6 : 0);
  w.u32(static_cast<std::uint32_t>(material));
}

void lx_c4d_write_phong_tag(float degrees) {
  C4D_Writer& w = c4d.out;
  w.u32(5612);
  w.u32(12);
  w.u32(0);
  w.u32(0);
  // The file wants radians, so 90 degrees becomes 1.5708.
  w.f32(static_cast<float>(static_cast<double>(degrees) * 3.141592653589793 / 180.0));
}

// Writes triangles, edges, points and, if asked, texture coordinates. It returns 1 on
// interruption, on a failed combination or on a polygon that is no triangle. The mesh in the slot
// may be exchanged, so callers must not keep an older pointer.
int lx_c4d_write_mesh_data(LX_IndexedPolygons_Struct** slot, Export_Stats* stats) {
  C4D_Writer& w = c4d.out;
  if (c4d.options.enable_UV_data) {
    LX_IndexedPolygons_Struct* m = *slot;
    // Texture coordinates are written without indices of their own, one for each point, so both
    // must share one index array. Normals, colours and tangents are not written and are dropped
    // first, so that they cannot split points further.
    for (LX_IP_Attribute* a : {&m->normals, &m->colors, &m->utangents, &m->vtangents}) {
      LX_IP_Replace_Values(a, nullptr, 0);
      if (!a->shared) LX_IP_Replace_Indices(a, nullptr);
      a->shared = 0;
    }
    if (LX_IndexedPolygons_CombineToSingleIndiceArray(slot) < 0 || !*slot) return 1;
  }
  const LX_IndexedPolygons_Struct* mesh = *slot;
  const auto n = static_cast<std::uint32_t>(mesh->polygons);
  for (std::uint32_t p = 0; p < n; ++p)
    if (mesh->vertices_per_polygon[p] != 3) return 1;  // the collection triangulates every polygon
  if (stats) stats->polygons += mesh->polygons;
  const std::int32_t* vi = mesh->vertices.indices;
  // Per triangle 12 bytes of corners and 24 of edges, 12 per point, and some room for the chunk
  // heads.
  w.reserve(w.offset() + 36u * n + 12u * static_cast<std::uint32_t>(mesh->vertices.count) + 64);
  w.u32(5653);
  w.u32(12 * n + 8);
  w.u32(n);
  w.u32(0);
  for (std::uint32_t p = 0; p < n; ++p) {
    if (interrupted(p, n)) return 1;
    // The mesh counts its points from 1 and the file from 0.
    for (int k = 0; k < 3; ++k) w.u32(static_cast<std::uint32_t>(vi[3 * p + k] - 1));
  }
  w.u32(5655);
  w.u32(24 * n + 8);
  w.u32(3 * n);
  w.u32(0);
  for (std::uint32_t p = 0; p < n; ++p) {
    if (interrupted(p, n)) return 1;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = static_cast<std::uint32_t>(vi[3 * p + k] - 1);
      const std::uint32_t b = static_cast<std::uint32_t>(vi[3 * p + (k + 1) % 3] - 1);
      // The lower index goes first. Corners 5, 2, 9 become 4, 1, 8 and give the edges (1, 4), (1,
      // 8) and (4, 8). An edge shared by two triangles is written for both, which keeps the count
      // at 3n.
      w.u32(a < b ? a : b);
      w.u32(a < b ? b : a);
    }
  }
  const auto v = static_cast<std::uint32_t>(mesh->vertices.count);
  w.u32(5600);
  w.u32(12 * v + 8);
  w.u32(v);
  w.u32(0);
  for (std::uint32_t i = 0; i < v; ++i) {
    if (interrupted(i, v)) return 1;
    const LdVector& x = mesh->vertices.values[i];
    w.f3(x.x, x.y, -x.z);
  }
  if (c4d.options.enable_UV_data) {
    const auto t = static_cast<std::uint32_t>(mesh->textures.count);
    w.u32(5618);
    // Eight bytes per coordinate pair, two words and the two single bytes.
    w.u32(8 * t + 10);
    w.u32(t);
    w.u32(0);
    w.u8(0);
    w.u8(0);
    for (std::uint32_t i = 0; i < t; ++i) {
      if (interrupted(i, t)) return 1;
      w.f32(mesh->textures.values[i].x);
      // The vertical texture direction is turned round: 0.25 becomes 0.75.
      w.f32(1.0f - mesh->textures.values[i].y);
    }
  }
  return 0;
}

// Called for a node of the walk, it writes a grouping object, a polygon object or nothing. Still
// objects take their level as depth - 2, so what hangs two steps down the stack is at level 0.
void LX_C4D_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix*) {
  const C4D_Options& o = c4d.options;
  Comm_Type* node = stack[depth];
  Comm_Type* master = LX_Master_Of(node);
  if (!master || state->empty_object) {
    if (node == curr_scene->world || (node->name && std::strcmp(node->name, "world") == 0)) return;
    // A node with neither children nor a master has nothing to group or draw.
    if (!state->has_children && !master) return;
    // Grouping objects only carry transforms, and without the hierarchy these are already in the
    // points.
    if (!o.enable_hierarchy) return;
    if (o.enable_animation) {
      write_pivot_pair(depth, node);
      if (c4d.stopped) state->action = LX_WALK_STOP;
      return;
    }
    const std::uint32_t start = c4d.out.offset();
    // A group has no points of its own to correct, so only the written matrix is used. The call is
    // still needed to record the frame its children are placed against.
    const Object_Place place = place_object(depth - 2, *matrix, own_matrix(node), *matrix);
    lx_c4d_write_object_header(place.written, depth - 2, node->name ? node->name : "", nullptr);
    end_object(start);
    return;
  }
  const LX_Instance_Struct* instance = LX_Instance_Of(node);
  const std::int16_t flags = instance && instance->attributes ? instance->attributes->flags : 0;
  // An object is left out by its own hidden flag, or when the walk is in a hidden state and the
  // object is set to inherit that.
  if ((flags & LX_ATTR_HIDDEN) || (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN))) return;
  if (!LX_Object_Of(master)->primitives) return;
  write_polygon_object(state, depth, node, *matrix);
}
