// Vertex normals of a mesh from its facet normals, by smoothing angle or by
// smoothing-group masks, and the normal repairs of the exporters' path.
//
// Each corner's normal averages the facet normals of the corners at its
// vertex that pass the test (angle, or mask bits that chain together),
// found through per-vertex corner lists. A vertex shared by many polygons is
// grouped once (equal facet normals, connected mask bits), so it costs
// little more than its corners. Corners are numbered polygon by polygon, a
// normal reusing an equal one among the last 300 made (found through a
// spatial hash of those 300).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry/mesh_adjacency.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/geometry/value_grid.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/vecmath.h"

namespace {

const char* const kCaller = "LX_IndexedPolygons_Calc_Normals()";
constexpr std::int32_t kWindow = 300;

struct Sum {
  double x = 0, y = 0, z = 0;
  std::int32_t count = 0;
  void add(const LdVector& n, std::int32_t times) {
    x += static_cast<double>(n.x) * times;
    y += static_cast<double>(n.y) * times;
    z += static_cast<double>(n.z) * times;
    count += times;
  }
};

// The corner normal from what was included: one normal as it is, several
// averaged and normalised.
LdVector average(const Sum& s, const LdVector& single) {
  if (s.count <= 1) return single;
  LdVector n{static_cast<float>(s.x / s.count), static_cast<float>(s.y / s.count), static_cast<float>(s.z / s.count)};
  LX_Normalize(&n.x);
  return n;
}

float clamped_dot(const LdVector& a, const LdVector& b) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z;
  if (d > 1.0f) d = 1.0f;
  if (d < -1.0f) d = -1.0f;
  return d;
}

bool same(const LdVector& a, const LdVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Group {
  LdVector n;
  std::int32_t weight;
};

// What a vertex with many corners keeps, worked out once: its corners
// grouped by facet normal (angle), or its mask components (masks).
struct Crowd {
  std::vector<Group> groups;
  int parent[32];
  Sum sums[32];
};

// Vertices with more corners than this are grouped once instead of being
// searched corner by corner.
constexpr std::int32_t kCrowd = 24;

struct Work {
  const LX_IndexedPolygons_Struct* mesh = nullptr;
  std::vector<std::int64_t> starts;
  std::vector<LdVector> facet;
  LX_IP_Corner_Lists corners;
  bool by_masks = false;
  bool lone_corners = false;
  float c = 0.0f;
  const std::int32_t* masks = nullptr;
  std::unordered_map<std::int32_t, Crowd> crowds;

  static int find(int* parent, int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }

  Crowd& crowd(std::int32_t v) {
    auto found = crowds.find(v);
    if (found != crowds.end()) return found->second;
    Crowd& k = crowds[v];
    const std::int32_t b = corners.begin(v), e = corners.end(v);
    if (!by_masks) {
      for (std::int32_t i = b; i < e; ++i) {
        const LdVector& n = facet[static_cast<std::size_t>(corners.polygon[i])];
        bool seen = false;
        for (Group& g : k.groups)
          if (same(g.n, n)) {
            ++g.weight;
            seen = true;
            break;
          }
        if (!seen) k.groups.push_back({n, 1});
      }
      return k;
    }
    for (int i = 0; i < 32; ++i) k.parent[i] = i;
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
      if (!m) continue;
      const int low = __builtin_ctz(m);
      for (std::uint32_t rest = m & (m - 1); rest; rest &= rest - 1) {
        const int x = find(k.parent, low), y = find(k.parent, __builtin_ctz(rest));
        if (x != y) k.parent[y] = x;
      }
    }
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
      if (m) k.sums[find(k.parent, __builtin_ctz(m))].add(facet[static_cast<std::size_t>(corners.polygon[i])], 1);
    }
    return k;
  }

  // The normal of polygon p's corner at vertex v (0-based).
  LdVector corner(std::int32_t p, std::int32_t v) {
    const LdVector& np = facet[static_cast<std::size_t>(p)];
    const std::int32_t b = corners.begin(v), e = corners.end(v);
    if (e - b <= 1) return np;
    if (by_masks) {
      const auto mp = static_cast<std::uint32_t>(masks[p]);
      if (!mp) return np;
      if (e - b > kCrowd) {
        Crowd& k = crowd(v);
        return average(k.sums[find(k.parent, __builtin_ctz(mp))], np);
      }
      // The bits that chain to p's through the masks at this vertex.
      std::uint32_t closure = mp;
      for (bool grew = true; grew;) {
        grew = false;
        for (std::int32_t i = b; i < e; ++i) {
          const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
          if ((m & closure) && (m & ~closure)) closure |= m, grew = true;
        }
      }
      Sum s;
      for (std::int32_t i = b; i < e; ++i)
        if (static_cast<std::uint32_t>(masks[corners.polygon[i]]) & closure)
          s.add(facet[static_cast<std::size_t>(corners.polygon[i])], 1);
      return average(s, np);
    }
    Sum s;
    if (e - b > kCrowd) {
      bool self_included = false;
      for (const Group& g : crowd(v).groups) {
        if (c < clamped_dot(g.n, np)) {
          s.add(g.n, g.weight);
          if (same(g.n, np)) self_included = true;
        }
      }
      if (!self_included) {
        // The polygon's own corners count even when its normal fails its own test.
        std::int32_t own = 0;
        for (std::int32_t i = b; i < e; ++i) own += corners.polygon[i] == p;
        s.add(np, own);
      }
      return average(s, np);
    }
    for (std::int32_t i = b; i < e; ++i) {
      const std::int32_t q = corners.polygon[i];
      const LdVector& nq = facet[static_cast<std::size_t>(q)];
      if (q == p || c < clamped_dot(nq, np)) s.add(nq, 1);
    }
    return average(s, np);
  }
};

