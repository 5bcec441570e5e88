// Colours of directory entries as materials (one surface per name, shared
// through a cache for the pass), and the report of a NURBS kit error with
// the IGES entity that caused it.
#include <cstdio>
#include <forward_list>

#include "translator/importers/iges/iges_conversion.h"

namespace {

// Entities hand their colour number to iges_assign_material, which turns it into a name and RGB
// values and links the resulting surface to the instance. Surfaces are created once and found
// again through iges_material_cache, which pairs the name asked for with the unique name actually
// given. The cache must be emptied with iges_free_material_cache before another pass, or stale
// surface names would be handed out. The error functions are separate: they report a kit failure
// and abort the import only when memory ran out.
struct Material_Entry {
  std::string requested;
  std::string surface;
};
std::forward_list<Material_Entry> iges_material_cache;

const char* const color_names[] = {"No color assigned", "Black", "Red",     "Green", "Blue",
                                   "Yellow",            "Magenta", "Cyan", "White"};
// Indexed by the colour number itself, as color_names is; row 0 only keeps the two aligned, since
// colour 0 is turned away before any lookup.
const float standard_colors[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

}  // namespace

// The name alone is the key: on a hit r, g and b are ignored, so the first colour seen under a
// name wins.
std::string iges_get_material(const char* material, float r, float g, float b) {
  for (const Material_Entry& e : iges_material_cache)
    if (e.requested == material) return e.surface;
  const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, material);
  float rgb[3] = {r, g, b};
  Lx_Surface(surface.c_str(), Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND);
  iges_material_cache.push_front({material, surface});
  return surface;
}

void iges_assign_material(const char* instance, std::int32_t color) {
  if (!iges_create_materials || color == 0 || !instance) return;
  std::string name;
  float rgb[3];
  if (color >= 1 && color <= 8) {
    name = std::string("iges - ") + color_names[color];
    for (int i = 0; i < 3; ++i) rgb[i] = standard_colors[color][i];
  } else if (color < 0) {
    // Negated in 64 bits because the lowest 32-bit value has no positive counterpart.
    auto* def = iges_record_at<iges_color_definition>(-static_cast<std::int64_t>(color));
    if (!def) return;
    // Components are percentages: 50 becomes 0.5.
    rgb[0] = static_cast<float>(def->cc1 / 100.0);
    rgb[1] = static_cast<float>(def->cc2 / 100.0);
    rgb[2] = static_cast<float>(def->cc3 / 100.0);
    const std::string* cname = def->cname.get();
    if (cname && !cname->empty() && *cname != "NO NAME" && *cname != "no name") {
      name = *cname;
    } else {
      // Unnamed colours differ by value: each value gets its own surface.
      char text[96];
      // The text serves only as cache key: 50, 25, 0 gives "iges color 0.5 0.25 0", while the
      // surface itself is named from plain "iges color".
      std::snprintf(text, sizeof text, "iges color %g %g %g", static_cast<double>(rgb[0]),
                    static_cast<double>(rgb[1]), static_cast<double>(rgb[2]));
      for (const Material_Entry& e : iges_material_cache)
        if (e.requested == text) {
          Lx_Surfacelink(Lt_SURFACE, e.surface.c_str(), Lt_INSTANCE, instance, Lt_CMDEND);
          return;
        }
      const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, "iges color");
      Lx_Surface(surface.c_str(), Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND);
      iges_material_cache.push_front({text, surface});
      Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, instance, Lt_CMDEND);
      return;
    }
  } else {
    return;
  }
  const std::string surface = iges_get_material(name.c_str(), rgb[0], rgb[1], rgb[2]);
  Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, instance, Lt_CMDEND);
}

void iges_free_material_cache() { iges_material_cache.clear(); }

int IGES_Report_NLib_Error(std::int16_t entity) {
  const char* routine = nullptr;
  int code = 0;
  E_GetNLibError(&routine, &code);
  // The lookup that returns null is used here, because lookup_entity_desc would end the import on
  // an unknown number.
  const char* desc = iges_entity_name_or_null(entity);
  Lx_Report_Error(LX_RECOVERABLE, "ERR_IMPORT_IGES_ERR1", "IGES_Report_NLib_Error()",
                  routine && *routine ? routine : "Unknown error", static_cast<int>(entity),
                  desc ? desc : "Unknown entity");
  return code == NL_ERR_MEMORY ? 1 : 0;
}

void iges_kit_failed(std::int16_t entity) {
  if (IGES_Report_NLib_Error(entity)) Import_IO_Abort_Import("the NURBS kit ran out of memory");
}
