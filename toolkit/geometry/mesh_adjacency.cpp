// Per-vertex corner lists of a mesh (see mesh_adjacency.h): one counting
// sort of the corners by vertex. `first[v]` counts vertex v's corners,
// then (prefix sums) holds the end of its list, then, each corner placed
// in front of those after it, the list's beginning.
#include "toolkit/geometry/mesh_adjacency.h"

#include <algorithm>

#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/work_crew.h"

void LX_IP_Corner_Lists::build(const LX_IndexedPolygons_Struct* mesh, bool with_entries) {
  first.assign(static_cast<std::size_t>(mesh->vertices.count) + 1, 0);
  count(mesh, 0, mesh->polygons, 0);
  place(mesh, with_entries);
}

void LX_IP_Corner_Lists::count(const LX_IndexedPolygons_Struct* mesh, std::int32_t p0, std::int32_t p1,
                               std::int64_t entry) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  const std::int16_t* per_polygon = mesh->vertices_per_polygon;
  for (std::int32_t p = p0; p < p1; ++p) {
    const std::int64_t end = entry + per_polygon[p];
    if (per_polygon[p] >= 3)
      for (std::int64_t i = entry; i < end; ++i)
        if (e[i] >= 1 && e[i] <= vertices) ++first[e[i] - 1];
    entry = end;
  }
}

void LX_IP_Corner_Lists::place(const LX_IndexedPolygons_Struct* mesh, bool with_entries) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  const std::int16_t* per_polygon = mesh->vertices_per_polygon;
  std::int32_t nodes = 0;
  for (std::int32_t v = 0; v < vertices; ++v) first[v] = nodes += first[v];
  first[vertices] = nodes;
  polygon.resize(static_cast<std::size_t>(nodes));
  LX_Advise_Huge_Pages(polygon.data(), polygon.size() * sizeof(std::int32_t));
  entry.resize(with_entries ? static_cast<std::size_t>(nodes) : 0);
  // Forwards, each corner in front of those placed before it: newest
  // polygon first, and within a polygon its later entries first.
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int64_t end = at + per_polygon[p];
    if (per_polygon[p] >= 3)
      for (std::int64_t i = at; i < end; ++i) {
        if (e[i] < 1 || e[i] > vertices) continue;
        const std::int32_t node = --first[e[i] - 1];
        polygon[node] = p;
        if (with_entries) entry[node] = static_cast<std::int32_t>(i);
      }
    at = end;
  }
}

void LX_IP_Corner_Lists::build_in_parts(const LX_IndexedPolygons_Struct* mesh, int parts) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t polygons = mesh->polygons;
  if (parts < 2 || polygons < parts) {
    count(mesh, 0, polygons, 0);
    place(mesh);
    return;
  }
  const auto n = static_cast<std::size_t>(parts);
  // Run t: polygons [p_at[t], p_at[t + 1]), entries from e_at[t].
  std::vector<std::int32_t> p_at(n + 1);
  std::vector<std::int64_t> e_at(n + 1, 0);
  for (std::size_t t = 0; t <= n; ++t) p_at[t] = static_cast<std::int32_t>(static_cast<std::int64_t>(polygons) * t / n);
  std::int64_t at = 0;
  for (std::size_t t = 0; t < n; ++t) {
    e_at[t] = at;
    for (std::int32_t p = p_at[t]; p < p_at[t + 1]; ++p) at += mesh->vertices_per_polygon[p];
  }
  std::vector<std::vector<std::int32_t>> more(n - 1);
  for (auto& c : more) c.assign(static_cast<std::size_t>(vertices) + 1, 0);
  auto counts = [&](std::size_t t) { return t == 0 ? first.data() : more[t - 1].data(); };
  const std::int32_t* e = mesh->vertices.indices;
  const std::int16_t* per_polygon = mesh->vertices_per_polygon;
  auto each_corner = [&](std::size_t t, auto&& take) {
    std::int64_t at = e_at[t];
    for (std::int32_t p = p_at[t]; p < p_at[t + 1]; ++p) {
      const std::int64_t end = at + per_polygon[p];
      if (per_polygon[p] >= 3)
        for (std::int64_t i = at; i < end; ++i)
          if (e[i] >= 1 && e[i] <= vertices) take(p, e[i] - 1);
      at = end;
    }
  };
  const std::size_t window = std::max(n, LX_Work_Window(LX_Work_Crew_Size()));
  auto run = [&](auto&& job) {
    LX_Run_Ordered(
        window, [&](std::uint64_t t, std::size_t) { return t < n; },
        [&](std::uint64_t t, std::size_t) { job(static_cast<std::size_t>(t)); }, [](std::uint64_t, std::size_t) {});
  };
  run([&](std::size_t t) {
    std::int32_t* c = counts(t);
    each_corner(t, [c](std::int32_t, std::int32_t v) { ++c[v]; });
  });
  // Each vertex's list ends where build() ends it; run t places its corners
  // below those of the runs before it, from the end down, as build() does.
  std::int32_t nodes = 0;
  for (std::int32_t v = 0; v < vertices; ++v) {
    std::int32_t top = nodes;
    for (std::size_t t = 0; t < n; ++t) top += counts(t)[v];
    nodes = top;
    for (std::size_t t = 0; t < n; ++t) {
      const std::int32_t mine = counts(t)[v];
      counts(t)[v] = top;
      top -= mine;
    }
  }
  polygon.resize(static_cast<std::size_t>(nodes));
  LX_Advise_Huge_Pages(polygon.data(), polygon.size() * sizeof(std::int32_t));
  entry.clear();
  run([&](std::size_t t) {
    std::int32_t* c = counts(t);
    std::int32_t* q = polygon.data();
    each_corner(t, [c, q](std::int32_t p, std::int32_t v) { q[--c[v]] = p; });
  });
  // The last run's places end at each list's beginning.
  if (n > 1)
    for (std::int32_t v = 0; v < vertices; ++v) first[v] = counts(n - 1)[v];
  first[vertices] = nodes;
}