// True when no vertex is named by more than one corner of the polygons
// that take normals (three corners or more).
bool lone_corners(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  std::vector<std::uint64_t> seen((static_cast<std::size_t>(vertices) + 63) / 64, 0);
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (mesh->vertices_per_polygon[p] < 3) continue;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i) {
      const std::int32_t v = e[i];
      if (v < 1 || v > vertices) continue;
      std::uint64_t& word = seen[static_cast<std::size_t>(v - 1) / 64];
      const std::uint64_t bit = std::uint64_t{1} << ((v - 1) % 64);
      if (word & bit) return false;
      word |= bit;
    }
  }
  return true;
}

}  // namespace

int LX_IndexedPolygons_Calc_Normals(LdToken mode, LX_IndexedPolygons_Struct* mesh, float angle,
                                    const std::int32_t* masks) {
  if (!mesh || mesh->polygons <= 0) return 0;
  const bool by_masks = mode == Lt_BITMASKS;
  if (by_masks && !masks) return 0;
  const std::int32_t polygons = mesh->polygons;
  const bool progress = polygons > 10 && LX_IP_Progress_Allowed();

  Work w;
  w.mesh = mesh;
  w.by_masks = by_masks;
  w.masks = masks;
  w.c = static_cast<float>(std::cos(static_cast<double>(angle) * 3.14159265358979323846 / 180.0));
  try {
    w.starts = LX_IP_Polygon_Starts(mesh);
    // A mesh whose corners all have vertices of their own (no welding) needs
    // neither facet normals kept nor corner lists: every corner takes its
    // polygon's normal, made when the polygon's corners are numbered.
    w.lone_corners = lone_corners(mesh, w.starts);
    if (!w.lone_corners) w.facet.assign(static_cast<std::size_t>(polygons), LdVector{0.0f, 0.0f, 1.0f});
    for (std::int32_t p = 0; p < polygons; ++p) {
      if (p >= 2000 && p % 2000 == 0) {
        if (progress) Lx_Report_Error(LX_INFO, "INFO_IP_COMPNORM_PASS1", kCaller, p, polygons);
        if (LX_Check_For_User_Interrupt_With_Stats(p, polygons)) return -1;
      }
      const std::int16_t n = mesh->vertices_per_polygon[p];
      if (n >= 3 && !w.lone_corners)
        make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + w.starts[p], n, &w.facet[p].x,
                            mesh->vertices.count);
    }
    if (!w.lone_corners) w.corners.build(mesh, w.starts, false);
  } catch (const std::bad_alloc&) {
    LX_Report_Memory_Shortage(LX_FATAL, kCaller, 0);
    return -1;
  }

  // Corner by corner, polygon by polygon, into arrays installed at the end.
  // Smooth meshes make about one normal per vertex: the normal array starts
  // there and grows when needed.
  std::int64_t room = std::min<std::int64_t>(mesh->indices, static_cast<std::int64_t>(mesh->vertices.count) + 64);
  auto* normals = static_cast<LdVector*>(LX_Alloc_Mem(kCaller, 0, 0, room * static_cast<std::int64_t>(sizeof(LdVector))));
  auto* index = static_cast<std::int32_t*>(LX_Alloc_Mem(kCaller, 0, 0, static_cast<std::int64_t>(mesh->indices) * sizeof(std::int32_t)));
  std::int32_t made = 0;
  try {
    LX_Value_Grid recent(normals, 1e-5f, 4096);  // holds the last 300 only
    const std::int32_t* vi = mesh->vertices.indices;
    for (std::int32_t p = 0; p < polygons; ++p) {
      if (p >= 1000 && p % 1000 == 0 && progress)
        Lx_Report_Error(LX_INFO, "INFO_IP_COMPNORM_PASS2", kCaller, p, polygons);
      if (p >= 500 && p % 500 == 0 && LX_Check_For_User_Interrupt_With_Stats(p, polygons)) {
        Lx_Free_Memory(normals);
        Lx_Free_Memory(index);
        return -1;
      }
      const std::int64_t first = w.starts[p], end = w.starts[p + 1];
      if (mesh->vertices_per_polygon[p] < 3) {
        for (std::int64_t i = first; i < end; ++i) index[i] = vi[i] == LX_IP_HOLE ? LX_IP_HOLE : -1;
        continue;
      }
      // With lone corners the polygon's corners share one normal: the search
      // of its first corner answers for the others.
      std::int32_t polygon_normal = 0;
      for (std::int64_t i = first; i < end; ++i) {
        if (vi[i] == LX_IP_HOLE) {
          index[i] = LX_IP_HOLE;
          continue;
        }
        if (vi[i] < 1 || vi[i] > mesh->vertices.count) {
          index[i] = -1;
          continue;
        }
        if (polygon_normal) {
          index[i] = polygon_normal;
          continue;
        }
        LdVector n;
        if (w.lone_corners)
          make_indexed_normal(mesh->vertices.values, vi + first, mesh->vertices_per_polygon[p], &n.x,
                              mesh->vertices.count);
        else
          n = w.corner(p, vi[i] - 1);
        std::int32_t found = -1;
        recent.candidates(n, [&](std::int32_t id) {
          if (id < made - kWindow) return false;  // older ones follow in this bucket
          if (id > found && std::fabs(normals[id].x - n.x) < 1e-5f && std::fabs(normals[id].y - n.y) < 1e-5f &&
              std::fabs(normals[id].z - n.z) < 1e-5f)
            found = id;
          return true;
        });
        if (found < 0) {
          if (made == room) {
            const std::int64_t more = std::min<std::int64_t>(mesh->indices, 2 * room);
            normals = static_cast<LdVector*>(LX_Realloc_Mem(kCaller, 0, normals, more * sizeof(LdVector),
                                                            room * sizeof(LdVector)));
            room = more;
            recent.rebase(normals);
          }
          normals[made] = n;
          recent.insert(made);
          found = made++;
        }
        index[i] = found + 1;
        if (w.lone_corners) polygon_normal = found + 1;
      }
    }
  } catch (const std::bad_alloc&) {
    Lx_Free_Memory(normals);
    Lx_Free_Memory(index);
    LX_Report_Memory_Shortage(LX_FATAL, kCaller, 0);
    return -1;
  }
  if (made == 0) {
    Lx_Free_Memory(normals);
    Lx_Free_Memory(index);
    return 0;
  }
  if (made < room) {
    if (void* smaller = LX_Realloc_Mem(kCaller, 1, normals, static_cast<std::int64_t>(made) * sizeof(LdVector),
                                       room * static_cast<std::int64_t>(sizeof(LdVector))))
      normals = static_cast<LdVector*>(smaller);
  }
  LX_IP_Replace_Values(&mesh->normals, normals, made);
  LX_IP_Replace_Indices(&mesh->normals, index);
  return made;
}

