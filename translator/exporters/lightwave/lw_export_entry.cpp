// The LightWave exporter's entry: its options, the output directory and
// base name, the scene file, the walk of the instance tree that writes one
// object file per mesh (or one for the whole scene) and a null object per
// grouping instance, and the files held back until the export succeeded.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "toolkit/animation/anim_statistics.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/lightwave/lw_export.h"
#include "translator/frontend/export_io.h"

// Reads the option list into lw_out, settles the output paths, opens the scene file and walks the
// instance tree. The walk callback gathers an instance's primitives into the shared collection,
// converts them to one mesh and passes it to LX_LW_Write_Mesh_Data, or writes a null object. In
// single file mode it just gathers, and the entry converts and writes after the walk.
// lw_export_state carries the scene, items, object counter and held batch between these steps. The
// order is reset, options, paths, scene header, walk, trailer, close, publish, images, reset.
LW_Options lw_out;
LW_State lw_export_state;

namespace {

constexpr char kEntryName[] = "LX_Export_Lightwave_File()";
constexpr char kCallbackName[] = "LX_LW_Database_Callback()";

// Flag, Int and Short take the number stored in the pointer word itself, Text keeps the pointer,
// and Number parses the text it points to.
enum class Kind { Flag, Int, Short, Text, Number };
struct Option {
  const char* name;
  Kind kind;
  // Written through a cast picked by kind, so the field must have the matching type: uint8_t,
  // int32_t, int16_t, const char* or float.
  void* global;
};

const Option kOptions[] = {
    {"enable_mesh_data", Kind::Flag, &lw_out.enable_mesh_data},
    {"enable_hierarchy", Kind::Flag, &lw_out.enable_hierarchy},
    {"enable_cameras", Kind::Flag, &lw_out.enable_cameras},
    {"enable_texture_coords", Kind::Flag, &lw_out.enable_texture_coords},
    {"enable_uview_embedded_uv_coords", Kind::Flag, &lw_out.enable_uview_embedded_uv_coords},
    {"enable_uview_external_uv_coords", Kind::Flag, &lw_out.enable_uview_external_uv_coords},
    {"enable_lights", Kind::Flag, &lw_out.enable_lights},
    {"enable_bitmap_references", Kind::Flag, &lw_out.enable_bitmap_references},
    {"enable_polygon_materials", Kind::Flag, &lw_out.enable_polygon_materials},
    {"max_vertices_per_polygon", Kind::Int, &lw_out.max_vertices_per_polygon},
    {"reverse_poly_orientation", Kind::Flag, &lw_out.reverse_poly_orientation},
    {"output_single_object_file", Kind::Flag, &lw_out.output_single_object_file},
    {"create_export_directory", Kind::Flag, &lw_out.create_export_directory},
    {"output_scene_file", Kind::Flag, &lw_out.output_scene_file},
    {"confirm_file_overwrites", Kind::Flag, &lw_out.confirm_file_overwrites},
    {"triangulate_concave_polygons", Kind::Flag, &lw_out.triangulate_concave_polygons},
    {"triangulate_all_polygons", Kind::Flag, &lw_out.triangulate_all_polygons},
    {"use_short_filenames", Kind::Flag, &lw_out.use_short_filenames},
    {"double_sided_surfaces", Kind::Flag, &lw_out.double_sided_surfaces},
    {"use_absolute_file_paths", Kind::Flag, &lw_out.use_absolute_file_paths},
    {"enable_animation", Kind::Flag, &lw_out.enable_animation},
    {"auto_convert_bitmaps", Kind::Flag, &lw_out.auto_convert_bitmaps},
    {"convert_bitmap_file_xtns", Kind::Flag, &lw_out.convert_bitmap_file_xtns},
    {"confirm_bitmap_overwrites", Kind::Flag, &lw_out.confirm_bitmap_overwrites},
    {"convert_file_extension_string", Kind::Text, &lw_out.convert_file_extension_string},
    {"autoconvert_bitmap_format_string", Kind::Text, &lw_out.autoconvert_bitmap_format_string},
    {"texture_bitmap_depth", Kind::Flag, &lw_out.texture_bitmap_depth},
    {"strip_filepaths", Kind::Flag, &lw_out.strip_filepaths},
    {"texture_x_res", Kind::Short, &lw_out.texture_x_res},
    {"texture_y_yres", Kind::Short, &lw_out.texture_y_yres},
    {"convert_to_unix_paths", Kind::Flag, &lw_out.convert_to_unix_paths},
    {"save_to_directory_type", Kind::Flag, &lw_out.save_to_directory_type},
    {"save_to_directory_specific_string", Kind::Text, &lw_out.save_to_directory_specific_string},
    {"prepend_filenames_with_specific_path_string", Kind::Text,
     &lw_out.prepend_filenames_with_specific_path_string},
    {"luminous_override_enable", Kind::Flag, &lw_out.luminous_override_enable},
    {"diffuse_override_enable", Kind::Flag, &lw_out.diffuse_override_enable},
    {"specular_override_enable", Kind::Flag, &lw_out.specular_override_enable},
    {"reflection_override_enable", Kind::Flag, &lw_out.reflection_override_enable},
    {"smoothing_angle", Kind::Number, &lw_out.smoothing_angle},
    {"luminous_coeff_mult", Kind::Number, &lw_out.luminous_coeff_mult},
    {"specular_coeff_mult", Kind::Number, &lw_out.specular_coeff_mult},
    {"diffuse_coeff_mult", Kind::Number, &lw_out.diffuse_coeff_mult},
    {"reflection_coeff_mult", Kind::Number, &lw_out.reflection_coeff_mult},
    {"diffuse_color_mult", Kind::Number, &lw_out.diffuse_color_mult},
    {"glossiness_mult", Kind::Number, &lw_out.glossiness_mult},
    {"luminous_coeff_override_val", Kind::Number, &lw_out.luminous_coeff_override_val},
    {"diffuse_coeff_override_val", Kind::Number, &lw_out.diffuse_coeff_override_val},
    {"specular_coeff_override_val", Kind::Number, &lw_out.specular_coeff_override_val},
    {"reflection_coeff_override_val", Kind::Number, &lw_out.reflection_coeff_override_val},
};

// Steps through two parallel arrays up to the null that ends names, so values needs an entry for
// each name. A name given twice keeps its last value. The result is the caller's own pointer, null
// when no file name was given.
const char* read_options(const char** names, void** values) {
  lw_out = {};
  const char* filename = nullptr;
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    const auto word = reinterpret_cast<std::intptr_t>(value);
    if (std::strcmp(name, "filename") == 0) {
      filename = static_cast<const char*>(value);
      continue;
    }
    if (std::strcmp(name, "line_ending_type") == 0) {
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
      continue;
    }
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (std::strcmp(o.name, name) == 0) option = &o;
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kEntryName, name);
      continue;
    }
    switch (option->kind) {
      case Kind::Flag:
        *static_cast<std::uint8_t*>(option->global) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Int:
        *static_cast<std::int32_t*>(option->global) = static_cast<std::int32_t>(word);
        break;
      case Kind::Short:
        *static_cast<std::int16_t*>(option->global) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      // The pointer is kept, not the text, so the caller's string has to live until the export
      // ends.
      case Kind::Text:
        *static_cast<const char**>(option->global) = static_cast<const char*>(value);
        break;
      case Kind::Number:
        *static_cast<float*>(option->global) = value ? static_cast<float>(std::atof(static_cast<const char*>(value))) : 0.0f;
        break;
    }
  }
  // The negated comparison also catches NaN, which atof can return, along with zero and negative
  // angles. "0" gives 1, and "200" is cut to 179.9 below.
  if (!(lw_out.smoothing_angle >= 1e-5f)) lw_out.smoothing_angle = 1.0f;
  if (lw_out.smoothing_angle > 179.9f) lw_out.smoothing_angle = 179.9f;
  return filename;
}

