// Smoothing-group masks from a mesh's shared normals: polygons joined
// through corners that share a normal index form a region, and each region
// gets one bit that no polygon within two rings of its first polygon uses
// yet. Polygons that share no normal keep mask 0 (flat).
//
// The masks around each vertex are kept up to date as bits are given (per
// vertex, per polygon, and over the polygons at each vertex), so the
// two-ring test costs the polygon's own corners; corners at a vertex are
// grouped by normal index, so a region visits each group once. Meshes whose
// corners at each vertex share one normal take a shortcut (mesh_smoothing.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "toolkit/geometry/mesh_adjacency.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_smoothing.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"

namespace {

const char* const kCaller = "LX_ComputeSmoothingGroups()";

struct Smoothing {
  LX_IndexedPolygons_Struct* mesh = nullptr;
  const std::int32_t* normal_index = nullptr;  // effective normal indices
  std::vector<std::int64_t> starts;
  LX_IP_Corner_Lists corners;
  std::vector<std::int32_t> node_of_entry;  // node in `order` of each entry, -1 none
  std::vector<std::int32_t> order;          // nodes of each vertex sorted by normal index
  std::vector<std::int32_t> group_begin;    // per position in `order`: its group's first position
  std::vector<std::int32_t> group_end;      // and the position after its last
  std::vector<unsigned char> group_done;    // per group start position
  std::uint32_t* masks = nullptr;
  std::vector<std::uint32_t> vertex_or, polygon_or, ring_or;
  std::vector<unsigned char> done, queued;
  std::vector<std::int32_t> queue;

  bool valid_vertex(std::int32_t v) const { return v >= 1 && v <= mesh->vertices.count; }

  void build() {
    starts = LX_IP_Polygon_Starts(mesh);
    corners.build(mesh);
    const auto nodes = corners.polygon.size();
    order.resize(nodes);
    for (std::size_t i = 0; i < nodes; ++i) order[i] = static_cast<std::int32_t>(i);
    for (std::int32_t v = 0; v < mesh->vertices.count; ++v) {
      auto b = order.begin() + corners.begin(v), e = order.begin() + corners.end(v);
      std::stable_sort(b, e, [&](std::int32_t x, std::int32_t y) {
        return normal_index[corners.entry[x]] < normal_index[corners.entry[y]];
      });
    }
    node_of_entry.assign(static_cast<std::size_t>(mesh->indices), -1);
    group_begin.resize(nodes);
    group_end.resize(nodes);
    for (std::int32_t v = 0; v < mesh->vertices.count; ++v) {
      const std::int32_t b = corners.begin(v), e = corners.end(v);
      for (std::int32_t i = b; i < e;) {
        std::int32_t j = i;
        const std::int32_t k = normal_index[corners.entry[order[i]]];
        while (j < e && normal_index[corners.entry[order[j]]] == k) ++j;
        for (std::int32_t x = i; x < j; ++x) {
          group_begin[x] = i;
          group_end[x] = j;
          node_of_entry[corners.entry[order[x]]] = x;
        }
        i = j;
      }
    }
    group_done.assign(nodes, 0);
    vertex_or.assign(static_cast<std::size_t>(mesh->vertices.count), 0);
    polygon_or.assign(static_cast<std::size_t>(mesh->polygons), 0);
    ring_or.assign(static_cast<std::size_t>(mesh->vertices.count), 0);
    done.assign(static_cast<std::size_t>(mesh->polygons), 0);
    queued.assign(static_cast<std::size_t>(mesh->polygons), 0);
    queue.reserve(static_cast<std::size_t>(mesh->polygons));
  }

  template <class Fn>
  void for_each_vertex(std::int32_t p, Fn fn) const {
    const std::int32_t* e = mesh->vertices.indices;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (e[i] != LX_IP_HOLE && valid_vertex(e[i])) fn(e[i] - 1, i);
  }

  void give(std::int32_t x, std::uint32_t bit) {
    const std::uint32_t added = bit & ~masks[x];
    if (!added) return;
    masks[x] |= added;
    for_each_vertex(x, [&](std::int32_t w, std::int64_t) {
      const std::uint32_t at_w = added & ~vertex_or[w];
      if (!at_w) return;
      vertex_or[w] |= at_w;
      for (std::int32_t n = corners.begin(w); n < corners.end(w); ++n) {
        const std::int32_t q = corners.polygon[n];
        const std::uint32_t at_q = at_w & ~polygon_or[q];
        if (!at_q) continue;
        polygon_or[q] |= at_q;
        for_each_vertex(q, [&](std::int32_t u, std::int64_t) { ring_or[u] |= at_q; });
      }
    });
  }

  std::uint32_t two_rings(std::int32_t p) const {
    std::uint32_t m = 0;
    for_each_vertex(p, [&](std::int32_t v, std::int64_t) { m |= ring_or[v]; });
    return m;
  }

  void enqueue(std::int32_t q) {
    queued[q] = 1;
    queue.push_back(q);
  }

