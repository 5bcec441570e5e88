// Message texts, one .def file per area under messages/, gathered in one table.
#include "toolkit/runtime/messages.h"

#include <string_view>
#include <unordered_map>

namespace {

const LX_Message kMessages[] = {
#define LX_MESSAGE(key, format) {#key, format},
#include "toolkit/runtime/messages/runtime.def"
#include "toolkit/runtime/messages/environment.def"
#include "toolkit/runtime/messages/frontend.def"
#include "toolkit/runtime/messages/math.def"
#include "toolkit/runtime/messages/utilities.def"
#include "toolkit/runtime/messages/lifecycle.def"
#include "toolkit/runtime/messages/scene.def"
#include "toolkit/runtime/messages/objects.def"
#include "toolkit/runtime/messages/lights_cameras.def"
#include "toolkit/runtime/messages/animation.def"
#include "toolkit/runtime/messages/animation_keys.def"
#include "toolkit/runtime/messages/arguments.def"
#include "toolkit/runtime/messages/surfaces.def"
#include "toolkit/runtime/messages/textures.def"
#include "toolkit/runtime/messages/images.def"
#include "toolkit/runtime/messages/geometry.def"
#include "toolkit/runtime/messages/export_io.def"
#include "toolkit/runtime/messages/export.def"
#include "toolkit/runtime/messages/render.def"
#include "toolkit/runtime/messages/tessellation.def"
#include "toolkit/runtime/messages/converters.def"
#include "toolkit/runtime/messages/bdf.def"
#include "toolkit/runtime/messages/lumscript.def"
#include "toolkit/runtime/messages/transforms.def"
#include "toolkit/runtime/messages/automatic_maps.def"
#include "toolkit/runtime/messages/export_3ds.def"
#include "toolkit/runtime/messages/primitives.def"
#include "toolkit/runtime/messages/nurb_patches.def"
#include "toolkit/runtime/messages/export_vrml.def"
#include "toolkit/runtime/messages/export_flt.def"
#include "toolkit/runtime/messages/options.def"
#include "toolkit/runtime/messages/texture_filters.def"
#include "toolkit/runtime/messages/export_lightwave.def"
#include "toolkit/runtime/messages/picking_collision.def"
#include "toolkit/runtime/messages/raytrace.def"
#include "toolkit/runtime/messages/shadow_maps.def"
#undef LX_MESSAGE
};

const std::unordered_map<std::string_view, const char*>& index() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, const char*>();
    for (const auto& msg : kMessages) m->emplace(msg.key, msg.format);
    return m;
  }();
  return *map;
}

}  // namespace

const char* LX_Builtin_Message(const char* key) {
  if (!key) return nullptr;
  auto it = index().find(key);
  return it == index().end() ? nullptr : it->second;
}

const LX_Message* LX_Message_Table(int* count) {
  *count = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));
  return kMessages;
}