// The output directory and base name of the file name given.
void place_outputs(const char* filename) {
  std::string directory;
  Lx_ExtractBaseFilePath(filename, directory);
  // One trailing separator goes, since LX_LW_Output_Path puts its own between directory and name.
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  std::string base;
  LastName(filename, base, 1);
  lw_export_state.base_name = LX_LW_File_Component(base);
  lw_export_state.output_directory = directory;
  // With the option on, the export gets a folder named after the base name. If that folder cannot
  // be had, the error is reported and the export goes on in the directory set above.
  if (!lw_out.create_export_directory) return;
  std::string joined;
  Lx_ConcatenatePathAndFilename(1, directory.c_str(), lw_export_state.base_name.c_str(), joined);
  int exists = 0;
  Lx_File_Exists(joined.c_str(), &exists);
  std::error_code ec;
  // A plain file of that name exists too but is no directory, so it ends in the error branch. So
  // does a missing parent directory, because mkdir makes one level.
  if (exists && std::filesystem::is_directory(joined, ec)) {
    lw_export_state.output_directory = joined;
  } else if (!exists && ::mkdir(joined.c_str(), 0777) == 0) {
    lw_export_state.output_directory = joined;
  } else {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_DIR_CREATE", kEntryName, joined.c_str());
  }
  while (lw_export_state.output_directory.size() > 1 && lw_export_state.output_directory.back() == '/') lw_export_state.output_directory.pop_back();
}

