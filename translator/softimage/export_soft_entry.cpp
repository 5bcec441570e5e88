// The Softimage exporter's entry: options, the output names, the walk of
// the instance tree into a tree of kit models, and either the binary model
// file (".hrc") written from it or the scene saved into a database.
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/export/output_file.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/animation/anim_statistics.h"
#include "toolkit/geometry/collect_polygons.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_names.h"
#include "translator/softimage/export_soft.h"

float lx_soft_key_time(std::int32_t ticks);

namespace {

void free_state() {
  if (si.first) {
    // Every model hangs below the first one, or is the first one.
    DK_modelDispose(&si.first);
  } else if (si.root) {
    DK_modelDispose(&si.root);
  }
  si.first = si.root = nullptr;
  si.entries.clear();
  si.entry_at_depth.clear();
  si.surface_names.clear();
  si.images.clear();
  si.image_names.clear();
  si.entry_counter = 1;
  si.animation = false;
  si.interrupted = false;
  lx_si_forget_model_worlds();
}

void set_names() {
  Lx_ExtractBaseFilePath(si.options.filename.c_str(), si.export_directory);
  if (!si.export_directory.empty() &&
      (si.export_directory.back() == '/' || si.export_directory.back() == '\\'))
    si.export_directory.pop_back();
  LastName(si.options.filename.c_str(), si.base_name, 1);
}

// The model file of the model road.
std::string model_file_path() {
  std::string path = si.export_directory.empty() ? si.base_name + ".hrc"
                                                 : si.export_directory + "/" + si.base_name + ".hrc";
  Lx_Convert_Pathname(path);
  return path;
}

// The directory named after the base name, made once (an existing one is
// used as it is).
void make_export_directory() {
  std::string directory = si.export_directory.empty() ? si.base_name : si.export_directory + "/" + si.base_name;
  Lx_Convert_Pathname(directory);
  ::mkdir(directory.c_str(), 0755);
  si.export_directory = directory;
}

// The scene's overwrite confirmation, which image writers ask, follows
// confirm_bitmap_overwrites for the length of one export.
class Overwrite_Confirmation {
 public:
  explicit Overwrite_Confirmation(std::int16_t during) : saved_(curr_scene->confirm_overwrites) {
    curr_scene->confirm_overwrites = during;
  }
  ~Overwrite_Confirmation() { curr_scene->confirm_overwrites = saved_; }
  Overwrite_Confirmation(const Overwrite_Confirmation&) = delete;
  Overwrite_Confirmation& operator=(const Overwrite_Confirmation&) = delete;

 private:
  std::int16_t saved_;
};

// The null model the file's top-level models hang under.
DK_Model* world_null_model() {
  DK_Model* root = lx_si_new_model();
  root->type = DK_MODEL_NULL;
  root->name = dk_strdup("world null");
  return root;
}

bool scene_has_keys() {
  LX_AnimStatistics statistics{};
  LX_AnimRetrieveStatistics(&statistics);
  return statistics.total > 0;
}

}  // namespace

bool lx_si_interrupted(int done, int total) {
  if (LX_Check_For_User_Interrupt_With_Stats(done, total) != 0) si.interrupted = true;
  return si.interrupted;
}

