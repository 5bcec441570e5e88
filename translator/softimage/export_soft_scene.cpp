// The scene road of the Softimage exporter: the database settings checked,
// the kit's database opened, a scene with the play settings, the camera and
// the lights made before the walk, the walk's models hung in it, and the
// scene saved as a new version of "<base>" into the database.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"
#include "translator/softimage/export_soft.h"

namespace {

DK_Scene* scene = nullptr;
SI_DbInfo* database = nullptr;
bool kit_started = false;

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// A frame of the toolkit's tick time at the rate, kept inside the kit's
// 16-bit frame numbers.
short frame_of(std::int32_t ticks, std::int32_t rate) {
  const float frame = static_cast<float>(ticks) * static_cast<float>(rate) / 4800.0f;
  return static_cast<short>(std::clamp(frame, -32768.0f, 32767.0f));
}

short clamp_short(std::int32_t value) { return static_cast<short>(std::clamp<std::int32_t>(value, -32768, 32767)); }

// The report of a refused setting; the export stops with status 1.
int refuse(const char* key, const char* argument = nullptr, const char* more = nullptr) {
  if (more) {
    Lx_Report_Error(LX_RECOVERABLE, key, kSoftExportEntry, argument, more);
  } else if (argument) {
    Lx_Report_Error(LX_RECOVERABLE, key, kSoftExportEntry, argument);
  } else {
    Lx_Report_Error(LX_RECOVERABLE, key, kSoftExportEntry);
  }
  return 1;
}

// Puts the model in front of the scene's root models.
void add_scene_model(DK_Model* model) {
  model->parent = nullptr;
  model->sibling = nullptr;
  model->nextRoot = scene->models;
  scene->models = model;
}

}  // namespace

void lx_si_write_scene_settings(Export_Stats* stats) {
  const std::int32_t rate = curr_scene->anim_frame_rate > 0 ? curr_scene->anim_frame_rate : 30;
  scene->startFrame = frame_of(curr_scene->anim_start, rate);
  scene->endFrame = frame_of(curr_scene->anim_end, rate);
  scene->currentFrame = frame_of(curr_scene->anim_current, rate);
  scene->frameStep = clamp_short(curr_scene->anim_frame_step);
  scene->pause = clamp_short(curr_scene->anim_frame_pause);
  scene->rate = clamp_short(rate);
  std::int32_t cameras = 0, lights = 0;
  LX_SI_Write_CameraAndLights(&cameras, &lights, scene);
  if (stats) {
    stats->cameras += cameras;
    stats->lights += lights;
  }
}

DK_Scene* lx_si_scene() { return scene; }

int lx_si_scene_road_begin(Export_Stats* stats) {
  const SI_Export_Options& o = si.options;
  // Every refusal comes before the database is touched.
  if (o.si_resource_directory.empty()) return refuse("ERR_EXPORT_SI_NO_RSRC_PATH");
  if (!is_directory(o.si_resource_directory))
    return refuse("ERR_EXPORT_SI_NO_RSRC_DIR", o.si_resource_directory.c_str());
  if (o.database_directory.empty()) return refuse("ERR_EXPORT_SI_NO_DB_PATH");
  if (!is_directory(o.database_directory)) return refuse("ERR_EXPORT_SI_NO_DB_DIR", o.database_directory.c_str());
  kit_started = true;
  // Without the relation resources no description can be written.
  if (DK_dbInit(o.si_resource_directory.c_str(), 0) == 0)
    return refuse("ERR_EXPORT_SI_RSRC_READ", o.si_resource_directory.c_str());
  database = DK_dbOpen(o.database_directory.c_str());
  if (!database) return refuse("ERR_EXPORT_SI_DB_OPEN_ERR", "SoftImage database", o.database_directory.c_str());
  scene = DK_sceneAllocate();
  if (!scene) return refuse("ERR_EXPORT_SI_SCENE_ALLOC");
  // Materials and textures go with the scene.
  DK_dbNoMatTxtFlag(0);
  lx_si_write_scene_settings(stats);
  return 0;
}

void lx_si_hang_models_in_scene() {
  if (!scene) return;
  if (si.root) {
    // The walk gathered parentless models under a null of its own: on the
    // scene they are roots.
    DK_Model* child = si.root->child;
    si.root->child = nullptr;
    while (child) {
      DK_Model* next = child->sibling;
      add_scene_model(child);
      child = next;
    }
    DK_modelDispose(&si.root);
  } else if (si.first) {
    add_scene_model(si.first);
  }
  si.root = si.first = nullptr;
  lx_si_forget_model_worlds();
}

int lx_si_save_scene(const std::string& message_path) {
  if (!scene || !database) return 1;
  DK_dbNoOldVersionsFlag(1);
  char* name = DK_dbSceneGetVersName(si.base_name.c_str(), 1);
  if (!name) return refuse("ERR_EXPORT_SI_SCENE_NAME", si.base_name.c_str());
  std::free(scene->name);
  scene->name = name;
  const int saved = DK_dbSceneSave(scene, database, 0);
  // The kit keeps the scene it saved; this one is freed with the export.
  SIDK_GlbScn = nullptr;
  if (saved == 0)
    return refuse("ERR_EXPORT_SI_SCENE_SAVE", message_path.c_str(), si.options.database_directory.c_str());
  return 0;
}

std::string lx_si_scene_picture_directory() {
  const std::string& base = si.options.database_directory;
  for (const char* sub : {"pictures", "PICTURES"}) {
    std::string path;
    Lx_ConcatenatePathAndFilename(1, base.c_str(), sub, path);
    if (is_directory(path)) return path;
  }
  return base;
}

void lx_si_scene_road_end() {
  DK_sceneDispose(&scene);
  database = nullptr;
  // The kit's dictionaries and database records go with the export.
  if (kit_started) DK_dbShutdown();
  kit_started = false;
}