// --- the walk -----------------------------------------------------------------------

LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
LdMatrix primitive_matrix;
// Tells the entry, after the walk, that the collection was set up for a single file and still has
// to be converted and cleaned up.
bool single_collecting = false;

// The item made for each level of the walk's current path (null where the
// instance there got none): the walk goes depth first, parents first.
std::vector<LW_Scene_Item*> path_items;

// The item of the instance one level up, when it has one; none directly
// below the world.
LW_Scene_Item* find_parent_item(std::int32_t depth) {
  // The parent sits in slot depth - 1: an instance at depth 3 looks at slot 2.
  if (depth <= 2 || static_cast<std::size_t>(depth - 1) >= path_items.size()) return nullptr;
  return path_items[static_cast<std::size_t>(depth - 1)];
}

// Appends the item and files it under its depth for the children to find. path_items and the
// parent fields of later items point into the container, so its elements must stay where they are
// as it grows. path_items must already reach past depth.
LW_Scene_Item* add_item(Comm_Type** stack, std::int32_t depth, std::int32_t number, LW_Scene_Item* parent,
                        const LdMatrix& world) {
  LW_Scene_Item item;
  item.depth = depth;
  const LX_Instance_Struct* record = LX_Instance_Of(stack[depth]);
  item.attributes = record && record->attributes ? static_cast<std::int16_t>(record->attributes->flags & 3) : 3;
  item.parent = parent;
  item.anchor = LX_LW_Anchor_Below(parent);
  item.number = number;
  item.world = world;
  lw_export_state.items.push_back(std::move(item));
  path_items[static_cast<std::size_t>(depth)] = &lw_export_state.items.back();
  return &lw_export_state.items.back();
}

// The null object's pivot: offset and angles of its axes.
bool null_pivot(Comm_Type* instance, LdVector* offset, LdEulerAngles* angles) {
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  const LdAxes* axes = record ? record->axes : nullptr;
  if (!lw_out.enable_animation || !axes || !(axes->axes_valid || axes->origin_valid)) return false;
  *offset = {axes->axes.m[3][0], axes->axes.m[3][1], -axes->axes.m[3][2]};
  Lx_Matrix2HPB(&axes->axes, angles);
  // Offset and angles that all lie within 1e-4 of zero count as no pivot. An offset of (0, 0,
  // 0.00005) with zero angles gives false, though both outputs are filled.
  const double values[6] = {offset->x, offset->y, offset->z, angles->a1, angles->a2, angles->a3};
  for (double v : values)
    if (std::fabs(v) > 1e-4) return true;
  return false;
}

void write_null(Comm_Type** stack, std::int32_t depth, const LdMatrix& world) {
  Comm_Type* instance = stack[depth];
  LW_Scene_Item* parent = find_parent_item(depth);
  // With no scene or no hierarchy, no number is taken and the path slot stays null, so the
  // children find no parent.
  if (!lw_out.enable_hierarchy || !LX_LW_Scene_Open()) return;
  LdVector offset{0, 0, 0};
  LdEulerAngles angles{};
  const bool pivot = null_pivot(instance, &offset, &angles);
  // A pivot uses up one extra number, and the item takes the second. With the counter at 5, a null
  // with a pivot becomes 6 and the next object 7; without one it becomes 5 and the next 6.
  if (pivot) ++lw_export_state.object_counter;
  const std::int32_t number = lw_export_state.object_counter++;
  LW_Scene_Item* item = add_item(stack, depth, number, parent, world);
  item->carries_motion = true;
  LX_LW_Write_Null_Block(instance, instance->name ? instance->name : "", item, parent, pivot, offset, angles);
}

