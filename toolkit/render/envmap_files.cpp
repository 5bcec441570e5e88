// Saving automatic maps: a cubical map as six TIFF images with a ".cub"
// face list beside them, a planar map as one TIFF image, and the API calls
// that make a map when needed and save it. The output drivers' enabled
// states are switched off around the save and given back on every way out.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/staged_file.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"

namespace {

constexpr const char* kSaveDriver = "LUMORA__Image_Save_Driver";

// Every output driver off for the save, back as it was at the end.
class Drivers_Off {
 public:
  Drivers_Off() { LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 1, nullptr); }
  ~Drivers_Off() { LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 0, nullptr); }
  Drivers_Off(const Drivers_Off&) = delete;
  Drivers_Off& operator=(const Drivers_Off&) = delete;
};

// The path split into its directory and its last name without an
// extension of 3 or 4 characters; only the name is folded to lower case.
void split_path(const char* path, std::string& dir, std::string& base) {
  const std::string p = path ? path : "";
  const std::size_t cut = p.find_last_of('/');
  dir = cut == std::string::npos ? "" : p.substr(0, cut + 1);
  base = cut == std::string::npos ? p : p.substr(cut + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (base.size() - dot - 1 == 3 || base.size() - dot - 1 == 4)) base.resize(dot);
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
}

}  // namespace

int save_image_as_tiff(const char* path, LX_Image_Node* node) {
  if (!path || !node || node->top_level < 0 || node->top_level >= LX_MIP_LEVELS) return 0;
  const int top = node->top_level;
  if (!node->level[top][0] || node->channels < 3) return 0;
  if (LX_Find_Output_Driver(kSaveDriver)) {
    // A driver of that name is somebody else's: not replaced or removed.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_OUTPUT_DRIVER", "save_image_as_tiff()", kSaveDriver);
    return 0;
  }
  if (Lx_Output_Driver(kSaveDriver, Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, path, Lt_CMDSEP, Lt_MODE, Lt_RGB,
                       Lt_CMDSEP, Lt_OPTIONSTRING, "compression = lzw", Lt_CMDEND) != 0) {
    LX_Remove_Output_Driver(kSaveDriver);
    return 0;
  }
  const int side = node->side;
  LdImage image{};
  image.width = side;
  image.height = side;
  image.channels = 3;
  image.orientation = 0;
  int status = 0;
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  bool ok = status == 0;
  // The planes run bottom-up; the file takes the top row first.
  for (int y = side - 1; ok && y >= 0; --y) {
    const std::size_t at = static_cast<std::size_t>(y) * side;
    std::copy_n(node->level[top][0] + at, side, image.red);
    std::copy_n(node->level[top][1] + at, side, image.green);
    std::copy_n(node->level[top][2] + at, side, image.blue);
    if (image.alpha) std::fill_n(image.alpha, side, static_cast<unsigned char>(255));
    Lx_Image_Save(&image, &status, Lt_WRITESCANLINE, Lt_CMDEND);
    ok = status == 0;
  }
  int closed = 0;
  if (image.internal) Lx_Image_Save(&image, &closed, Lt_CLOSE, Lt_CMDEND);
  LX_Remove_Output_Driver(kSaveDriver);
  return ok && closed == 0 ? 1 : 0;
}

int write_cub_face_list(const char* path, Comm_Type* instance, LX_AutoCubEnvMap_Attributes* a) {
  const char* caller = "write_cub_face_list()";
  const Drivers_Off drivers;
  std::string dir, base;
  split_path(path, dir, base);
  std::string list;
  LX_Build_File_Path((dir + base + ".cub").c_str(), nullptr, list);
  if (curr_scene->confirm_overwrites && LX_Confirm_File_Overwrite(list.c_str(), list.c_str(), "w", nullptr)) return 0;
  LX_Staged_File out;
  if (!out.open(list, caller)) return 0;
  FILE* f = out.stream();
  bool ok = REMOTE_FPRINTF(f,
                           "#\n# 6-sided cubical environment map images in TIFF format\n# created from instance "
                           "'%s'.\n#\n\n",
                           instance->name) > 0;
  for (int face = 0; face < 6 && ok; ++face) {
    if (a->faces[face].image) {
      ok = REMOTE_FPRINTF(f, "%s%s%s\n", cubical_side_names[face], base.c_str(), cubical_camera_suffixes[face]) > 0 &&
           save_image_as_tiff((dir + base + cubical_camera_suffixes[face]).c_str(), a->faces[face].image);
    } else {
      ok = REMOTE_FPRINTF(f, "%s\n", cubical_side_names[face]) > 0;
    }
  }
  if (!ok) {
    out.discard();
    return 0;
  }
  return out.commit() ? 1 : 0;
}

int save_reflect_map_tiff(const char* path, LX_AutoReflectMap_Attributes* a) {
  const Drivers_Off drivers;
  std::string dir, base;
  split_path(path, dir, base);
  if (!a->image.image) return 1;
  return save_image_as_tiff((dir + base + ".tif").c_str(), a->image.image);
}

namespace {

// The instance of the API call; null after a report.
Comm_Type* map_instance(const char* caller, const char* name, int* saved, int end) {
  LX_Init_Lx_Function(caller);
  if (saved) *saved = 0;
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return nullptr;
  }
  if (!name || !LX_Check_Name(caller, name, 0)) return nullptr;
  Comm_Type* instance = find_instance(name);
  if (!instance) return nullptr;
  const Comm_Type* master = LX_Instance_Of(instance)->master;
  if (!master || !LX_Object_Of(master)->primitives) return nullptr;
  return instance;
}

}  // namespace

int Lx_Make_CubicalEnvMap(const char* instance_name, const char* path, int force, int* saved, int end) {
  static const char* const caller = "Lx_Make_CubicalEnvMap()";
  Comm_Type* instance = map_instance(caller, instance_name, saved, end);
  if (!instance) return 1;
  LX_AutoCubEnvMap_Attributes* a = LX_AutoCubEnvMap_Of(instance);
  if (!a) return 0;
  if ((!a->valid || force) && LX_Create_AutoCubEnvMap(instance, a) != 0) return 1;
  if (!write_cub_face_list(path, instance, a)) return 1;
  if (saved) *saved = 1;
  return 0;
}

int Lx_Make_PlanarReflectMap(const char* instance_name, const char* path, int force, int* saved, int end) {
  static const char* const caller = "Lx_Make_PlanarReflectMap()";
  Comm_Type* instance = map_instance(caller, instance_name, saved, end);
  if (!instance) return 1;
  LX_AutoReflectMap_Attributes* a = LX_AutoReflectMap_Of(instance);
  if (!a) return 0;
  if ((!a->valid || force) && LX_Create_AutoReflectMap(instance, a, 0, nullptr, nullptr) != 0) return 1;
  if (!save_reflect_map_tiff(path, a)) return 1;
  if (saved) *saved = 1;
  return 0;
}
