// Scenes: a ".dsc" description names the elements of a scene kept in a
// Softimage database. The database layer is set up with the relation
// resources of the resource directory, the database the description lives
// in is opened, the scene loaded and walked root by root; the camera,
// lights and frame range follow.
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dbdk/database/si_dbi.h"
#include "dbdk/dk_scene.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/string_utils.h"
#include "translator/softimage/import_animation.h"
#include "translator/softimage/import_dsc.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/soft_import.h"

namespace fs = std::filesystem;

namespace {

// The database layer and the loaded scene live for one read: a fatal
// message leaves through an exception, so the release sits in a destructor.
struct Scene_Owner {
  DK_Scene* scene = nullptr;
  bool database = false;
  ~Scene_Owner() {
    DK_sceneDispose(&scene);
    if (database) DK_dbShutdown();
    soft_free_handle_cache();
  }
};

[[noreturn]] void scene_fatal(const std::string& text) {
  Import_IO_Report_Error(LX_FATAL, text);
  Import_IO_Abort_Import(text.c_str());  // not reached: a fatal report never returns
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool has_dsc_suffix(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  return LX_Lower_Case(name.substr(name.size() - 3)) == "dsc";
}

}  // namespace

bool soft_scene_location(const std::string& path, std::string* database, std::string* scene) {
  const std::string unix_path = LX_Unix_Separators(path);
  std::error_code error;
  const fs::path full = fs::absolute(fs::path(unix_path), error).lexically_normal();
  if (error || !full.has_filename() || !full.has_parent_path()) return false;
  std::string name = full.filename().string();
  if (has_dsc_suffix(name)) name.erase(name.size() - 4);
  if (name.empty()) return false;
  *scene = name;
  *database = full.parent_path().parent_path().string();
  return true;
}

int soft_read_scene_file(const char* path) {
  if (soft_resource_dir_path.empty())
    scene_fatal("Resource directory path has not been defined. Import operation aborted.");
  const std::string& resources = soft_resource_dir_path;
  if (!is_folder(resources))
    scene_fatal(LX_Format("SoftImage resource directory '%s' does not exist. Import operation aborted.",
                    resources.c_str()));
  std::string database, name;
  if (!soft_scene_location(path, &database, &name))
    scene_fatal(LX_Format("Could not open scene '%s'. Import operation aborted.", path));

  Scene_Owner owner;
  owner.database = true;
  if (!DK_dbInit(resources.c_str(), 0))
    scene_fatal(LX_Format("Could not read the SoftImage relation resources of '%s'. Import operation aborted.",
                    resources.c_str()));
  Import_IO_Display_Info_Text("Opening SoftImage Database");
  SI_DbInfo* db = is_folder(database) ? DK_dbOpen(database.c_str()) : nullptr;
  if (!db) scene_fatal(LX_Format("Could not open database located at directory location '%s'.", database.c_str()));
  // The database reads the description by name from its own SCENES
  // folder: a file elsewhere would have another file read in its place.
  const fs::path named = fs::path(database) / "SCENES" / (name + ".dsc");
  if (!LX_Same_File(named.string(), path))
    scene_fatal(LX_Format("Could not open scene '%s' which is assumed to be part of the SoftImage database located at "
                    "directory '%s'.",
                    name.c_str(), database.c_str()));

  Import_IO_Display_Info_Text("Using SoftImage Sub-System to Load in Scene File");
  std::vector<char> scene_name(name.begin(), name.end());
  scene_name.push_back('\0');
  owner.scene = DK_dbSceneLoad(scene_name.data(), db);
  if (!owner.scene)
    scene_fatal(LX_Format("Could not open scene '%s' which is assumed to be part of the SoftImage database located at "
                    "directory '%s'.",
                    name.c_str(), database.c_str()));

  Import_IO_Display_Info_Text("Processing SoftImage Scene File");
  DK_Scene& scene = *owner.scene;
  soft_import_scene_models(scene.models, path);
  if (soft_load_cameras) soft_import_camera(soft_camera_from_dk(scene.camera));
  if (scene.lights && soft_load_lights) soft_import_lights(soft_lights_from_dk(scene.lights));
  if (soft_load_camera_animation || soft_load_object_animation)
    soft_import_animation_range(scene.startFrame, scene.endFrame, scene.rate, scene.frameStep);
  if (soft_print_statistics) soft_print_import_statistics();
  return 0;
}
