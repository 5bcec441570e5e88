// The invariant check of indexed-polygon meshes (see mesh_validate.h).
#include "toolkit/geometry/mesh_validate.h"

#include <cstdint>
#include <unordered_set>

#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

// The order of the checks matters: counts and array pointers are tested before the entries they
// lead to are read, so each later step can rely on the earlier ones. The first broken rule ends
// the check.
std::string LX_Check_IndexedPolygons(const LX_IndexedPolygons_Struct* mesh, bool require_flags) {
  if (!mesh) return "no mesh";
  if (mesh->polygons < 1) return LX_Format("%d polygons", mesh->polygons);
  if (mesh->indices < 1) return LX_Format("%d indices", mesh->indices);
  if (!mesh->vertices_per_polygon) return "no vertices-per-polygon array";
  const LX_IP_Attribute& vx = mesh->vertices;
  if (vx.count < 1 || !vx.values || !vx.indices || vx.shared) return "the vertex attribute is incomplete";

  std::int64_t total = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    if (n < 1 || n > LX_IP_MAX_POLYGON_ENTRIES) return LX_Format("polygon %d has %d entries", p, n);
    total += n;
  }
  // Both ways of walking the entries must agree: the vertex pass below steps by the per-polygon
  // counts, while the attribute pass runs up to mesh->indices.
  if (total != mesh->indices)
    return LX_Format("the polygons hold %lld entries, the mesh says %d", static_cast<long long>(total), mesh->indices);

  // Vertex entries: a vertex, or a marker between two contours.
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    const std::int32_t* e = vx.indices + first;
    bool holes = false;
    for (std::int32_t k = 0; k < n; ++k) {
      if (e[k] == LX_IP_HOLE) {
        // A marker has to separate two contours that each have an entry. With H for the marker, 1
        // 2 3 H 4 5 6 passes, while 1 2 H H 3 is reported at entry 3. Testing k == 0 first keeps
        // e[k - 1] inside the polygon.
        if (k == 0 || k == n - 1 || e[k - 1] == LX_IP_HOLE)
          return LX_Format("polygon %d: misplaced hole marker at entry %d", p, k);
        holes = true;
        continue;
      }
      // Vertex numbers count from 1, so vx.count itself is a legal index and 0 is not.
      if (e[k] < 1 || e[k] > vx.count)
        return LX_Format("polygon %d: vertex index %d outside 1..%d", p, e[k], vx.count);
    }
    if (mesh->flags) {
      const unsigned char f = mesh->flags[p];
      if (f & ~(LX_IP_FLAG_HOLES | LX_IP_FLAG_CONCAVE)) return LX_Format("polygon %d: unknown flag bits %d", p, f);
      if (n <= 3 && f) return LX_Format("polygon %d of %d entries has flags %d", p, n, f);
      // The hole bit must agree with the markers in both directions: a bit without a marker is
      // reported just like a marker without the bit.
      if (n > 3 && holes != ((f & LX_IP_FLAG_HOLES) != 0))
        return LX_Format("polygon %d: the hole flag does not match its markers", p);
    }
    first += n;
  }
  if (require_flags && !mesh->flags) return "no per-polygon flags";

  // The other attributes.
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    const char* name = LX_IP_Slot_Name(s);
    if (a->count < 0) return LX_Format("%s: count %d", name, a->count);
    if (a->count == 0) {
      if (a->values || a->indices || a->shared) return LX_Format("%s: absent but holds arrays or is shared", name);
      continue;
    }
    if (!a->values) return LX_Format("%s: no values", name);
    if (a->shared != 0 && a->shared != 1) return LX_Format("%s: shared is %d", name, a->shared);
    if (a->shared == 1 && a->indices) return LX_Format("%s: shared but has an index array", name);
    if (a->shared == 0 && !a->indices) return LX_Format("%s: neither shared nor given an index array", name);
    // A shared attribute is read through the vertex numbers, so it needs a value for the highest
    // vertex number in use. With 8 values, an entry naming vertex 9 is reported.
    const std::int32_t* idx = a->shared ? vx.indices : a->indices;
    for (std::int32_t i = 0; i < mesh->indices; ++i) {
      if (vx.indices[i] == LX_IP_HOLE) continue;  // ignored at markers
      // Only the upper end is tested: an index below 1 names no value, and the weld likewise
      // leaves such entries without one.
      if (idx[i] > a->count) return LX_Format("%s: index %d at entry %d exceeds %d values", name, idx[i], i, a->count);
    }
  }

  // Surfaces: every entry is empty or a surface of the current scene.
  if (mesh->surfaces) {
    // The set is filled once, so each polygon costs one lookup instead of a walk along the scene's
    // list. Without a current scene it stays empty, and the first set entry is reported.
    std::unordered_set<const Surface_Type*> known;
    if (curr_scene)
      for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) known.insert(s);
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      const Surface_Type* s = mesh->surfaces[p];
      if (!s) continue;
      // Membership comes before user_count is read: a pointer the scene does not know is reported
      // without being followed.
      if (!known.count(s)) return LX_Format("polygon %d names a surface that is not in the scene", p);
      if (s->user_count < 1) return LX_Format("polygon %d: surface '%s' counts no user", p, s->name);
    }
  }
  return {};
}
