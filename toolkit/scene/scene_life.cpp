// Scene life: creating a scene with every default, emptying it and
// re-creating its built-in nodes, switching and deleting scenes, the
// once-per-process initialisation and the public Lx_Scene_Maintenance.
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/runtime_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/scene/user_data.h"

// Keeps the scenes in a singly linked list headed by scene_list, with curr_scene naming the one
// the toolkit works on. A new scene gets its record, then its defaults, then a pass through
// clear_data_structures, and is linked into the list last. Clearing a scene empties it and
// rebuilds its built-in nodes; deleting one unlinks it, runs the same emptying and then frees the
// record. Many helpers take no scene argument, so curr_scene must be set to the scene being worked
// on before they run. Lx_Scene_Maintenance drives all this for callers and returns 0 for success,
// whereas LX_Allocate_New_Scene returns 1.
LX_Scene* scene_list = nullptr;
// While a scene is being allocated or deleted this points at a record that is not in scene_list,
// so LX_Scene_Exists(curr_scene) is false during that time.
LX_Scene* curr_scene = nullptr;

namespace {

constexpr LX_RGBA kWhite = {1, 1, 1, 1};

void set_rt_defaults(LX_RT_Params* rt) {
  rt->aa_threshold = 0.2f;
  // The square of aa_threshold, 0.2 * 0.2 = 0.04, held as a constant of its own. Nothing here
  // derives it, so the two must be changed together.
  rt->aa_threshold_squared = 0.04f;
  rt->min_ray_contrib = 0.1f;
  rt->min_ray_int_dist = 1e-5f;
  rt->trace_shadows = 1;
  rt->trace_reflections = 1;
  rt->trace_refraction = 1;
  rt->obj_sub_grids = 1;
  rt->hier_bboxes = 0;
  rt->scan_plus_rt = 0;
  rt->trace_all_shadows = 0;
  rt->display_stats = 0;
  rt->max_obj_sub_grid_depth = 3;
  rt->triangles_per_voxel = 10;
  rt->max_spawned_rays = 8;
  rt->max_aa_recursion = 2;
  rt->rt_private_short = 0;
  rt->rt_private_float = 20.0f;
  rt->rt_private_long = 16;
}

// The option and setting defaults of a new scene; every field not named
// here stays cleared.
void set_field_defaults(LX_Scene* s) {
  s->colour_components = 3;
  s->autoreflect_render_count = 1;
  s->bbox_clipping = 1;
  s->bump_mapping = 1;
  s->close_device = 1;
  s->confirm_overwrites = 1;
  s->output_device = 318;
  s->erase_display = 1;
  s->culling = 271;
  s->field_rendering = 271;
  s->render_level = 413;
  s->save_temp_meshes = 1;
  s->shading = 376;
  s->texturing = 1;
  s->transparency = 1;
  s->resolution_x = -1;
  s->resolution_y = -1;

  s->anim_length = 16160;
  s->anim_end = 16000;
  s->anim_frame_step = 1;
  s->anim_frame_rate = 30;
  for (LdToken& order : s->anim_rotation_order) order = Lt_XYZ;
  s->anim_controller_kind = Lt_KFBEZIER;
  s->anim_extrapolate_before = Lt_CONSTANT;
  s->anim_extrapolate_after = Lt_CONSTANT;
  s->anim_rotation_kind = Lt_QUATROTATE;
  s->anim_in_tangent = Lt_SMOOTH;
  s->anim_out_tangent = Lt_SMOOTH;
  s->anim_instance_key_translation = Lt_XYZ;
  s->anim_camera_key_translation = Lt_XYZ;
  s->anim_light_key_translation = Lt_XYZ;

  s->antialias_x = 1;
  s->antialias_y = 4;
  s->emitter_min_samples_cylinder = s->emitter_min_samples_rectangle = s->emitter_min_samples_sphere =
      s->emitter_min_samples_box = s->emitter_min_samples_disc = 16;
  s->emitter_min_intensity = 0.1f;
  s->background.type = 327;
  s->texture_filter_override = 489;
  // The fog and mist values in this function are written again by set_fog_and_mist_defaults, which
  // runs later in LX_Allocate_New_Scene. A default changed only here would be overwritten, so
  // change both places.
  s->fog_type = 565;
  s->fog_background = 1;
  s->fog_colour = kWhite;
  s->fog_far = 1000.0f;
  s->fog_far_blend = 1.0f;
  s->pipeline_polygon_limit = 10000;
  s->export_resample = 1;
  s->export_channel_mask = 0xffff;
  s->export_resample_mode = Lt_ANIMATION;
  s->export_reduce_keys = 1;
  s->export_reduce_distance = 0.5f;
  s->export_reduce_angle = 5.0f;
  s->mist_up_axis = 292;
  s->mist_background = 1;
  // Both members of the pair can be 1.0 because 1 is its own reciprocal; a thickness of 4 would
  // have to go with 0.25.
  s->mist_thickness = s->mist_thickness_recip = 1.0f;
  s->mist_density_recip = s->mist_density_distance = 1.0f;
  s->mist_colour = kWhite;
  s->radiosity_iterations = 1;
  s->radiosity_global_decay = 1;
  s->radiosity_global_dropoff = 2;
  s->radiosity_min_intensity = 0.001f;
  s->radiosity_min_grey = 0.001f;
  s->radiosity_survival = 0.622960746f;
  s->radiosity_shadow_override = 271;
  s->radiosity_recompute_frames = 1;
  s->shadows = 1;
  s->confirm_shadowmaps = 1;
  s->normals_scale = 1.0f;
  s->normals_colour = kWhite;
  s->tangents_scale = 1.0f;
  s->tangents_colour = kWhite;
  s->solarize = 271;
  s->subdiv_cone = s->subdiv_cylinder = s->subdiv_disc = 6;
  s->subdiv_nurb_u = s->subdiv_nurb_v = 7;
  s->subdiv_patch_u = s->subdiv_patch_v = 6;
  s->subdiv_sphere_u = s->subdiv_sphere_v = 6;
  s->subdiv_sweptcyl = 1;
  s->subdiv_revolve_rotation = 10;
  s->subdiv_revolve_spline = 4;
  s->subdiv_gencyl_path = s->subdiv_gencyl_contour = 2;
  s->subdiv_superq_u = s->subdiv_superq_v = 15;
  s->subdiv_kind = 837;
  s->trim_curves = 1;
  s->surface_deviation = 0.003f;
  s->curve_deviation = 0.001f;
  s->processing_mode = 1;
}

// Also writes the zeros, so the result does not depend on what the record held before.
void set_fog_and_mist_defaults(LX_Scene* s) {
  s->fog = 0;
  s->fog_type = 565;
  s->fog_use_background = 0;
  s->fog_background = 1;
  s->fog_colour = kWhite;
  s->fog_near = 0.0f;
  s->fog_far = 1000.0f;
  s->fog_near_blend = 0.0f;
  s->fog_far_blend = 1.0f;
  s->mist = 0;
  s->mist_up_axis = 292;
  s->mist_use_background = 0;
  s->mist_background = 1;
  s->mist_thickness = s->mist_thickness_recip = 1.0f;
  s->mist_base_altitude = 0.0f;
  s->mist_density_recip = s->mist_density_distance = 1.0f;
  s->mist_colour = kWhite;
}

// Takes the head again on each round instead of stepping along the list, so no pointer to a
// deleted node is followed. The remove function must take the head out of the list, or the loop
// does not end.
template <typename Fn>
void delete_each(LX_Node_List& list, Fn remove) {
  while (list.head) remove(list.head);
}

// Clears the owner's pointer as well, because clear_data_structures goes on to add nodes to the
// same record and must not find a freed table there.
void free_name_table(LX_Name_Table** table) {
  LX_Name_Table_Free(*table);
  *table = nullptr;
}

// The first half of clear_data_structures, also the body of LX_Delete_Scene.
// curr_scene is the scene being emptied.
void empty_scene(LX_Scene* s) {
  // Attachment links point at instance nodes and back at their parents, so they are taken apart
  // while both ends still exist.
  delete_all_children();
  // The background and the scene's solarize setting give their maps back
  // while the maps still exist.
  s->background.colormap = Lv_Scene_Surfaces_Seam.init_colormap("clear_data_structures()", "none", s->background.colormap);
  s->solarize_colormap = Lv_Scene_Surfaces_Seam.init_colormap("clear_data_structures()", "none", s->solarize_colormap);
  delete_each(s->colormaps, [&](Comm_Type* n) {
    std::free(n->payload);  // a colour map and its entries are one block
    LX_Free_String(&n->name);
    // Last in the function, because the payload and the name are reached through the node; it also
    // moves the list head on, which delete_each waits for.
    delete_node(n, &s->colormaps);
  });
  delete_each(s->cameras, delete_camera_node);
  delete_each(s->lights, delete_light);
  // Nothing puts lights in the secondary list yet; free them all the same.
  delete_each(s->secondary_lights, [&](Comm_Type* n) {
    std::free(n->payload);
    std::free(n->matrix);
    LX_Free_String(&n->name);
    delete_node(n, &s->secondary_lights);
  });
  // Holders go before what they point at: group members refer to instances and objects, and an
  // instance refers to its master object.
  delete_each(s->groups, delete_group);
  delete_each(s->instances, delete_instance);
  delete_each(s->objects, delete_object);
  // These four pointed at nodes that have just been deleted. Clearing them keeps the code that
  // rebuilds the scene from following them.
  s->world = nullptr;
  s->curr_object = nullptr;
  s->curr_prim = nullptr;
  s->active_camera = nullptr;
  free_name_table(&s->objects.table);
  free_name_table(&s->instances.table);
  free_name_table(&s->anim_channels.table);
  free_name_table(&s->anim_controllers.table);
  free_name_table(&s->surface_table);
  Lv_Scene_Surfaces_Seam.remove_surfaces();
  LX_Reset_MakeUniqueName_Cache();
  // A scene under construction is still marked fresh and skips this. clear_data_structures drops
  // the mark at its end, so each later clear, and the deletion, does free the textures.
  if (!s->fresh) Lv_Scene_Surfaces_Seam.free_textures();
  // Last, once every owner has let go of its channels.
  Lv_Scene_Animation_Seam.delete_scene_animation();
}

// Expects an emptied scene that is also curr_scene, since the calls that add nodes are not told
// which scene to use.
void create_builtin_nodes(LX_Scene* s) {
  LX_Free_String(&s->background.source_name);
  // The surfaces are gone, and the colour map was given back on the way.
  s->background.surface = nullptr;
  // Set here as well as in set_field_defaults, because clearing an existing scene does not run the
  // field defaults again.
  s->background.type = 327;
  init_kludge_ptrs(s);
  Lv_Scene_Surfaces_Seam.init_texture_code();
  // New and cleared scenes both pass through here, so both start from reset seeds.
  Reset_Random_Seeds(&s->random_seeds);
  Lv_Scene_Raytrace_Seam.reset_picking();
  add_world_instance();
  Lv_Scene_Surfaces_Seam.add_default_surface();
  Lv_Scene_Surfaces_Seam.add_default_texture();
  add_default_camera();
  add_default_ambient_light();
}

}  // namespace