// Ends the walk as a failure, since the entry reads LX_WALK_STOP that way. The matrix pointer is
// cleared because it may point to a local of the callback.
void stop(LX_Walk_State* state) {
  collection.matrix = nullptr;
  LX_CollectPolygonData_Cleanup();
  state->action = LX_WALK_STOP;
}

void LX_LW_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                             LdMatrix*) {
  Comm_Type* instance = stack[depth];
  if (path_items.size() <= static_cast<std::size_t>(depth)) path_items.resize(static_cast<std::size_t>(depth) + 1);
  // The slot may still hold an earlier sibling's item. After A at depth 2, a skipped C at the same
  // depth must leave null here, or C's children would be parented to A.
  path_items[static_cast<std::size_t>(depth)] = nullptr;
  if (instance->state == -1) return;
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  Comm_Type* master = record ? record->master : nullptr;
  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[1]);
  const bool single = lw_out.output_single_object_file != 0;

  if (!master || state->empty_object || !LX_Object_Of(master)->primitives) {
    if (instance->name && std::strcmp(instance->name, "world") == 0) return;
    // A leaf without geometry gets no null object, while a master without primitives still can.
    if (!master && !state->has_children) return;
    if (!single) write_null(stack, depth, *matrix);
    return;
  }

  // Each object file starts from an empty collection. In single file mode the entry did this once
  // before the walk; repeating it here would lose what earlier instances added.
  if (!single) LX_CollectPolygonData_Init(&collection);
  LdMatrix world = *matrix;
  collection.wanted = static_cast<std::uint16_t>(LX_COLLECT_NORMALS |
                                                 (lw_out.enable_texture_coords ? LX_COLLECT_TEXTURES : 0));
  // Set up afresh for each instance, since the loop below may switch triangulate_all on and that
  // must not reach the next one.
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  vertex_options.triangulate_all = lw_out.triangulate_all_polygons;
  vertex_options.triangulate_concave = lw_out.triangulate_concave_polygons;
  // Points are collected in world coordinates; the object writer places
  // them relative to the item that carries their placement.
  vertex_options.coordinate_space = 1;

  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  bool handed = false;
  bool sent = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      if (!Lv_Render.surface_override) curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      matrix_mult_2(p->matrix, &world, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &world;
    }
    // A limit below 4 allows triangles at most. Once set, the switch stays on for this instance's
    // later primitives.
    if (!single && lw_out.max_vertices_per_polygon < 4 && p->kind != LX_PRIM_INDEXEDPOLYGONS)
      vertex_options.triangulate_all = 1;
    // Direct export bypasses the collector, so it is tried when this mesh is the instance's sole
    // geometry: nothing sent before it and no node after it.
    if (!single && !sent && p->kind == LX_PRIM_INDEXEDPOLYGONS && !p->next && p->data) {
      const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
      // One polygon over the limit, or one with holes, sends the whole mesh through the collector
      // to be triangulated. With a limit of 4, a single pentagon among quads is enough.
      bool too_big = false;
      for (std::int32_t i = 0; i < m->polygons && !too_big; ++i)
        too_big = m->vertices_per_polygon[i] > lw_out.max_vertices_per_polygon ||
                  (m->flags && (m->flags[i] & LX_IP_FLAG_HOLES));
      if (too_big) {
        vertex_options.triangulate_all = 1;
      } else {
        std::int16_t direct = 0;
        if (CheckIPforPossibleDirectExport(p, &mesh, &collection, &vertex_options, instance, 0, 0, 1, 0, 1,
                                           &direct) != 0) {
          stop(state);
          return;
        }
        if (direct) {
          handed = true;
          break;
        }
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kCallbackName, instance->name);
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, instance, 0, 1, 0);
    sent = true;
  }
  // The pointer may still refer to world, which ends with this call.
  collection.matrix = nullptr;
  if (single) return;
  if (!handed && LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 1, 1) != 0) {
    stop(state);
    return;
  }

  LW_Scene_Item* parent = find_parent_item(depth);
  const std::int32_t number = lw_export_state.object_counter++;
  LW_Scene_Item* item = add_item(stack, depth, number, parent, *matrix);
  if (mesh && mesh->polygons > 0) {
    const int failed = LX_LW_Write_Mesh_Data(&mesh, instance, instance->name, instance->name, stats, item, matrix);
    // The writer may have put another mesh in the slot, so the count is read from the slot again.
    if (!failed && stats) stats->polygons += mesh ? mesh->polygons : 0;
    LX_CollectPolygonData_Cleanup();
    if (failed) state->action = LX_WALK_STOP;
    return;
  }
  // No polygons: a null object keeps the number it took, so that the
  // ParentObject lines of later items stay right.
  LX_CollectPolygonData_Cleanup();
  if (LX_LW_Scene_Open() && lw_out.enable_hierarchy) {
    item->carries_motion = true;
    LX_LW_Write_Null_Block(instance, instance->name ? instance->name : "", item, parent, false, LdVector{0, 0, 0},
                           LdEulerAngles{});
  }
}

}  // namespace

