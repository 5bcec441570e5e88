// Turning polygons of a mesh around: reversing one polygon in every index
// array, flipping the whole mesh, flipping it by the sign of the volume it
// encloses, and making edge-connected polygons agree in vertex order.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "toolkit/geometry/mesh_adjacency.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/vecmath.h"

// Reversal rests on one step: turning the runs of a polygon's entries around between hole markers,
// in place, in each index array the mesh holds separately. The whole-mesh flip applies that step
// to polygons of three or more entries and negates the normal values, and the volume test decides
// whether such a flip is needed. The reorienting walk spreads over common edges instead, turning
// single polygons and giving their corners negated copies of the normals. Index entries are
// 1-based, and a polygon starts at the sum of the entry counts before it, markers included.
void LX_Reverse_Polygon_Corners(std::int32_t* entries, const std::int32_t* vertex_entries, std::int32_t n) {
  std::int32_t start = 0;
  // The extra step at i == n closes the last run, which has no marker after it. With n = 7, 1 2 3
  // hole 4 5 6 becomes 3 2 1 hole 6 5 4.
  for (std::int32_t i = 0; i <= n; ++i) {
    if (i < n && vertex_entries[i] != LX_IP_HOLE) continue;
    // Swaps stay within a run already scanned and never move a marker, so both arguments may be
    // the same array.
    for (std::int32_t lo = start, hi = i - 1; lo < hi; ++lo, --hi) std::swap(entries[lo], entries[hi]);
    start = i + 1;
  }
}

void LX_Reverse_IP_Polygon(LX_IndexedPolygons_Struct* mesh, std::int64_t first, std::int32_t n) {
  const std::int32_t* markers = mesh->vertices.indices + first;
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    // A shared attribute has no order of its own: it follows the vertex indices and turns with
    // them.
    if (a->count > 0 && !a->shared && a->indices) LX_Reverse_Polygon_Corners(a->indices + first, markers, n);
  }
  // The vertex entries last: their markers stay where they are anyway.
  LX_Reverse_Polygon_Corners(mesh->vertices.indices + first, markers, n);
}

void LX_FlipAllIPNormals(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh) return;
  // Negating values rather than corners turns a normal once, however many corners use it.
  for (std::int32_t i = 0; i < mesh->normals.count; ++i) reflect_point(&mesh->normals.values[i].x);
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    if (n >= 3) LX_Reverse_IP_Polygon(mesh, first, n);
    // Skipped polygons still occupy entries, so the offset moves past them too.
    first += n;
  }
}

// Returns 0 if nothing was turned, else the mesh's full polygon count, including polygons too
// small to reverse. The sum is only meaningful if the polygons already agree in vertex order.
int LX_Flip_Normals_By_Volume(LX_IndexedPolygons_Struct* mesh, std::int16_t outward) {
  if (!mesh || mesh->vertices.count <= 0) return 0;
  const LdVector* v = mesh->vertices.values;
  // Measuring from the mean vertex keeps the products small for a mesh far from the origin; on a
  // closed mesh the reference point does not affect the exact sum.
  double c[3] = {0, 0, 0};
  for (std::int32_t i = 0; i < mesh->vertices.count; ++i)
    for (int k = 0; k < 3; ++k) c[k] += v[i][k];
  for (double& x : c) x /= mesh->vertices.count;

  double sum = 0;
  std::int64_t first = 0;
  const std::int32_t* entries = mesh->vertices.indices;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    const std::int32_t* e = entries + first;
    first += n;
    if (n < 3) continue;
    std::int32_t outer = 0;
    while (outer < n && e[outer] != LX_IP_HOLE) ++outer;
    auto rel = [&](std::int32_t k, double* out) {
      for (int i = 0; i < 3; ++i) out[i] = v[e[k] - 1][i] - c[i];
    };
    double f[3], a[3], b[3];
    rel(0, f);
    // Each fan triangle adds (f x a) . b, six times the signed volume of its tetrahedron with the
    // mean point. A unit cube with faces counter-clockwise from outside has 12 triangles of 0.5
    // each, so sum is 6.
    for (std::int32_t k = 1; k + 1 < outer; ++k) {
      rel(k, a);
      rel(k + 1, b);
      const double x = f[1] * a[2] - f[2] * a[1];
      const double y = f[2] * a[0] - f[0] * a[2];
      const double z = f[0] * a[1] - f[1] * a[0];
      sum += x * b[0] + y * b[1] + z * b[2];
    }
  }
  // The 0.01 margin applies to six times the volume; flat or tiny meshes fall inside it and stay
  // as they are.
  const bool flip = outward ? sum < -0.01 : sum > 0.01;
  if (!flip) return 0;
  LX_FlipAllIPNormals(mesh);
  return mesh->polygons;
}