int LX_Export_SoftImage_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);
  free_state();
  lx_si_read_options(si.options, names, values);
  const SI_Export_Options& o = si.options;
  const bool scene_road = o.output_scene_file != 0;
  const Overwrite_Confirmation confirmation(o.confirm_bitmap_overwrites);
  if (o.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kSoftExportEntry, "", "no file name given");
    return 1;
  }
  si.animation = o.output_animation_data && scene_has_keys();
  DK_settingsReset();
  DK_NORMAL = 1;
  DK_WRITE_ANIMATION = 1;
  DK_VERSION = lx_si_version_index(o.file_format_version);
  set_names();
  if (o.create_export_directory && !scene_road) make_export_directory();
  // The model file replaces its target whole: an input there would be lost.
  if (!scene_road && LX_Refuse_Run_Input_As_Output(model_file_path(), kSoftExportEntry)) return 1;
  LX_Export_MakeNameUnique_Shutdown();
  LX_Export_MakeNameUnique_Init();
  // The scene takes the lights' names before the walk names the models.
  if (scene_road && lx_si_scene_road_begin(stats) != 0) {
    lx_si_scene_road_end();
    free_state();
    LX_Export_MakeNameUnique_Shutdown();
    return 1;
  }

  const bool single = o.output_single_object_file != 0;
  if (!scene_road && !single &&
      (!o.enable_hierarchy || (curr_scene->world && curr_scene->world->child_count >= 2))) {
    si.root = world_null_model();
    si.first = si.root;
  }

  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) {
    if (scene_road) lx_si_scene_road_end();
    free_state();
    LX_Export_MakeNameUnique_Shutdown();
    return 1;
  }
  bool failed = false;
  if (o.enable_mesh_data) {
    walk->client_words[0] = 0;
    walk->client_words[1] = reinterpret_cast<std::intptr_t>(stats);
    curr_scene->curr_surface = LX_Default_Surface();
    num_tesselator_errors = 0;
    if (single) lx_si_collect_begin_single();
    walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_SI_Database_Callback);
    failed = walk->action == LX_WALK_STOP;
  }
  finish_walk_tree(&walk);
  if (single && o.enable_mesh_data) {
    if (!failed && lx_si_write_single_object(stats) != 0) failed = true;
    lx_si_collect_end_single();
  }

  int result = failed ? 1 : 0;
  if (scene_road) {
    std::string message_path = si.export_directory.empty() ? si.base_name : si.export_directory + "/" + si.base_name;
    Lx_Convert_Pathname(message_path);
    // A failed or interrupted walk saves no scene: a partial one would
    // pass for the whole. Interrupts inside the toolkit leave no mark
    // here, so every stopped walk says so.
    if (failed) Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_SI_SCENE_STOPPED", kSoftExportEntry, message_path.c_str());
    if (!failed) {
      lx_si_hang_models_in_scene();
      if (lx_si_save_scene(message_path) != 0) result = 1;
    }
    // Pictures go into the database only beside a saved scene; one that
    // cannot be written fails the export.
    if (result == 0 && o.convert_texture_images && !lx_si_convert_texture_images()) result = 1;
    lx_si_scene_road_end();
    free_state();
    LX_Export_MakeNameUnique_Shutdown();
    return result;
  }
  const std::string path = model_file_path();
  // A failed or interrupted walk writes no file: a partial tree would pass
  // for the scene.
  if (failed && si.interrupted) Lx_Report_Error(LX_WARNING, "OUTERR_FILE_INTERRUPTED", kSoftExportEntry, path.c_str());
  // A scene that made no model still gives a file: its root alone.
  if (!failed && !si.first) si.first = si.root = world_null_model();
  if (!failed) {
    // Written as every output is: a temporary file put in place whole.
    LX_Output_File out;
    if (!out.Open(DK_modelFilePath(path.c_str()), kSoftExportEntry, path)) {
      result = 1;
    } else {
      DK_streamClearSaveError();
      const LX_Shortage_Watch shortages;
      const int written = DK_modelWriteOpenFile(out.Stream(), si.first, 1);
      // A tree that memory could not hold was not a file that failed.
      if (written == 0 && shortages.Ran_Short()) {
        out.Discard();
        throw std::bad_alloc();
      }
      if (written == 0) {
        const int cause = DK_streamSaveError();
        Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kSoftExportEntry, path.c_str(),
                        cause ? std::strerror(cause) : "the model file could not be written");
        out.Discard();
        result = 1;
      } else if (!out.Commit()) {
        result = 1;
      }
    }
  }
  // A picture that cannot be written fails the export: the model file is
  // then not put in place either (Lx_Export puts a run's files in place
  // only when the whole export succeeded).
  if (!failed && o.convert_texture_images && !lx_si_convert_texture_images()) result = 1;
  free_state();
  LX_Export_MakeNameUnique_Shutdown();
  return result;
}
