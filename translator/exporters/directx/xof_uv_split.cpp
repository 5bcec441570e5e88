// Vertex splitting for texture coordinates: after it every vertex of a mesh
// carries exactly one texture coordinate, with its surface's texture-layer
// transform applied; a vertex shared by faces whose surfaces map textures
// differently becomes one vertex per mapping.
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "translator/exporters/directx/xof_export.h"

namespace {

// Rebuilds a mesh's vertex and texture arrays so that both are addressed by the same index. A
// first pass records each corner's surface and looks up each distinct surface's texture mapping
// once. The corners are then grouped by the vertex they use, and each group is divided by mapping,
// every division producing one new position and one new coordinate. Corner indices are rewritten
// in place along the way, while the old value arrays stay in use as the source until the new ones
// replace them at the end.
constexpr char kSplitCaller[] = "LX_XOF_DuplicateVerticesForTexturing()";

struct Surface_Mapping {
  bool has_layer = false;
  XOF_Texture_Layer layer;
};

// Two surfaces without a layer match, and one with a layer never matches one without. Scales and
// offsets may differ by less than 0.00001, so rounding differences don't split a vertex.
bool same_mapping(const Surface_Mapping& a, const Surface_Mapping& b) {
  if (!a.has_layer && !b.has_layer) return true;
  if (a.has_layer != b.has_layer) return false;
  constexpr float kTolerance = 1e-5f;
  return std::fabs(a.layer.u_scale - b.layer.u_scale) < kTolerance &&
         std::fabs(a.layer.v_scale - b.layer.v_scale) < kTolerance &&
         std::fabs(a.layer.u_offset - b.layer.u_offset) < kTolerance &&
         std::fabs(a.layer.v_offset - b.layer.v_offset) < kTolerance;
}

// The offset is taken off before scaling, and the crop then maps the result into its part of the
// image. With offset 0.25 and scale 2, a u of 0.75 becomes 1.0; a crop extent of 0.5 starting at
// 0.25 then makes it 0.75. Without a layer the coordinate is returned untouched, its third
// component included.
LdVector transformed(const LdVector& t, const Surface_Mapping& m) {
  if (!m.has_layer) return t;
  const XOF_Texture_Layer& l = m.layer;
  float u = (t.x - l.u_offset) * l.u_scale;
  float v = (t.y - l.v_offset) * l.v_scale;
  if (l.image_map_enabled) {
    u = u * l.crop_u_extent + l.crop_u;
    v = v * l.crop_v_extent + l.crop_v;
  }
  return {u, v, 0.0f};
}

}  // namespace