// Gives the edge as 0-based vertices. Callers count k up from 0 and stop at the first 0 returned,
// which confines them to the outer contour.
int LX_Polygon_Edge(const std::int32_t* entries, std::int32_t k, std::int32_t n, std::int32_t* a, std::int32_t* b) {
  if (k < 0 || k >= n || entries[k] == LX_IP_HOLE) return 0;
  *a = entries[k] - 1;
  // The last corner closes back to the first: for entries 5 6 7, k = 2 gives a = 6, b = 4.
  const std::int32_t next = (k + 1 >= n || entries[k + 1] == LX_IP_HOLE) ? entries[0] : entries[k + 1];
  *b = next - 1;
  return 1;
}

namespace {

// Breadth-first walk over edge neighbours. A polygon is turned, if at all, just before it is
// queued, so at most once; the room for normal copies depends on that.
struct Reorient {
  LX_IndexedPolygons_Struct* mesh;
  std::vector<std::int64_t> starts;
  LX_IP_Corner_Lists corners;
  std::vector<unsigned char> done, queued;
  std::vector<std::int32_t> queue;
  std::size_t queue_head = 0;
  // Normals: the old values followed by the negated copies made so far
  // (room for one copy per index entry), or null without normals.
  LdVector* normals = nullptr;
  std::int32_t normal_count = 0;
  int reversed = 0;

  void reverse(std::int32_t q) {
    const std::int64_t first = starts[q];
    const std::int32_t n = mesh->vertices_per_polygon[q];
    if (normals) {
      std::int32_t* ni = mesh->normals.indices + first;
      const std::int32_t* vi = mesh->vertices.indices + first;
      for (std::int32_t k = 0; k < n; ++k) {
        // Each corner gets its own negated copy, because polygons that stay as they are may use
        // the old value. This precedes the reversal, so the new index moves along with its corner.
        if (vi[k] == LX_IP_HOLE || ni[k] < 1) continue;
        LdVector copy = normals[ni[k] - 1];
        reflect_point(&copy.x);
        normals[normal_count++] = copy;
        // Already incremented, so this is the 1-based index of the copy: after 8 old normals the
        // first copy sits in slot 8 and is numbered 9.
        ni[k] = normal_count;
      }
    }
    LX_Reverse_IP_Polygon(mesh, first, n);
    ++reversed;
  }

  // Direction of Q's first outer edge on {a, b}: 1 same as (a, b), -1
  // opposite, 0 none.
  int direction(std::int32_t q, std::int32_t a, std::int32_t b) const {
    const std::int32_t n = mesh->vertices_per_polygon[q];
    const std::int32_t* e = mesh->vertices.indices + starts[q];
    std::int32_t c, d;
    for (std::int32_t k = 0; k < n && LX_Polygon_Edge(e, k, n, &c, &d); ++k) {
      if (c == a && d == b) return 1;
      if (c == b && d == a) return -1;
    }
    return 0;
  }