// Compares addresses without reading through the argument, so it can be asked about a pointer that
// no longer leads to a scene. Null gives false.
bool LX_Scene_Exists(const LX_Scene* scene) {
  for (const LX_Scene* s = scene_list; s; s = s->next)
    if (s == scene) return true;
  return false;
}

// Returns 1 with the new scene current and at the head of scene_list, or 0 with the list and
// curr_scene untouched when there is no memory for the record.
int LX_Allocate_New_Scene() {
  void* block = LX_Alloc_Mem("LX_Allocate_New_Scene()", 1, 1, sizeof(LX_Scene));
  if (!block) return 0;
  // Constructed in place in a block from the allocator, so LX_Delete_Scene has to run the
  // destructor by hand and then free the block; a plain delete would not match.
  LX_Scene* s = new (block) LX_Scene();
  // Failure here does not fail the scene: the pointer stays null and the ray tracing defaults are
  // skipped below.
  s->rt_params = static_cast<LX_RT_Params*>(LX_Alloc_Mem("LX_Allocate_New_Scene()", 1, 1, sizeof(LX_RT_Params)));
  // Made current before the set-up calls, some of which are given no scene. It is not put back at
  // the end: Lx_Scene_Maintenance reads the new scene from curr_scene.
  curr_scene = s;
  s->fresh = 1;

  set_field_defaults(s);
  if (s->rt_params) set_rt_defaults(s->rt_params);
  s->outline_colour = kWhite;
  LX_Default_Common_Shadowmap_Params(&s->shadowmap);
  LX_Init_Common_AutoEnvMap_Params(1, &s->auto_cubenvmap);
  LX_Init_Common_AutoEnvMap_Params(0, &s->auto_reflectmap);
  s->autoreflect_render_count = 1;
  s->compute_autoreflect_maps = 1;
  s->confirm_autoreflect_maps = 1;
  LX_Init_MakeUniqueName_Cache();
  Lv_Scene_Files_Seam.script_modules_init(s);
  LX_Init_Background_Variables(s);
  set_fog_and_mist_defaults(s);
  Lv_Scene_Raytrace_Seam.init_picking();

  // Sends the new scene down the same path as a later clear, so the world, the default camera and
  // the ambient light are created in one place. It comes after the defaults, which the rebuilding
  // may read.
  clear_data_structures(s);
  LX_User_Data_Init(s);
  // Linked only when complete, and at the front. After adding A and then B the list reads B, A.
  s->next = scene_list;
  scene_list = s;
  return 1;
}

