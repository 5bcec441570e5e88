// The scene database's seam into the files library and its defaults until
// that library exists: a scene's script state is only cleared, and the
// binary scene file's name translation works on a table of its own (copies
// of whole sub-trees rely on it).
#include "toolkit/scene/files_services.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

std::map<std::pair<int, std::string>, std::string>& translations() {
  static std::map<std::pair<int, std::string>, std::string> table;
  return table;
}

bool taken(std::int16_t code, const std::string& name) {
  switch (code) {
    case LX_CODE_OBJECT: return lookup_name(&curr_scene->objects, name.c_str()) != nullptr;
    case LX_CODE_INSTANCE: return lookup_name(&curr_scene->instances, name.c_str()) != nullptr;
    case LX_CODE_LIGHT: return lookup_name(&curr_scene->lights, name.c_str()) != nullptr;
    case LX_CODE_CAMERA: return lookup_name(&curr_scene->cameras, name.c_str()) != nullptr;
    default: return false;
  }
}

void script_modules_init(LX_Scene* scene) {
  scene->script_errors = {};
  scene->script_errors.error_limit = 100;
}

void script_shutdown(LX_Scene* scene) {
  scene->script_errors.file_running = 0;
  scene->script_errors.parser_active = 0;
  scene->script_errors.file_name = nullptr;
}

void translate_name_init() { translations().clear(); }
void no_unique_name_state() {}

void make_name_unique(const char*, std::int16_t code, const char* name, char* out, const char*) {
  std::string base = name;
  if (const auto hash = base.rfind('#'); hash != std::string::npos) base.resize(hash);
  std::string candidate;
  for (long n = 1;; ++n) {
    candidate = base + "#" + std::to_string(n);
    if (!taken(code, candidate)) break;
  }
  translations()[{code, name}] = candidate;
  std::snprintf(out, 256, "%s", candidate.c_str());
}

const char* translate_name(std::int16_t code, const char* name) {
  auto it = translations().find({code, name});
  return it == translations().end() ? name : it->second.c_str();
}

void translate_name_alloc(const char*, std::int16_t code, const char* old_name, const char* new_name, int) {
  translations()[{code, old_name}] = new_name;
}

}  // namespace

extern constexpr LX_Scene_Files_Seam Lv_Scene_Files_Seam_Defaults = {
    .script_modules_init = script_modules_init,
    .script_shutdown = script_shutdown,
    .translate_name_init = translate_name_init,
    .make_name_unique_init = no_unique_name_state,
    .make_name_unique_free = no_unique_name_state,
    .make_name_unique = make_name_unique,
    .translate_name = translate_name,
    .translate_name_alloc = translate_name_alloc,
};

LX_Scene_Files_Seam Lv_Scene_Files_Seam = Lv_Scene_Files_Seam_Defaults;