int LX_XOF_DuplicateVerticesForTexturing(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || mesh->textures.count <= 0 || !mesh->surfaces) return 0;
  if (!LX_IP_Unshare_Arrays(mesh, 1, 1, 0, 1, 1, 1)) return 0;
  const std::int32_t old_count = mesh->vertices.count;
  const std::int64_t corners = mesh->indices;
  std::int32_t* vi = mesh->vertices.indices;
  // Null means the texture values are addressed through the vertex indices, so there is no second
  // index array to read or rewrite.
  std::int32_t* ti = mesh->textures.shared ? nullptr : mesh->textures.indices;

  // The surface of every corner, and the mapping of every surface met.
  std::vector<Surface_Type*> corner_surface(static_cast<std::size_t>(corners), nullptr);
  std::unordered_map<Surface_Type*, Surface_Mapping> mappings;
  std::int64_t at = 0;
  LX_IP_Settled_Surfaces settled(mesh);
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (p % 2000 == 0) {
      Lx_Report_Error(LX_INFO, "INFO_IP_TXTRDUPL_PASS1", kSplitCaller, p, mesh->polygons);
      if (LX_Check_For_User_Interrupt_With_Stats(p, mesh->polygons)) return -2;
    }
    Surface_Type* s = settled.At(p);
    // Many polygons can share a surface, so the layer search runs once per surface. Null surfaces
    // are not stored, and the lookup below gives them the mapping without a layer.
    if (s && !mappings.count(s)) {
      Surface_Mapping m;
      m.has_layer = LX_XOF_Find_Texture_Layer(s, &m.layer);
      mappings.emplace(s, m);
    }
    for (std::int16_t k = 0; k < mesh->vertices_per_polygon[p]; ++k) corner_surface[static_cast<std::size_t>(at + k)] = s;
    at += mesh->vertices_per_polygon[p];
  }
  const Surface_Mapping none;
  auto mapping_of = [&](Surface_Type* s) -> const Surface_Mapping& {
    const auto it = mappings.find(s);
    return it == mappings.end() ? none : it->second;
  };

  // The corners of every vertex, latest first.
  Lx_Report_Error(LX_INFO, "INFO_IP_TXTRDUPL_PASS2", kSplitCaller, 0, mesh->polygons);
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  // Counts are stored one slot up, at the 1-based vertex number, so that the running sum turns
  // them into start positions. Vertices with 2, 1 and 3 corners give 0, 2, 3, 6, and the corners
  // of zero-based vertex v lie from first[v] up to first[v + 1].
  std::vector<std::int64_t> first(static_cast<std::size_t>(old_count) + 1, 0);
  for (std::int64_t k = 0; k < corners; ++k)
    if (vi[k] >= 1 && vi[k] <= old_count) ++first[static_cast<std::size_t>(vi[k])];
  for (std::int32_t v = 0; v < old_count; ++v) first[static_cast<std::size_t>(v) + 1] += first[static_cast<std::size_t>(v)];
  std::vector<std::int64_t> list(static_cast<std::size_t>(first[static_cast<std::size_t>(old_count)]));
  // A separate copy advances as the list is filled, because the start positions are needed again
  // in the main loop.
  std::vector<std::int64_t> fill(first.begin(), first.end() - 1);
  for (std::int64_t k = corners - 1; k >= 0; --k)
    if (vi[k] >= 1 && vi[k] <= old_count) list[static_cast<std::size_t>(fill[static_cast<std::size_t>(vi[k] - 1)]++)] = k;

  // Freed however this ends but by going into the mesh, a shortage that
  // unwinds included.
  using Values = std::unique_ptr<LdVector[], void (*)(void*)>;
  // Each new vertex uses up at least one corner, so the corner count is an upper bound for both
  // arrays. Asking for at least one element avoids a request of size zero.
  Values positions(LX_IP_Alloc_Values(kSplitCaller, corners > 0 ? corners : 1), Lx_Free_Memory);
  Values textures(LX_IP_Alloc_Values(kSplitCaller, corners > 0 ? corners : 1), Lx_Free_Memory);
  if (!positions || !textures) return -2;
  std::vector<unsigned char> used(static_cast<std::size_t>(corners), 0);
  std::int32_t made = 0;
  const LdVector* old_positions = mesh->vertices.values;
  const LdVector* old_textures = mesh->textures.values;
  const std::int32_t texture_count = mesh->textures.count;
  for (std::int32_t v = 0; v < old_count; ++v) {
    if (v % 500 == 0) {
      Lx_Report_Error(LX_INFO, "INFO_IP_TXTRDUPL_PASS2", kSplitCaller, v, old_count);
      if (LX_Check_For_User_Interrupt_With_Stats(v, old_count)) return -2;
    }
    const std::int64_t begin = first[static_cast<std::size_t>(v)], end = first[static_cast<std::size_t>(v) + 1];
    for (std::int64_t i = begin; i < end; ++i) {
      const std::int64_t corner = list[static_cast<std::size_t>(i)];
      if (used[static_cast<std::size_t>(corner)]) continue;
      const Surface_Mapping& mapping = mapping_of(corner_surface[static_cast<std::size_t>(corner)]);
      // This corner has not been rewritten yet, so its index still refers to the old arrays.
      // Indices are 1-based, and one outside the texture array gets a zero coordinate instead of a
      // read out of bounds.
      const std::int32_t t = ti ? ti[corner] : vi[corner];
      positions[made] = old_positions[v];
      textures[made] = t >= 1 && t <= texture_count ? transformed(old_textures[t - 1], mapping) : LdVector{0, 0, 0};
      // Incremented before the inner loop so that the value stored in the corners is already the
      // 1-based index of the new vertex.
      ++made;
      // Gathers the remaining corners of this vertex that share the mapping. If its corners have
      // mappings A, B and A, the first round takes both A corners and a later one takes B, giving
      // two vertices. The search can start at i because earlier corners are already used.
      for (std::int64_t j = i; j < end; ++j) {
        const std::int64_t other = list[static_cast<std::size_t>(j)];
        if (used[static_cast<std::size_t>(other)]) continue;
        Surface_Type* a = corner_surface[static_cast<std::size_t>(corner)];
        Surface_Type* b = corner_surface[static_cast<std::size_t>(other)];
        if (j != i && a != b && !same_mapping(mapping, mapping_of(b))) continue;
        used[static_cast<std::size_t>(other)] = 1;
        vi[other] = made;
        if (ti) ti[other] = made;
      }
    }
  }
  // Shrinks the arrays to the vertices actually made. If a resize returns null, the holder keeps
  // its larger block, which still holds all the values.
  if (made != corners) {
    auto* p = static_cast<LdVector*>(LX_Realloc_Mem(kSplitCaller, 1, positions.get(),
                                                    std::int64_t{made} * sizeof(LdVector),
                                                    corners * static_cast<std::int64_t>(sizeof(LdVector))));
    auto* t = static_cast<LdVector*>(LX_Realloc_Mem(kSplitCaller, 1, textures.get(),
                                                    std::int64_t{made} * sizeof(LdVector),
                                                    corners * static_cast<std::int64_t>(sizeof(LdVector))));
    // A block that moved was freed by the move: the holders take the new one.
    if (p) {
      // The old pointer must be released before the reset, or the holder would free a block that
      // the resize has already dealt with.
      static_cast<void>(positions.release());
      positions.reset(p);
    }
    if (t) {
      static_cast<void>(textures.release());
      textures.reset(t);
    }
  }
  // Release hands both arrays to the mesh, so the holders no longer free them. Both get the same
  // count, which matches the shared index written to the corners.
  LX_IP_Replace_Values(&mesh->vertices, positions.release(), made);
  LX_IP_Replace_Values(&mesh->textures, textures.release(), made);
  return 0;
}
