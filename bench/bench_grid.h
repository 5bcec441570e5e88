// A grid scene shared by the export benchmarks: one side x side grid of
// quadrilaterals per size, each in its own object and instance; showing one
// size hides the others, so an export walks only it.
#pragma once
#include <cmath>
#include <map>
#include <string>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace bench_grid {

inline void quiet(LdErrorReport*) {}

inline void show(int side) {
  // Both statics outlive the call and must agree with the scene: were the scene cleared between
  // calls, made would still name instances that the lookup below expects to find.
  static std::map<int, std::string> made;
  static bool initialised = false;
  if (!initialised) {
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    curr_scene->quiet = 1;
    initialised = true;
  }
  if (!made.count(side)) {
    const int points = (side + 1) * (side + 1);
    const std::string name = "grid" + std::to_string(side);
    curr_scene->curr_object = add_object(name.c_str());
    LX_IndexedPolygons_Struct* mesh =
        alloc_indexedpolygons(side * side, 4 * side * side, points, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    curr_scene->curr_object = nullptr;
    // Points are stored row by row, point (i, j) at j * (side + 1) + i; the quadrilaterals below
    // rely on this order.
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i)
        mesh->vertices.values[j * (side + 1) + i] = {static_cast<float>(i), static_cast<float>(j),
                                                     0.1f * std::sin(0.01f * i) * std::cos(0.01f * j)};
    std::int64_t e = 0;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        // Vertex indices count from 1, hence the + 1. For side = 2 the first quadrilateral is 1,
        // 2, 5, 4 and the last is 5, 6, 9, 8, going round the cell.
        const int a = j * (side + 1) + i + 1;
        mesh->vertices_per_polygon[j * side + i] = 4;
        for (int v : {a, a + 1, a + side + 2, a + side + 1}) mesh->vertices.indices[e++] = v;
      }
    Lx_Add_Instance(Lt_INSTANCE, name.c_str(), Lt_OBJECT, name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    made[side] = name;
  }
  // Visits every size made so far, clearing the hidden bit on the requested one and setting it on
  // the others. The other attribute bits are kept; the cast is needed because the bit operations
  // yield int.
  for (const auto& [size, name] : made) {
    Comm_Type* node = lookup_name(&curr_scene->instances, name.c_str());
    auto& flags = LX_Instance_Of(node)->attributes->flags;
    flags = static_cast<std::int16_t>(size == side ? flags & ~LX_ATTR_HIDDEN : flags | LX_ATTR_HIDDEN);
  }
}

}  // namespace bench_grid