// Restores the caller's current scene afterwards, so a scene other than the current one can be
// cleared. The settings from set_field_defaults, the ray tracing parameters and the user data are
// not reset here; the background type is.
void clear_data_structures(LX_Scene* scene) {
  LX_Scene* previous = curr_scene;
  curr_scene = scene;
  empty_scene(scene);
  create_builtin_nodes(scene);
  scene->fresh = 0;
  curr_scene = previous;
}

void LX_Delete_Scene(LX_Scene* scene) {
  // Holds the address of the pointer that leads to the scene, so the head needs no special case.
  // With a list B, A and A to be deleted, it stops at B's next field, and storing A's next there
  // makes B the last.
  LX_Scene** link = &scene_list;
  while (*link && *link != scene) link = &(*link)->next;
  // Reached for a null argument too, since the walk then runs to the end of the list. Nothing has
  // been changed at this point.
  if (!*link) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_SCENE_NUM", "LX_Delete_Scene()", static_cast<const void*>(scene));
    return;
  }
  *link = scene->next;
  // The emptying works on curr_scene. The scene is already unlinked, so a search of the list no
  // longer finds it.
  curr_scene = scene;
  empty_scene(scene);
  std::free(scene->rt_params);
  scene->rt_params = nullptr;
  Lv_Scene_Surfaces_Seam.remove_colour_list(scene);
  LX_Delete_All_Odi_Nodes(scene);
  Lv_Scene_Raytrace_Seam.reset_picking();
  Lv_Scene_Files_Seam.script_shutdown(scene);
  // Owned texts and blocks the emptying keeps.
  LX_User_Data_Free(scene);
  LX_Free_String(&scene->window_geometry);
  LX_Free_String(&scene->display_name);
  LX_Free_String(&scene->background.source_name);
  // Pairs with the placement new in LX_Allocate_New_Scene. The texts above are released first
  // because they are reached through the record.
  scene->~LX_Scene();
  std::free(scene);
  // The head of the list becomes current whichever scene was current before. Deleting the last
  // scene leaves this null.
  curr_scene = scene_list;
}

