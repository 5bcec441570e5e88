// The colour index of DXF entities and layers: its RGB colours (the
// standard 256-entry palette CAD programs show), its names, and the
// per-colour records the scene output fills when it makes a surface or an
// object per colour number.
#include <cassert>
#include <cstdio>

#include "translator/importers/dxf/dxf_aci_palette.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

ColorMap autoCADMap;
bool autoCADMap_initialized = false;
ColorMap* current_map = nullptr;
bool current_map_set = false;

// Names of the first ten indices; the others go by number, the last six
// (the grey ramp) as "gray 1" to "gray 6".
constexpr const char* kNames[10] = {"black", "red",     "yellow", "green", "cyan",
                                    "blue",  "magenta", "white",  "gray",  "light gray"};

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
  const std::uint8_t* rgb = kDxfAciPalette[index];
  *out = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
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