  // The seed: queue untouched neighbours that share a normal with it.
  bool seed(std::int32_t p) {
    bool any = false;
    for_each_vertex(p, [&](std::int32_t, std::int64_t i) {
      if (normal_index[i] < 1) return;
      const std::int32_t x = node_of_entry[i];
      if (x < 0) return;
      for (std::int32_t g = group_begin[x], e = group_end[x]; g < e; ++g) {
        const std::int32_t q = corners.polygon[order[g]];
        if (q == p || queued[q] || done[q] || masks[q]) continue;
        enqueue(q);
        any = true;
      }
    });
    return any;
  }

  // A queued polygon: its groups get the bit and their polygons join the queue.
  void grow(std::int32_t r, std::uint32_t bit) {
    bool matched = false;
    for_each_vertex(r, [&](std::int32_t, std::int64_t i) {
      if (normal_index[i] < 1) return;
      matched = true;
      const std::int32_t x = node_of_entry[i];
      if (x < 0) return;
      const std::int32_t s = group_begin[x];
      if (group_done[s]) return;
      group_done[s] = 1;
      for (std::int32_t g = s, e = group_end[x]; g < e; ++g) {
        const std::int32_t q = corners.polygon[order[g]];
        give(q, bit);
        if (!done[q] && !queued[q]) enqueue(q);
      }
    });
    if (matched) give(r, bit);
    done[r] = 1;
  }
};

int compute(LX_IndexedPolygons_Struct* mesh, std::int32_t** result, bool walk_only) {
  if (result) *result = nullptr;
  if (!mesh || !result || mesh->normals.count <= 0 || mesh->polygons <= 0) return 0;
  const std::int32_t polygons = mesh->polygons;
  const bool report = LX_IP_Progress_Allowed(true);
  for (std::int32_t p = 0; p < polygons; p += 2000) {
    if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP1", kCaller, p, polygons);
    if (p >= 2000 && polygons > 100 && LX_Check_For_User_Interrupt_With_Stats(p, polygons)) return -2;
  }
  Smoothing s;
  s.mesh = mesh;
  s.normal_index = LX_IP_Effective_Indices(mesh, LX_IP_NORMALS);
  LX_IP_Vertex_Smoothing by_vertex;
  bool shortcut = false;
  {
    shortcut = !walk_only && by_vertex.prepare(mesh, s.normal_index);
    if (!shortcut) s.build();
  }
  if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP3", kCaller);
  // Freed however this ends but by handing the masks over, a shortage that
  // unwinds from the walk included.
  std::unique_ptr<std::uint32_t[], void (*)(void*)> masks(
      static_cast<std::uint32_t*>(Lx_Alloc_Memory(0, 1, static_cast<std::int64_t>(polygons) * 4)), Lx_Free_Memory);
  s.masks = masks.get();
  if (!s.masks) return 0;
  if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP2", kCaller, 0, polygons);

  for (std::int32_t p = 0; p < polygons; ++p) {
    if (p >= 250 && p % 250 == 0 && polygons > 100) {
      if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP2", kCaller, p, polygons);
      if (LX_Check_For_User_Interrupt_With_Stats(p, polygons)) return -2;
    }
    if (shortcut) {
      s.masks[p] = by_vertex.next_mask(p);
      continue;
    }
    if (mesh->vertices_per_polygon[p] < 3 || s.done[p]) continue;
    const std::uint32_t around = s.two_rings(p);
    std::uint32_t bit = 1;
    if (around == 0xffffffffu) bit = 1;
    else bit = ~around & (around + 1);
    if (s.seed(p)) s.give(p, bit);
    s.done[p] = 1;
    for (std::size_t h = 0; h < s.queue.size(); ++h) {
      const std::int32_t r = s.queue[h];
      if (s.done[r] || mesh->vertices_per_polygon[r] < 3) continue;
      s.grow(r, bit);
    }
    for (std::int32_t q : s.queue) s.queued[q] = 0;
    s.queue.clear();
  }
  if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP4", kCaller);
  bool any = false;
  for (std::int32_t p = 0; p < polygons && !any; ++p) any = s.masks[p] != 0;
  if (report) Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SMTHGRP5", kCaller);
  if (any) *result = reinterpret_cast<std::int32_t*>(masks.release());
  return 0;
}

}  // namespace

int LX_ComputeSmoothingGroups(LX_IndexedPolygons_Struct* mesh, std::int32_t** result, LX_Prim_Node* /*prim*/) {
  return compute(mesh, result, false);
}

int LX_ComputeSmoothingGroups_Walk(LX_IndexedPolygons_Struct* mesh, std::int32_t** result) {
  return compute(mesh, result, true);
}

int Lx_Compute_Smoothing_Groups(const char* object, LdInt primitive, LdInt** masks) {
  static const char* const caller = "Lx_Compute_Smoothing_Groups()";
  LX_Init_Lx_Function(caller);
  if (masks) *masks = nullptr;
  if (!masks || !LX_Check_Name(caller, object, 0)) return 0;
  Comm_Type* node = find_object(object);
  if (!node) return 0;
  const int number = static_cast<std::uint16_t>(primitive);
  LX_Prim_Node* prim = LX_Object_Of(node)->primitives;
  for (int i = 0; prim && i < number; ++i) prim = prim->next;
  if (!prim || prim->kind != LX_PRIM_INDEXEDPOLYGONS || !prim->data) return 0;
  return LX_ComputeSmoothingGroups(static_cast<LX_IndexedPolygons_Struct*>(prim->data), masks, prim);
}