void LX_Global_Init() {
  LX_Make_Rodi("LX_Global_Init()");
  Lv_Machine_EndianMode = LX_Detect_Endian_Mode();
  Lv_Retrieving_Error_Message = 0;
  Lv_Scene_Geometry_Seam.free_patch_subdivisions();
  Lv_Scene_Surfaces_Seam.default_ewa_filter();
  Lv_Scene_Render_Seam.init_zscanline_arrays();
  LX_Init_Env_Vars();
  Lv_Scene_Geometry_Seam.init_superq_pointers();
  LX_Init_Rodi();
  Lv_Scene_Render_Seam.init_cubical_envmap_routines();
}

// The meaning of value depends on the token: for Lt_ADD it is the address that receives the new
// scene and may be null, for Lt_REMOVE and Lt_SELECT it is the scene itself.
int Lx_Scene_Maintenance(LdToken token, void* value) {
  static const char* const caller = "Lx_Scene_Maintenance()";
  LX_Init_Lx_Function(caller);
  LdToken t = LX_Lookup_Token(caller, token);
  if (!t) return 1;
  if (t == Lt_ADD) {
    auto** out = static_cast<LX_Scene**>(value);
    const int made = LX_Allocate_New_Scene();
    // On failure the caller's pointer is set to null, so it does not keep an old value.
    if (out) *out = made ? curr_scene : nullptr;
    return made ? 0 : 1;
  }
  if (t == Lt_REMOVE) {
    auto* scene = static_cast<LX_Scene*>(value);
    // Checked before anything reads through the pointer, as it comes straight from the caller.
    if (!LX_Scene_Exists(scene)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_SCENE_NUM", caller, value);
      return 1;
    }
    LX_Delete_Scene(scene);
    // Callers expect a current scene to work on, so removing the last one brings in a new default
    // scene.
    if (!scene_list) LX_Allocate_New_Scene();
    return 0;
  }
  if (t == Lt_SELECT) {
    auto* scene = static_cast<LX_Scene*>(value);
    if (!LX_Scene_Exists(scene)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_SCENE_NUM", caller, value);
      return 1;
    }
    curr_scene = scene;
    return 0;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, t);
  return 1;
}
