// The AutoCAD colour index of DXF entities and layers: its RGB colours,
// computed by rule (ten fixed colours, an HSV wheel of 24 hues in five
// values and two saturations, six greys), its names, and the per-colour
// records the scene output fills when it makes a surface or an object per
// colour number.
#include <cassert>
#include <cstdio>

#include "translator/importers/dxf/dxf_import.h"

namespace {

ColorMap autoCADMap;
bool autoCADMap_initialized = false;
ColorMap* current_map = nullptr;
bool current_map_set = false;

constexpr float kFirstTen[10][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0.143f, 0.217f, 0.4f}, {0.861f, 0.888f, 0.944f},
};
constexpr float kValues[5] = {0.9f, 0.7f, 0.5f, 0.3f, 0.1f};
constexpr float kGreys[6] = {0.15f, 0.30f, 0.45f, 0.60f, 0.75f, 0.90f};
constexpr const char* kNames[10] = {"black", "red",     "yellow", "green",     "cyan",
                                    "blue",  "magenta", "white",  "dark blue", "back"};

}  // namespace

int cmapInit(ColorMap* map, int n) {
  assert(map != nullptr && "map != NIL(ColorMap)");
  if (n < 0) return 0;
  map->entries.clear();
  map->entries.resize(static_cast<std::size_t>(n));
  map->flags = 0;
  map->count = n;
  return 1;
}

int cmapInitAutoCAD(ColorMap* map) {
  if (!cmapInit(map, 256)) return 0;
  map->flags |= 0x01;
  return 1;
}

void cmapDestroy(ColorMap* map) {
  assert(map != nullptr && "map != NIL(ColorMap)");
  // The surface names belong to the Import I/O layer's saved names.
  map->entries.clear();
  map->entries.shrink_to_fit();
  map->count = 0;
}

int cmapComputeAutoCADColor(int index, Color* out) {
  assert(out != nullptr && "col != NIL(Color)");
  if (index < 0 || index > 255) return 0;
  if (index < 10) {
    *out = {kFirstTen[index][0], kFirstTen[index][1], kFirstTen[index][2]};
    return 1;
  }
  if (index >= 250) {
    const float g = kGreys[index - 250];
    *out = {g, g, g};
    return 1;
  }
  const int hue = ((index - 10) / 10) % 24;
  const float f = static_cast<float>(static_cast<double>(hue) / 4.0);
  const int sector = static_cast<int>(f);
  const float u = f - static_cast<float>(sector);
  const float v = kValues[(index % 10) / 2];
  const float a = (index % 2) ? 0.95f : 1.0f;
  const float p = (1.0f - a) * v;
  const float q = (1.0f - a * u) * v;
  const float t = (1.0f - (1.0f - u) * a) * v;
  switch (sector) {
    case 0: *out = {v, t, p}; break;
    case 1: *out = {q, v, p}; break;
    case 2: *out = {p, v, t}; break;
    case 3: *out = {p, q, v}; break;
    case 4: *out = {t, p, v}; break;
    default: *out = {v, p, q}; break;
  }
  return 1;
}

int cmapGetColor(int index, const ColorMap* map, Color* out) {
  assert(out != nullptr && "col != NIL(Color)");
  if (!map || index < 0 || index >= map->count) {
    *out = {0, 0, 0};
    return 0;
  }
  return cmapComputeAutoCADColor(index, out);
}

std::string cmapGetAutoCADColorName(int index) {
  if (index >= 0 && index < 10) return kNames[index];
  if (index >= 250) return "gray " + std::to_string(index - 249);
  return std::to_string(index);
}

ColorMap* dxfGetAutoCADMap() {
  if (!autoCADMap_initialized) {
    if (!cmapInitAutoCAD(&autoCADMap)) {
      DXF_Report(LX_WARNING, "dxfGetAutoCADMap: Unable to initialized AutoCAD color map.");
      return nullptr;
    }
    autoCADMap_initialized = true;
  }
  return &autoCADMap;
}

int dxfSetAutoCADMap() {
  current_map_set = dxfGetAutoCADMap() != nullptr;
  current_map = current_map_set ? &autoCADMap : nullptr;
  return current_map_set ? 1 : 0;
}

void dxfSetColorMap(ColorMap* map) {
  if (map && !map->entries.empty() && map != &autoCADMap) {
    current_map = map;
    current_map_set = true;
    return;
  }
  dxfSetAutoCADMap();
}

ColorMap* dxfGetColorMap() {
  if (current_map_set) return current_map;
  dxfSetAutoCADMap();
  return current_map;
}

void dxfForgetColorMap() {
  current_map = nullptr;
  current_map_set = false;
}

void dxfDestroyAutoCADMap() {
  if (current_map == &autoCADMap) dxfForgetColorMap();
  if (autoCADMap_initialized) {
    cmapDestroy(&autoCADMap);
    autoCADMap_initialized = false;
  }
}