// --- held files -------------------------------------------------------------------------

bool LX_LW_Scene_Open() { return lw_export_state.scene != nullptr; }

// Makes a name usable as one path component. Past the line clean-up, a/b:c becomes a_b_c, an empty
// name becomes an underscore, and a leading dot or tilde is replaced, so a name of two dots cannot
// lead to the parent directory.
std::string LX_LW_File_Component(const std::string& name) {
  std::string out = LX_One_Line_Name(name);
  for (char& c : out)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  if (out.empty()) out = "_";
  if (out[0] == '.' || out[0] == '~') out[0] = '_';
  return out;
}

// The extension comes with its dot. With no output directory the path is the bare name, relative
// to the working directory.
std::string LX_LW_Output_Path(const std::string& name, const char* extension) {
  std::string path = lw_export_state.output_directory.empty() ? name + extension : lw_export_state.output_directory + "/" + name + extension;
  Lx_Convert_Pathname(path);
  return path;
}

bool LX_LW_Open_Held(Export_IO_File& file, const std::string& target, const char* caller) {
  if (lw_out.confirm_file_overwrites) {
    int exists = 0;
    Lx_File_Exists(target.c_str(), &exists);
    // A non-zero answer means the old file stays, and the callers then give up the export as they
    // do when an open fails.
    if (exists && LX_Confirm_File_Overwrite(target.c_str(), target.c_str(), "w", nullptr) != 0) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, target.c_str(), "not overwritten");
      return false;
    }
  }
  // The scene names its objects: a failed export leaves no part of itself,
  // and the parts go in place together.
  if (!lw_export_state.held) lw_export_state.held = std::make_unique<LX_Output_Batch>();
  return file.Open(target, caller);
}

bool LX_LW_Close_Held(Export_IO_File& file, const std::string&) { return file.Commit(); }

void LX_LW_Remove_Held() { lw_export_state.held.reset(); }

// An export with no batch counts as placed. The batch is dropped whether or not Publish succeeded,
// so its answer is read first.
bool LX_LW_Publish_Held() {
  const bool placed = !lw_export_state.held || lw_export_state.held->Publish();
  lw_export_state.held.reset();
  return placed;
}

void LX_LW_Reset_State(bool remove_held) {
  if (remove_held) LX_LW_Remove_Held();
  lw_export_state.scene.reset();
  lw_export_state.object_counter = 1;
  lw_export_state.items.clear();
  // Cleared together with items, because it points into them.
  path_items.clear();
  lw_export_state.surfaces.clear();
  LX_LW_Reset_Names();
  lw_export_state.held.reset();
  lw_export_state.failed = false;
  lw_export_state.rate_reported = false;
  lw_export_state.current_file.clear();
  lw_export_state.animation = {};
  LX_LW_Free_Bitmaps();
}