// --- repairs of the exporters' path --------------------------------------------------

void LX_Calc_IP_VertexNormals_From_GeoNormals(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || mesh->normals.count <= 0 || !mesh->normals.values || !mesh->normals.indices) return;
  mesh->normals.shared = 0;
  const std::int32_t* vi = mesh->vertices.indices;
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons && p < mesh->normals.count; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    LdVector& normal = mesh->normals.values[p];
    if (n >= 3) make_indexed_normal(mesh->vertices.values, vi + first, n, &normal.x, mesh->vertices.count);
    else normal = {0.0f, 1.0f, 0.0f};
    for (std::int64_t i = first; i < first + n; ++i)
      mesh->normals.indices[i] = vi[i] == LX_IP_HOLE ? LX_IP_HOLE : p + 1;
    first += n;
  }
}

void LX_RemoveNegativeIndicesFromArray(LX_IP_Attribute* slot, std::int32_t indices, const float* fallback) {
  if (!slot || slot->shared || slot->count <= 0 || !slot->values || !slot->indices) return;
  bool any = false;
  for (std::int32_t i = 0; i < indices && !any; ++i) any = slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE;
  if (!any) return;
  auto* grown = static_cast<LdVector*>(LX_Realloc_Mem("LX_RemoveNegativeIndicesFromArray()", 0, slot->values,
                                                      (static_cast<std::int64_t>(slot->count) + 1) * sizeof(LdVector),
                                                      static_cast<std::int64_t>(slot->count) * sizeof(LdVector)));
  if (!grown) return;
  slot->values = grown;
  slot->values[slot->count] = {fallback[0], fallback[1], fallback[2]};
  ++slot->count;
  for (std::int32_t i = 0; i < indices; ++i)
    if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) slot->indices[i] = slot->count;
}

void LX_RemoveNegativeIndicesFromNormalArray(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh) return;
  LX_IP_Attribute* slot = &mesh->normals;
  if (slot->shared || slot->count <= 0 || !slot->values || !slot->indices) return;
  const std::vector<std::int64_t> starts = LX_IP_Polygon_Starts(mesh);
  auto needs = [&](std::int32_t p) {
    if (mesh->vertices_per_polygon[p] < 3) return false;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) return true;
    return false;
  };
  std::int64_t extra = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) extra += needs(p);
  if (extra == 0) return;
  auto* grown = static_cast<LdVector*>(LX_Realloc_Mem("LX_RemoveNegativeIndicesFromNormalArray()", 0, slot->values,
                                                      (slot->count + extra) * static_cast<std::int64_t>(sizeof(LdVector)),
                                                      static_cast<std::int64_t>(slot->count) * sizeof(LdVector)));
  if (!grown) return;
  slot->values = grown;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (!needs(p)) continue;
    LdVector& n = slot->values[slot->count];
    make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + starts[p], mesh->vertices_per_polygon[p], &n.x,
                        mesh->vertices.count);
    ++slot->count;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) slot->indices[i] = slot->count;
  }
}
