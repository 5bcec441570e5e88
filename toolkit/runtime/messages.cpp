// Message texts, one .def file per area under messages/, gathered in one table.
#include "toolkit/runtime/messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "toolkit/runtime/message_format.h"

namespace {

constexpr LX_Message kMessages[] = {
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

constexpr std::size_t kCount = sizeof(kMessages) / sizeof(kMessages[0]);

// The table's entries in the order of their keys, sorted while compiling: a
// hash table built at the first report of a run took an allocation per text
// and a dozen page faults, on the ray tracer's main thread before its first
// row.
constexpr auto kByKey = [] {
  std::array<std::pair<std::string_view, std::uint16_t>, kCount> keyed{};
  for (std::size_t i = 0; i < kCount; ++i) keyed[i] = {kMessages[i].key, static_cast<std::uint16_t>(i)};
  // Pairs sort by key first and position second, so the position travels with its key and equal
  // keys end up side by side, which the duplicate check below relies on.
  std::sort(keyed.begin(), keyed.end());
  std::array<std::uint16_t, kCount> order{};
  // Only the positions are kept, two bytes an entry; a search reads the keys through kMessages.
  for (std::size_t i = 0; i < kCount; ++i) order[i] = keyed[i].second;
  return order;
}();
// Positions are stored in 16 bits: in a larger table the cast above would wrap and an entry would
// point at another message.
static_assert(kCount < 65536);

// A key given twice would leave its second text unreachable.
static_assert([] {
  // In sorted order a duplicate can only be a neighbour, so one pass comparing each key with the
  // one before it is enough.
  for (std::size_t i = 1; i < kCount; ++i)
    if (std::string_view(kMessages[kByKey[i - 1]].key) == kMessages[kByKey[i]].key) return false;
  return true;
}());

}  // namespace

const char* LX_Builtin_Message(const char* key) {
  // A string_view must not be built from a null pointer, so this test has to come first.
  if (!key) return nullptr;
  const std::string_view wanted(key);
  // The comparison must order keys as the sort did, by string_view, or the search would miss
  // entries.
  const auto* it = std::lower_bound(kByKey.begin(), kByKey.end(), wanted,
                                    [](std::uint16_t k, std::string_view w) { return kMessages[k].key < w; });
  // The search stops at the first key not less than the wanted one, which may be the end or a
  // different key. Among "A" and "C", a search for "B" stops at "C", and the equality test turns
  // that into null.
  return it != kByKey.end() && kMessages[*it].key == wanted ? kMessages[*it].format : nullptr;
}

std::string LX_Message_File_Listing() {
  std::string text =
      "# The texts of the messages vx reports, one \"KEY text\" line a message.\n"
      "# Made from the texts built into the program when it was built. A text\n"
      "# changed here is used in place of the built-in one when it takes the\n"
      "# same printf conversions (%s, %d, ...) in the same order; otherwise the\n"
      "# built-in one is used, with a notice. In a text, \\n is a line feed,\n"
      "# \\t a tab and \\\\ a backslash. Lines that start with '#' are comments.\n";
  // Escaping each text keeps it on its own line, so a format ending in a line feed shows a
  // backslash and an 'n' there, and the real line feed ends the entry.
  for (const LX_Message& m : kMessages)
    text += std::string(m.key) + " " + LX_Message_File_Text(m.format) + "\n";
  return text;
}

// `count` is written without a test, so it must not be null. The table is static: the pointer
// stays valid for the whole run and is not the caller's to free.
const LX_Message* LX_Message_Table(int* count) {
  *count = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));
  return kMessages;
}