int LX_Export_Lightwave_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  Camera_Type* camera = curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
  if (camera) setup_eye(camera, LX_PLACE_HIERARCHY, 1, 1, 1);
  // Has to come before LX_AnimRetrieveStatistics, whose result it would clear.
  LX_LW_Reset_State(true);
  const char* filename = read_options(names, values);
  if (!filename || !*filename) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kEntryName, "", "no file name given");
    return 1;
  }
  // A single object leaves no instances to parent or move. The next line ties animation to
  // hierarchy, so later code does not meet animation without it.
  if (lw_out.output_single_object_file) lw_out.enable_animation = lw_out.enable_hierarchy = 0;
  if (!lw_out.enable_hierarchy) lw_out.enable_animation = 0;
  if (lw_out.enable_animation) LX_AnimRetrieveStatistics(&lw_export_state.animation);
  place_outputs(filename);

  std::string scene_path;
  if (lw_out.output_scene_file) {
    scene_path = LX_LW_Output_Path(lw_export_state.base_name, ".lws");
    lw_export_state.scene = std::make_unique<Export_IO_File>();
    if (!LX_LW_Open_Held(*lw_export_state.scene, scene_path, kEntryName)) {
      LX_LW_Reset_State(true);
      return 1;
    }
    // The header goes in first because the walk appends object blocks to the scene as it meets the
    // instances.
    LX_LW_Write_Scene_Header();
  }

  LX_BDF_TranslateNameInit();
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) {
    LX_LW_Reset_State(true);
    return 1;
  }
  bool failed = false;
  if (lw_out.enable_mesh_data) {
    walk->client_words[0] = 0;
    walk->client_words[1] = reinterpret_cast<std::intptr_t>(stats);
    curr_scene->curr_surface = LX_Default_Surface();
    num_tesselator_errors = 0;
    if (lw_out.output_single_object_file) LX_CollectPolygonData_Init(&collection);
    // Set just after the collection is initialised, so the block below does not convert one that
    // this run did not set up.
    single_collecting = lw_out.output_single_object_file != 0;
    walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_LW_Database_Callback);
    failed = walk->action == LX_WALK_STOP;
  }
  finish_walk_tree(&walk);

  if (single_collecting) {
    single_collecting = false;
    LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
    LX_IndexedPolygons_Struct*& mesh = owned.mesh;
    // A failed walk skips the conversion, while the cleanup below still runs.
    if (failed || LX_CollectPolygonData_Convert(&collection, &mesh, 0, 0, 1, 1) != 0) {
      failed = true;
    } else if (mesh) {
      if (mesh->polygons > 2000)
        Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kEntryName, "Lightwave object");
      // With no instance, item or matrix, the points stay in world coordinates and no parent line
      // is written.
      if (LX_LW_Write_Mesh_Data(&mesh, nullptr, lw_export_state.base_name.c_str(), lw_export_state.base_name.c_str(), stats, nullptr,
                                nullptr) != 0)
        failed = true;
      else if (mesh)
        stats->polygons += mesh->polygons;
    }
    LX_CollectPolygonData_Cleanup();
  }

  // The trailer has to be written before the scene file is closed, and the file closed before the
  // batch is published.
  if (!failed && LX_LW_Scene_Open()) LX_LW_Write_Scene_Trailer(stats);
  if (!failed && LX_LW_Scene_Open() && !LX_LW_Close_Held(*lw_export_state.scene, scene_path)) failed = true;
  lw_export_state.scene.reset();
  // Publish is the last test, so it is not reached once something has failed, and the held files
  // then stay out of place.
  if (failed || lw_export_state.failed || !LX_LW_Publish_Held()) {
    LX_BDF_TranslateNameInit();
    LX_LW_Reset_State(true);
    return 1;
  }
  // An image that fails fails the export, and the files, which name it,
  // are then not put in place either (Lx_Export puts a run's files in
  // place only when the whole export succeeded).
  const bool images = LX_LW_Bitmap_Count() == 0 || LX_LW_Convert_Bitmaps();
  LX_BDF_TranslateNameInit();
  // This frees the bitmap records, so it has to follow the conversion.
  LX_LW_Reset_State(false);
  return images ? 0 : 1;
}
