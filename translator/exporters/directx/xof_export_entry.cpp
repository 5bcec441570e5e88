// The DirectX exporter's entry: options, the output file (text or binary
// form), the file start, the material block, and the walk of the instance
// tree that writes every mesh inside frames nesting as the tree does (or
// the whole scene as one mesh).
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/directx/xof_collect.h"
#include "translator/exporters/directx/xof_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_names.h"

namespace {


void free_lists() {
  xof.texture_conversions.clear();
  xof.texture_references.clear();
  xof.animated_instances.clear();
  xof.material_names.clear();
  xof.material_order.clear();
  xof.open_frames.clear();
  xof.animation_frame_written = false;
  xof.current_instance = nullptr;
}

void write_text_start(Export_IO_File& out) {
  out.Put("xof 0302txt 0064\n");
  Export_IO_OutputFileHeader(out, "//", "DirectX", xof.full_path.c_str());
  if (xof.options.include_templates) LX_XOF_Write_Templates();
  out.Put("Header {\n\t1; // Major version\n\t0; // Minor version\n\t1; // Flags\n}\n");
}

}  // namespace

int LX_Export_DirectX_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);
  free_lists();
  LX_XOF_Read_Options(names, values);
  if (xof.options.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kXofEntry, "", "no file name given");
    return 1;
  }

  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;
  xof.full_path = xof.options.filename;
  Export_IO_File out;
  // Animation keys are counted once written, then filled in.
  if (!out.Open(xof.full_path, kXofEntry, std::string(), xof.options.output_animation_data != 0)) {
    free_lists();
    return 1;
  }
  xof.out = &out;
  xof.walk = walk;
  LX_Export_MakeNameUnique_Shutdown();
  LX_Export_MakeNameUnique_Init();

  if (xof_binary()) {
    LX_XOF_Bin_File_Start();
  } else {
    write_text_start(out);
  }
  if (xof.options.select_flags & XOF_SELECT_MATERIALS) {
    std::int32_t written = 0;
    LX_XOF_Write_All_Materials(&written);
    stats->surfaces += written;
  }

  walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
  walk->hierarchy_callback = LX_XOF_Hierarchy_Callback;
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  if (xof.options.output_single_mesh) LX_XOF_Collect_Begin_Single();
  walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_XOF_Database_Callback);
  bool failed = walk->action == LX_WALK_STOP;
  finish_walk_tree(&walk);
  xof.walk = nullptr;

  if (xof.options.output_single_mesh) {
    if (!failed && LX_XOF_Write_Single_Mesh(stats) != 0) failed = true;
    LX_XOF_Collect_End_Single();
  }
  if (xof.options.output_animation_data) LX_XOF_Write_AnimationSet();

  const bool ok = !failed && !out.Failed();
  const bool written = out.Close(ok);
  xof.out = nullptr;
  LX_Export_MakeNameUnique_Shutdown();
  // An image that fails fails the export, and the file, which names it,
  // is then not put in place either (Lx_Export puts a run's files in place
  // only when the whole export succeeded).
  const bool images = !xof.options.convert_texture_images || LX_XOF_Convert_Texture_Images();
  free_lists();
  return ok && written && images ? 0 : 1;
}
