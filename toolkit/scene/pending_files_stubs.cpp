// Stand-ins for the binary scene file's name translation until the files
// library has it. The translation works: copies of whole sub-trees rely on
// it.
#include "toolkit/scene/stand_in.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "toolkit/scene/files_services.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// The table is built on the first call and lives until the program ends. The kind code is part of
// the key, so an object and a light of the same name keep separate translations.
std::map<std::pair<int, std::string>, std::string>& translations() {
  static std::map<std::pair<int, std::string>, std::string> table;
  return table;
}

// Looks only at the current scene's lists; a code other than these four is never taken, so its
// first candidate wins.
bool taken(std::int16_t code, const std::string& name) {
  switch (code) {
    case LX_CODE_OBJECT: return lookup_name(&curr_scene->objects, name.c_str()) != nullptr;
    case LX_CODE_INSTANCE: return lookup_name(&curr_scene->instances, name.c_str()) != nullptr;
    case LX_CODE_LIGHT: return lookup_name(&curr_scene->lights, name.c_str()) != nullptr;
    case LX_CODE_CAMERA: return lookup_name(&curr_scene->cameras, name.c_str()) != nullptr;
    default: return false;
  }
}

}  // namespace

LX_STAND_IN void LX_BDF_TranslateNameInit() { translations().clear(); }
LX_STAND_IN void LX_BDF_MakeNameUniqueInit() {}
LX_STAND_IN void LX_BDF_MakeNameUniqueFree() {}

LX_STAND_IN void LX_BDF_MakeNameUnique(const char*, std::int16_t code, const char* name, char* out, const char*) {
  std::string base = name;
  // Dropping the last # and what follows keeps suffixes from piling up: with wheel#1 to wheel#3 in
  // use, wheel#3 becomes wheel#4, not wheel#3#1.
  if (const auto hash = base.rfind('#'); hash != std::string::npos) base.resize(hash);
  std::string candidate;
  for (long n = 1;; ++n) {
    candidate = base + "#" + std::to_string(n);
    if (!taken(code, candidate)) break;
  }
  translations()[{code, name}] = candidate;
  // The caller's buffer must hold 256 bytes, terminator included.
  std::snprintf(out, 256, "%s", candidate.c_str());
}

// An unknown name comes back as the caller's own pointer; a translated one points into the table
// and dies when LX_BDF_TranslateNameInit() clears it.
LX_STAND_IN const char* LX_BDF_TranslateName(std::int16_t code, const char* name) {
  auto it = translations().find({code, name});
  return it == translations().end() ? name : it->second.c_str();
}

LX_STAND_IN void LX_BDF_TranslateNameAlloc(const char*, std::int16_t code, const char* old_name, const char* new_name, int) {
  translations()[{code, old_name}] = new_name;
}