  // The polygons along edge (a, b) of p: those with corners at both ends
  // and an outer edge between them. The corners of the end with fewer of
  // them are searched, highest polygon first, as the corner lists hold them.
  void visit(std::int32_t p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    const std::int32_t* e = mesh->vertices.indices + starts[p];
    const std::int32_t vertices = mesh->vertices.count;
    std::int32_t a, b;
    for (std::int32_t k = 0; k < n && LX_Polygon_Edge(e, k, n, &a, &b); ++k) {
      if (a < 0 || b < 0 || a >= vertices || b >= vertices) continue;
      const std::int32_t v =
          corners.end(a) - corners.begin(a) <= corners.end(b) - corners.begin(b) ? a : b;
      std::int32_t last = -1;
      for (std::int32_t node = corners.begin(v); node < corners.end(v); ++node) {
        const std::int32_t q = corners.polygon[node];
        // A polygon with several corners at v comes up in succession and is tested once.
        if (q == last) continue;
        last = q;
        // Queued and done polygons have their final direction; the first neighbour to reach a
        // polygon decides it.
        if (q == p || queued[q] || done[q]) continue;
        const int dir = direction(q, a, b);
        if (dir == 0) continue;
        // Agreeing neighbours run along a common edge in opposite directions. With p = 1 2 3 and q
        // = 2 3 4 both hold the edge 2 to 3, so q becomes 4 3 2.
        if (dir > 0) reverse(q);
        queue.push_back(q);
        queued[q] = 1;
      }
    }
    done[p] = 1;
    queued[p] = 0;
  }

  void run() {
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      // Marked done up front, these are neither visited nor turned as neighbours.
      if (mesh->vertices_per_polygon[p] < 3) done[p] = 1;
    }
    // The lowest-numbered polygon still open starts each connected part and keeps its order; the
    // rest of the part follows it.
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      if (done[p]) continue;
      visit(p);
      while (queue_head < queue.size()) {
        const std::int32_t q = queue[queue_head++];
        if (!done[q]) visit(q);
      }
      queue.clear();
      queue_head = 0;
    }
  }
};

}  // namespace

// Returns the number of polygons turned, or -1 if the normals would outgrow 32-bit numbering or
// memory runs out.
int LX_Reorient_Polygons(LX_IndexedPolygons_Struct* mesh) {
  static const char* const caller = "LX_Reorient_Polygons()";
  if (!mesh || mesh->polygons <= 0) return 0;
  // Noted before the unsharing below clears the way for separate normal indices, so that sharing
  // can be restored if nothing turns.
  const bool had_shared_normals = mesh->normals.count > 0 && mesh->normals.shared;
  Reorient r;
  {
    r.mesh = mesh;
    r.starts = LX_IP_Polygon_Starts(mesh);
    r.corners.build(mesh);
    r.done.assign(static_cast<std::size_t>(mesh->polygons), 0);
    r.queued.assign(static_cast<std::size_t>(mesh->polygons), 0);
    r.queue.reserve(static_cast<std::size_t>(mesh->polygons));
  }
  if (mesh->normals.count > 0) {
    // Old values plus one copy per index entry is the most the walk can need, so reverse() does no
    // bounds check.
    const std::int64_t room = static_cast<std::int64_t>(mesh->normals.count) + mesh->indices;
    if (room > INT32_MAX) return -1;
    r.normals = LX_IP_Alloc_Values(caller, room);
    if (!r.normals) return -1;
    std::copy(mesh->normals.values, mesh->normals.values + mesh->normals.count, r.normals);
    r.normal_count = mesh->normals.count;
    // The corners' normal numbers change one by one: they need an array of their own.
    if (!LX_IP_Unshare_Arrays(mesh, 1, 0, 0, 0, 0, 0)) {
      Lx_Free_Memory(r.normals);
      return -1;
    }
  }
  r.run();
  if (r.reversed == 0) {
    Lx_Free_Memory(r.normals);
    // No index changed, so the separate array still equals the vertex indices and can be dropped.
    if (had_shared_normals) {
      Lx_Free_Memory(mesh->normals.indices);
      mesh->normals.indices = nullptr;
      mesh->normals.shared = 1;
    }
    return 0;
  }
  if (r.normals) {
    if (r.normal_count > mesh->normals.count) {
      // The mesh takes over the enlarged array here; on the other paths it is freed. Merging then
      // collapses the equal copies made corner by corner.
      LX_IP_Replace_Values(&mesh->normals, r.normals, r.normal_count);
      LX_IndexedPolygons_Struct* m = mesh;
      LX_IndexedPolygons_Combine_Coordinates(Lt_NORMAL, &m, &mesh->normals, 1e-5f);
    } else {
      Lx_Free_Memory(r.normals);
    }
  }
  update_indexedpolygon_poly_flags(mesh);
  return r.reversed;
}
