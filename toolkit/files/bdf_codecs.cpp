// The codec table of the binary scene file's top-level blocks, and what the
// scene holds of each kind.
#include "toolkit/files/bdf_codecs.h"

#include <cstring>
#include <iterator>

#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/user_data.h"

namespace {

// Holds the reader and writer of each block kind in a table parallel to kBdfKinds, so one index
// serves both. Registering or looking up a codec first triggers the start-up bindings; asking what
// the scene holds reads only the current scene.
LX_BDF_Codec codecs[std::size(kBdfKinds)] = {};
bool installed = false;

void install_once() {
  if (installed) return;
  // Set before the call, because the installer registers through LX_BDF_Register_Codec, which
  // comes back here and would otherwise recurse without end.
  installed = true;
  LX_BDF_Install_Codecs();
}

// 1022 gives 1, its place in kBdfKinds; its end opcode 1023 gives -1.
int index_of(std::uint16_t opcode) {
  for (std::size_t i = 0; i < std::size(kBdfKinds); ++i)
    if (kBdfKinds[i].opcode == opcode) return static_cast<int>(i);
  return -1;
}

// The world instance, matched by pointer or by name, does not count.
bool holds_instances() {
  for (const Comm_Type* n = curr_scene->instances.head; n; n = n->next)
    if (n != curr_scene->world && std::strcmp(n->name, LX_WORLD_NAME) != 0) return true;
  return false;
}

// Empty slots and records with a zero tag do not count.
bool holds_saved_user_data() {
  for (std::int32_t i = 0; i < curr_scene->user_data_count; ++i)
    if (curr_scene->user_data[i] && curr_scene->user_data[i]->tag) return true;
  return false;
}

}  // namespace

const LX_BDF_Kind* LX_BDF_Find_Kind(std::uint16_t opcode) {
  const int i = index_of(opcode);
  return i < 0 ? nullptr : &kBdfKinds[i];
}

bool LX_BDF_Register_Codec(std::uint16_t opcode, LX_BDF_Block_Reader read, LX_BDF_Block_Writer write) {
  // Start-up bindings go in first, so they cannot overwrite this one later.
  install_once();
  const int i = index_of(opcode);
  if (i < 0) return false;
  codecs[i] = {read, write};
  return true;
}

LX_BDF_Codec LX_BDF_Codec_Of(std::uint16_t opcode) {
  install_once();
  const int i = index_of(opcode);
  return i < 0 ? LX_BDF_Codec{} : codecs[i];
}

bool LX_BDF_Scene_Holds(std::uint16_t opcode) {
  if (!curr_scene) return false;
  switch (opcode) {
    case 1110: return curr_scene->anim_controllers.head != nullptr;
    case 1022: return curr_scene->lights.head != nullptr;
    case 1050: return curr_scene->textures.head != nullptr;
    case 1004: return curr_scene->surfaces != nullptr;
    case 1000: return curr_scene->objects.head != nullptr;
    case 1052: return holds_instances();
    case 1026: return curr_scene->cameras.head != nullptr;
    case 1030: return true;  // every scene has its global options
    case 1084: return holds_saved_user_data();
    default: return false;
  }
}
