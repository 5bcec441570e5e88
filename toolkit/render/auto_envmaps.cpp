// Automatic cubical environment maps: the pass before a frame that makes
// every due map (cubical and planar), one instance's six faces rendered
// from the centre of its box, the capture of rendered rows into the map
// images and the end of a map's creation, which puts the scene back.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/render/auto_map_state.h"
#include "toolkit/render/clipper.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/surface_blocks.h"

// Runs the map passes before a frame and renders cube faces through the normal display path. For
// one map, the scene settings are saved and overridden, a temporary camera becomes active, and the
// rendered rows come back through store_row into the image that lx_auto_map_target picks.
// LX_End_AutoEnvMap_Creation then undoes all of this. Lv_Auto_Map and the two flags here are the
// shared state, so one map is made at a time, and the flags tell other code which kind is under
// way.
std::int16_t Lv_Rendering_Cube_Env_Map = 0;
std::int16_t Lv_Rendering_Reflect_Map = 0;
LX_Auto_Map_Creation Lv_Auto_Map;

const char* const cubical_camera_suffixes[6] = {"_frnt.tif", "_back.tif", "_left.tif",
                                                "_rite.tif", "_top.tif",  "_bot.tif"};
const char* const cubical_side_names[6] = {"front  = ", "back   = ", "left   = ",
                                           "right  = ", "top    = ", "bottom = "};

namespace {

// Extents at plus or minus this value are treated below as no usable box.
constexpr float kLargest = 3.4028235e38f;
// Face order is +z, -z, -x, +x, +y, -y, the same as the suffixes and names above. The distances in
// LX_Create_AutoCubEnvMap must follow it too.
constexpr float kLookAt[6][3] = {{0, 0, 100}, {0, 0, -100}, {-100, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, -100, 0}};
// The top and bottom faces look along y, so their up vector has to lie on z: an up parallel to the
// view gives no orientation.
constexpr float kUp[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};

// Clearing valid along with the images makes the next pass treat the map as due.
void free_cube_faces(LX_AutoCubEnvMap_Attributes* a) {
  for (LdTextureImageInfo& f : a->faces) LX_Free_Map_Image(&f);
  a->valid = 0;
}

void free_reflect_image(LX_AutoReflectMap_Attributes* a) {
  LX_Free_Map_Image(&a->image);
  a->valid = 0;
}

LX_Instance_Attributes* attributes_of(Comm_Type* instance) {
  return instance ? LX_Instance_Of(instance)->attributes : nullptr;
}

// 0 for null or an instance of the scene; 1 after a report.
int check_instance(const char* caller, const char* name, Comm_Type** found) {
  *found = nullptr;
  // No name is not an error: found stays null, which the flush functions take to mean all
  // instances.
  if (!name) return 0;
  if (!LX_Check_Name(caller, name, 0)) return 1;
  *found = lookup_name(&curr_scene->instances, name);
  if (*found) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_INST", caller, name);
  return 1;
}

}  // namespace

int LX_Flush_Instance_CubEnvMaps(const char* name) {
  Comm_Type* one = nullptr;
  if (check_instance("LX_Flush_Instance_CubEnvMaps()", name, &one)) return 1;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    // With a name given, the other instances are passed over; with none, the whole list is
    // flushed.
    if (one && n != one) continue;
    if (LX_Instance_Attributes* a = attributes_of(n); a && a->cubenvmap) free_cube_faces(a->cubenvmap);
  }
  return 0;
}

int LX_Flush_Instance_ReflectMaps(const char* name) {
  Comm_Type* one = nullptr;
  if (check_instance("LX_Flush_Instance_ReflectMaps()", name, &one)) return 1;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    if (one && n != one) continue;
    if (LX_Instance_Attributes* a = attributes_of(n); a && a->reflectmap) free_reflect_image(a->reflectmap);
  }
  return 0;
}

// --- shared pieces of map creation --------------------------------------------------------

LdTextureImageInfo* lx_auto_map_target() {
  // The face index is checked because it selects an array element. Null means there is no image to
  // store into.
  if (Lv_Rendering_Cube_Env_Map && Lv_Auto_Map.cube && Lv_Auto_Map.face >= 0 && Lv_Auto_Map.face < 6)
    return &Lv_Auto_Map.cube->faces[Lv_Auto_Map.face];
  if (Lv_Rendering_Reflect_Map && Lv_Auto_Map.reflect) return &Lv_Auto_Map.reflect->image;
  return nullptr;
}

// Works on Lv_Auto_Map.instance, so that and instance_flags must be set before the first call.
void lx_hide_mapped_instance(bool hide) {
  LX_Instance_Attributes* a = attributes_of(Lv_Auto_Map.instance);
  if (!a) return;
  if (hide) a->flags = static_cast<std::int16_t>(a->flags | LX_ATTR_HIDDEN);
  else a->flags = static_cast<std::int16_t>((a->flags & ~LX_ATTR_HIDDEN) | (Lv_Auto_Map.instance_flags & LX_ATTR_HIDDEN));
}

int lx_instance_world_matrix(Comm_Type* instance, LdMatrix* matrix) {
  LX_Walk_State* state = nullptr;
  const int found = search_tree(&state, instance, matrix, nullptr);
  // The walk state is released whether or not the instance was found. The result is 0 for success,
  // the reverse of search_tree.
  finish_walk_tree(&state);
  return found ? 0 : 1;
}

int lx_scene_box_without(float* box) {
  // The mapped instance is hidden while extents are taken, so the box covers what it could reflect
  // and not the instance itself.
  lx_hide_mapped_instance(true);
  LdVector lo{}, hi{};
  Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND);
  lx_hide_mapped_instance(false);
  if (lo.x == -kLargest && hi.x == kLargest) return 0;
  // Two corners with w = 1, so box must have room for eight floats. Here 1 means success, unlike
  // lx_instance_world_matrix.
  const float b[8] = {lo.x, lo.y, lo.z, 1.0f, hi.x, hi.y, hi.z, 1.0f};
  std::memcpy(box, b, sizeof(b));
  return 1;
}

Camera_Type* lx_make_temp_envmap_camera() {
  if (lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA)) {
    // Somebody else's camera: never replaced or removed.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_AUTO_ENVMAP_CAMERA", "lx_make_temp_envmap_camera()", LX_TEMP_ENVMAP_CAMERA);
    return nullptr;
  }
  // The name is kept instead of the node, and looked up again at the end, so a camera deleted in
  // between is simply not found.
  Lv_Auto_Map.camera = curr_scene->active_camera && curr_scene->active_camera->name
                           ? curr_scene->active_camera->name
                           : "";
  if (Lx_Camera(LX_TEMP_ENVMAP_CAMERA, Lt_CMDEND) != 0) return nullptr;
  Comm_Type* node = lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA);
  if (!node) return nullptr;
  // The temporary camera is active from here until LX_End_AutoEnvMap_Creation puts the former one
  // back.
  curr_scene->active_camera = node;
  return LX_Camera_Of(node);
}

int save_render_settings_for_auto_map(LX_AutoEnvMap_Common_Params* p) {
  LX_Scene* s = curr_scene;
  LX_Saved_Render_Settings& v = Lv_Auto_Map.saved;
  // Must run before the changes below, and once for each restore: a second save in between would
  // record the overridden values as the user's. The values are listed in the member order of
  // LX_Saved_Render_Settings.
  v = {s->render_level,     s->output_device, s->background.enabled, s->field_rendering, s->quiet,
       s->confirm_overwrites, s->shadows,       s->texturing,          s->antialias,       s->antialias_x,
       s->antialias_y,      s->culling,         s->close_device};
  s->render_level = LX_RENDER_ZSCANLINE;
  s->output_device = LX_DEVICE_CUBICALENVMAP;
  s->background.enabled = 0;
  s->field_rendering = 271;
  s->quiet = 1;
  s->confirm_overwrites = 0;
  s->close_device = 1;
  if (p->shadows_override) s->shadows = p->shadows;
  if (p->texture_override) s->texturing = p->texture;
  if (p->antialias_override) {
    s->antialias = p->antialias;
    s->antialias_x = p->oversample_x;
    s->antialias_y = p->oversample_y;
  }
  // 489 means no override, so the scene's culling stays.
  if (p->culling_override != 489) s->culling = p->culling_override;
  int resolution = std::max<int>(p->resolution, 2);
  int exponent = 0;
  // Finds the power of two at or above the resolution, with the exponent held to 12. 300 gives 9,
  // a side of 512. 5000 would need 13, so it is halved to 2500 and gives 12, a side of 4096.
  for (;;) {
    exponent = 0;
    while ((1 << exponent) < resolution) ++exponent;
    if (exponent < 13) break;
    resolution /= 2;
  }
  // The rounded size is written back into the parameters, which may be the scene's shared ones.
  p->resolution = static_cast<std::int16_t>(1 << exponent);
  Lv_Auto_Map.exponent = exponent;
  Lv_Auto_Map.side = 1 << exponent;
  return exponent;
}

namespace {

void restore_render_settings() {
  LX_Scene* s = curr_scene;
  const LX_Saved_Render_Settings& v = Lv_Auto_Map.saved;
  s->render_level = v.render_level;
  s->output_device = v.output_device;
  s->background.enabled = v.background_enabled;
  s->field_rendering = v.field_rendering;
  s->quiet = v.quiet;
  s->confirm_overwrites = v.confirm_overwrites;
  s->shadows = v.shadows;
  s->texturing = v.texturing;
  s->antialias = v.antialias;
  s->antialias_x = v.antialias_x;
  s->antialias_y = v.antialias_y;
  s->culling = v.culling;
  s->close_device = v.close_device;
}

void store_row(int row, const float* rgba, int width) { LX_AutoEnvMap_Store_Scanline(row, rgba, width); }

}  // namespace

int lx_render_map_view() {
  // These three are set anew for each view: the first row allocates the image planes, and the
  // other two tell after the render whether anything was stored and whether creation was ended.
  Lv_Auto_Map.no_row_yet = true;
  Lv_Auto_Map.first_row = true;
  Lv_Auto_Map.ended = false;
  // A device kept open from the last frame has that frame's size.
  if (Lv_Rodi) Lv_Rodi->active_driver = nullptr;
  close_output_device();
  // The row store is installed just for this render, so later frames do not write into the map.
  LX_Set_Cubical_Row_Store(store_row);
  display_children(nullptr);
  LX_Set_Cubical_Row_Store(nullptr);
  // LX_End_AutoEnvMap_Creation sets this when it is called during the render. The scene has then
  // been put back already, and the caller must stop.
  if (Lv_Auto_Map.ended) return 1;
  if (Lv_Auto_Map.no_row_yet)
    if (LdTextureImageInfo* t = lx_auto_map_target()) LX_Free_Map_Image(t);
  return 0;
}

// Receives rows of four floats per pixel and stores them as three separate byte planes, r, g and
// b. The first row of a view also sets up the image node.
void LX_AutoEnvMap_Store_Scanline(int row, const float* colours, int width) {
  const bool cubical = Lv_Rendering_Cube_Env_Map != 0;
  LdTextureImageInfo* info = lx_auto_map_target();
  if (!info) return;
  const int side = Lv_Auto_Map.side, exponent = Lv_Auto_Map.exponent;
  if (!info->image) {
    init_texture_image_info(info);
    info->image = LX_Add_Map_Node(cubical ? "dummycub.tif" : "dummyref.tif", 445, Lt_OFF);
    info->usable = 1;
    // A new node has no planes yet, so the setup below must run for it.
    Lv_Auto_Map.first_row = true;
  }
  LX_Image_Node* node = info->image;
  if (!node) return;
  if (Lv_Auto_Map.first_row) {
    Lv_Auto_Map.first_row = false;
    // Planes from an earlier view may have another size, so they are released before new ones are
    // allocated.
    LX_Free_Image_Planes(node);
    node->channels = 3;
    node->top_level = static_cast<std::int16_t>(exponent);
    // Exponent 6 gives 5 and 8 gives 7; from 9 up it stays at 7.
    node->block_level = static_cast<std::int16_t>(exponent < 9 ? exponent - 1 : 7);
    // A nonzero result means the allocation failed.
    if (Allocate_MainLevelMipmapImageMemory(node, exponent, 3)) {
      if (cubical)
        Lx_Report_Error(LX_FATAL, "ERR_AUTO_ENVMAP_IMAGEMEM", "LX_AutoEnvMap_Store_Scanline()", Lv_Auto_Map.face + 1);
      else
        Lx_Report_Error(LX_FATAL, "ERR_AUTO_REFLECTMAP_IMAGEMEM", "LX_AutoEnvMap_Store_Scanline()");
      return;
    }
    node->channels = 3;
    node->loaded = 1;
    node->header_read = 1;
    node->error = 0;
    node->u_scale = node->v_scale = 1.0f;
    node->width = node->height = node->side = static_cast<std::int16_t>(side);
    node->top_level = static_cast<std::int16_t>(exponent);
    node->lowest_level = static_cast<std::uint8_t>(exponent);
    node->use_cache = 0;
  }
  // The image is side x side: a row or a width beyond it is not stored.
  if (row < 0 || row >= side || !node->level[exponent][0]) return;
  // A row narrower than the image leaves the rest of its line unwritten.
  const int n = std::min(width, side);
  for (int c = 0; c < 3; ++c) {
    unsigned char* plane = node->level[exponent][c] + static_cast<std::size_t>(row) * side;
    for (int x = 0; x < n; ++x) {
      // A null row is stored as black. Clamping first keeps the product inside 0 to 255, and the
      // cast cuts off the fraction, so 0.5 becomes 127.
      const float v = colours ? std::clamp(colours[static_cast<std::size_t>(x) * 4 + c], 0.0f, 1.0f) : 0.0f;
      plane[x] = static_cast<unsigned char>(v * 255.0f);
    }
  }
  // Null rows do not count as rendered: a view that got nothing else has its image freed by
  // lx_render_map_view.
  if (colours) Lv_Auto_Map.no_row_yet = false;
}

void LX_End_AutoEnvMap_Creation() {
  // With both flags clear there is nothing to put back, so a second call does no harm to the
  // restored scene.
  if (!Lv_Rendering_Cube_Env_Map && !Lv_Rendering_Reflect_Map) return;
  // An abort leaves a half-made map, so its images are dropped, and the instance is shown again
  // because the render was cut off before the usual call could do it.
  if (Lv_Doing_Abort) {
    if (Lv_Rendering_Cube_Env_Map && Lv_Auto_Map.cube) free_cube_faces(Lv_Auto_Map.cube);
    if (Lv_Rendering_Reflect_Map && Lv_Auto_Map.reflect) free_reflect_image(Lv_Auto_Map.reflect);
    lx_hide_mapped_instance(false);
  }
  LX_Set_Cubical_Row_Store(nullptr);
  restore_render_settings();
  if (Comm_Type* c = lookup_name(&curr_scene->cameras, Lv_Auto_Map.camera.c_str())) curr_scene->active_camera = c;
  if (Comm_Type* temp = lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA)) {
    // When the former camera was not found, the temporary one is still active, and the pointer
    // must be cleared before the node is deleted.
    if (curr_scene->active_camera == temp) curr_scene->active_camera = nullptr;
    delete_camera(LX_TEMP_ENVMAP_CAMERA);
  }
  LX_Clip_Set_Mirror(nullptr, nullptr);
  Shutdown_Clipper();
  Lv_Auto_Map.ended = true;
  // Cleared at the end, since the abort branch above uses the flags to choose which map to free.
  Lv_Rendering_Cube_Env_Map = 0;
  Lv_Rendering_Reflect_Map = 0;
}

// Gives 1 when the instance is on the disabled list of the map being made, and 0 whenever no map
// is under way.
int LX_Instance_Disabled_For_Current_Map(const Comm_Type* instance) {
  if (!Lv_Rendering_Cube_Env_Map && !Lv_Rendering_Reflect_Map) return 0;
  const LX_Disabled_Instance* list = nullptr;
  if (Lv_Rendering_Cube_Env_Map && Lv_Auto_Map.cube) list = Lv_Auto_Map.cube->disabled;
  if (Lv_Rendering_Reflect_Map && Lv_Auto_Map.reflect) list = Lv_Auto_Map.reflect->disabled;
  for (; list; list = list->next)
    if (list->instance == instance) return 1;
  return 0;
}

// --- one instance's cubical map -------------------------------------------------------------

int LX_Create_AutoCubEnvMap(Comm_Type* instance, LX_AutoCubEnvMap_Attributes* a) {
  static const char* const caller = "LX_Create_AutoCubEnvMap()";
  if (!instance || !a) return 0;
  LX_Scene* s = curr_scene;
  // Set before lx_scene_box_without, which hides and shows the instance through these two fields.
  Lv_Auto_Map.instance = instance;
  Lv_Auto_Map.instance_flags = attributes_of(instance) ? attributes_of(instance)->flags : 0;
  // The old faces go before the early returns, so a skipped instance is left with an invalid map
  // that is due again next time.
  free_cube_faces(a);
  LdMatrix P, P_inverse;
  if (lx_instance_world_matrix(instance, &P)) return 0;
  float scene_box[8];
  if (!lx_scene_box_without(scene_box)) return 0;
  Comm_Type* master = LX_Instance_Of(instance)->master;
  float box[8];
  if (!master || !LX_Object_Box(master, box) || box[0] == -kLargest) {
    Lx_Report_Error(LX_WARNING, "ERR_AUTO_ENVMAP_NOBBOX", caller, instance->name, master ? master->name : "");
    return 1;
  }
  Camera_Type* active = LX_Active_Camera();
  if (!active) return 0;
  InvertMatrix(&P, &P_inverse);
  setup_eye(active, LX_EYE_SHOW, 1, 0, 0);
  combine_ctm_eye(&P, &P_inverse);
  SetUpCurrCameraClipping();
  // The object's box is tested against the active camera, still with that camera's view, so no
  // faces are rendered for an instance that is out of sight.
  if (!clip_bounding_box(box)) return 0;

  // The returns above leave settings and camera alone. Once the settings are saved below, each way
  // out has to go through LX_End_AutoEnvMap_Creation.
  Camera_Type* camera = lx_make_temp_envmap_camera();
  if (!camera) return 1;
  Lv_Auto_Map.cube = a;
  Lv_Auto_Map.reflect = nullptr;
  // Either the scene's parameters or the map's own; the resolution is rounded in whichever is
  // used.
  LX_AutoEnvMap_Common_Params* params = a->use_global_values ? &s->auto_cubenvmap : &a->params;
  save_render_settings_for_auto_map(params);
  Lv_Rendering_Cube_Env_Map = 1;
  Lv_Rendering_Reflect_Map = 0;
  camera->resolution_x = camera->resolution_y = static_cast<std::int16_t>(Lv_Auto_Map.side);

  LdHVector centre{(box[0] + box[4]) * 0.5f + a->origin_offset.x, (box[1] + box[5]) * 0.5f + a->origin_offset.y,
                   (box[2] + box[6]) * 0.5f + a->origin_offset.z, 1.0f};
  // The offset is added in object space, so it turns and scales with the instance when P takes the
  // centre to world space.
  xform_tuple(&centre, &centre, &P);
  float B[8];
  FindBoundingBoxExtents(box, B, &P);
  const float C[3] = {centre.x, centre.y, centre.z};
  // Distance from the centre to each side of the world box, in face order. With x from -1 to 3 and
  // the centre at 1, left and right are both 2.
  const float distances[6] = {B[6] - C[2], C[2] - B[2], C[0] - B[0], B[4] - C[0], B[5] - C[1], C[1] - B[1]};
  for (int f = 0; f < 6; ++f) {
    // An offset can move the centre outside the box and make a distance negative.
    const float D = std::fabs(distances[f]);
    // The near plane lies at a fifth of the way to the box side: D = 5 gives 1. D = 0.04 would
    // give 0.008, below the limit, so the full 0.04 is used. D = 0.005 stays too small even then,
    // and the face is skipped.
    float hither = 0.2f * D;
    if (hither < 0.01f) hither = D;
    Lv_Auto_Map.face_hither[f] = hither < 0.01f ? 0.0f : hither;
    if (hither < 0.01f) continue;
    // The view angle is 90.1 degrees, slightly over a right angle, so neighbouring faces overlap a
    // little at the edges. A hither of 1 gives a window of about 2.0035.
    const float window = 2.0f * std::tan(90.1f * 3.14159265f / 360.0f) * hither;
    camera->projection = LX_PROJ_PERSPECTIVE;
    camera->hither = hither;
    camera->yon = 100000.0f;
    camera->window_distance = hither;
    camera->fit_type = Convert_TYPEx_To_Short(Lt_TYPE3);
    camera->look_from = {C[0], C[1], C[2], 1.0f};
    camera->look_at = {C[0] + kLookAt[f][0], C[1] + kLookAt[f][1], C[2] + kLookAt[f][2], 1.0f};
    camera->up = {kUp[f][0], kUp[f][1], kUp[f][2], 0.0f};
    camera->window_width = camera->window_height = window;
    // The camera sits inside the instance, whose own surfaces would otherwise block the view. Both
    // branches below show it again before the next face.
    lx_hide_mapped_instance(true);
    setup_eye(camera, LX_EYE_SHOW, 1, 0, 0);
    // scene_box is in world space, so the clip test needs the world transform here and not one
    // left from a primitive.
    s->prim_to_eye = s->world_to_eye;
    SetUpClipping(1, hither, window, window, hither, 100000.0f, 0);
    // A face with nothing in view is not rendered and keeps no image.
    if (clip_bounding_box(scene_box)) {
      Lv_Rendering_Cube_Env_Map = 1;
      Lv_Auto_Map.face = f;
      Lx_Report_Error(LX_INFO, "ERR_AUTO_ENVMAP_GEN", caller, f + 1, instance->name);
      const int ended = lx_render_map_view();
      lx_hide_mapped_instance(false);
      if (ended) {
        // Returns at once if the render already ended the creation itself.
        LX_End_AutoEnvMap_Creation();
        return 1;
      }
    } else {
      lx_hide_mapped_instance(false);
    }
  }
  a->valid = 0;
  // One face with an image is enough for a valid map; the others may be empty.
  for (const LdTextureImageInfo& f : a->faces)
    if (f.image) a->valid = 1;
  LX_End_AutoEnvMap_Creation();
  return 0;
}

// --- the pass before a frame ------------------------------------------------------------------

namespace {

bool wants_cubical(const Surface_Type* s) {
  const LX_CubicalEnvMap_Params* m = s->cubical_map;
  // A coefficient of practically zero would not show the map, so none is made.
  return m && m->enabled && m->automatic && m->reflect_coeff > 1e-6f;
}

bool wants_planar(const Surface_Type* s) {
  const LX_ReflectMap_Params* m = s->reflection_map;
  return m && m->enabled && m->automatic && m->reflect_coeff > 1e-6f;
}

// The mirror data gathered from an instance's polygons that show S.
struct Mirror_Sums {
  // Point and normal are sums over count polygons, which LX_Create_Automatic_Environment_Maps
  // divides before use.
  float point[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  int count = 0;
};

// Mirror data of a mesh's polygons that show S (per-polygon surfaces
// resolved against the surface in effect): the sum of their first
// vertices, and their count times the normal of the largest of them.
// Returns whether any polygon shows S.
bool reflect_plane_from_mesh(const LX_IndexedPolygons_Struct* mesh, Surface_Type* S, Surface_Type* in_effect,
                             bool planar, Mirror_Sums& sums) {
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  const LX_IP_Attribute& v = mesh->vertices;
  Surface_Type* last = marker;
  bool shows = false;
  float best_area = 0.0f, best[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
  std::int64_t entry = 0;
  int count = 0;
  for (std::int32_t k = 0; k < mesh->polygons; ++k) {
    const int n = mesh->vertices_per_polygon[k];
    const std::int64_t first = entry;
    // Advanced before any polygon is skipped, so that the index position stays in step with the
    // polygon list.
    entry += n;
    // A polygon without an entry keeps the surface of the one before it. The marker returns to the
    // surface in effect for the mesh.
    if (mesh->surfaces && mesh->surfaces[k]) last = mesh->surfaces[k];
    Surface_Type* effect = mesh->surfaces && last != marker ? last : in_effect;
    if (effect != S) continue;
    shows = true;
    // A cubical map needs just the yes or no, so the geometry is left out. Polygons with under
    // three vertices or with entries past the index list add nothing to the sums.
    if (!planar || n < 3 || entry > mesh->indices || !v.indices) continue;
    // Newell's normal and the area of the polygon; indices outside the
    // vertex list leave it out.
    float nrm[3] = {0, 0, 0};
    bool inside = true;
    for (int i = 0; i < n && inside; ++i) {
      const std::int32_t a = v.indices[first + i], b = v.indices[first + (i + 1) % n];
      // Vertex indices count from 1, so 1 to v.count is valid and the reads below subtract 1.
      if (a < 1 || a > v.count || b < 1 || b > v.count) {
        inside = false;
        break;
      }
      const LdVector& p = v.values[a - 1];
      const LdVector& q = v.values[b - 1];
      nrm[0] += (p.y - q.y) * (p.z + q.z);
      nrm[1] += (p.z - q.z) * (p.x + q.x);
      nrm[2] += (p.x - q.x) * (p.y + q.y);
    }
    if (!inside) continue;
    // Half the length of the summed vector is the area, so this must come before LX_Normalize
    // changes it.
    const float area = 0.5f * std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    LX_Normalize(nrm);
    for (int i = 0; i < 3; ++i) sum[i] += nrm[i];
    const LdVector& p0 = v.values[v.indices[first] - 1];
    sums.point[0] += p0.x, sums.point[1] += p0.y, sums.point[2] += p0.z;
    ++count;
    if (area > best_area) best_area = area, best[0] = nrm[0], best[1] = nrm[1], best[2] = nrm[2];
  }
  // The largest polygon's normal is scaled by count so that the later division gives it back. When
  // all areas are 0 the plain sum of normals is used.
  for (int i = 0; i < 3; ++i) sums.normal[i] += best_area > 0.0f ? best[i] * static_cast<float>(count) : sum[i];
  sums.count += count;
  return shows;
}

// Whether the instance shows surface S, with the mirror data gathered.
bool instance_shows(Comm_Type* instance, Surface_Type* S, bool planar, Mirror_Sums& sums) {
  LX_Instance_Struct* rec = LX_Instance_Of(instance);
  // The instance's own surface comes first, then its master object's, and last the one inherited
  // through the tree, which costs a search.
  Surface_Type* in_effect = rec->surface;
  if (!in_effect && rec->master) in_effect = LX_Object_Of(rec->master)->surface;
  if (!in_effect) {
    LdMatrix m;
    LX_Walk_State* state = nullptr;
    search_tree(&state, instance, &m, &in_effect);
    finish_walk_tree(&state);
  }
  bool shows = false;
  for (LX_Prim_Node* p = LX_Object_Of(rec->master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // A surface primitive applies to the primitives after it in the list.
      in_effect = static_cast<Surface_Type*>(p->data);
    } else if (p->kind == LX_PRIM_INDEXEDPOLYGONS && p->data) {
      const auto* mesh = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
      if (reflect_plane_from_mesh(mesh, S, in_effect, planar, sums)) shows = true;
    } else if (in_effect == S) {
      // Any other primitive drawn with S shows it, also when another
      // surface follows it in the object.
      shows = true;
    }
  }
  return shows || in_effect == S;
}

}  // namespace

int LX_Create_Automatic_Environment_Maps(int pass) {
  static const char* const caller = "LX_Create_Automatic_Environment_Maps()";
  LX_Scene* s = curr_scene;
  if (!s->compute_autoreflect_maps) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_AUTO_REFLECTMAP_ENABLED", caller);
    return 0;
  }
  for (Comm_Type* n = s->instances.head; n; n = n->next) {
    // Cleared for each pass; the marks keep an instance that shows several mapped surfaces from
    // being rendered again within the pass.
    if (LX_Instance_Attributes* a = attributes_of(n)) {
      if (a->cubenvmap) a->cubenvmap->made_this_pass = 0;
      if (a->reflectmap) a->reflectmap->made_this_pass = 0;
    }
  }
  // Lasts across the passes of one frame and is reset at pass 0, so the user is asked at most once
  // per frame, and not at all when no instance qualifies.
  static bool asked = false;
  if (pass == 0) asked = false;
  int made = 0;
  for (Surface_Type* S = s->surfaces; S; S = S->next) {
    const bool cubical = wants_cubical(S), planar = wants_planar(S);
    if (!cubical && !planar) continue;
    for (Comm_Type* n = s->instances.head; n; n = n->next) {
      LX_Instance_Struct* rec = LX_Instance_Of(n);
      LX_Instance_Attributes* a = rec->attributes;
      if (!a || (a->flags & LX_ATTR_HIDDEN) || (!LX_Has_AutoCubEnvMap(a) && !LX_Has_AutoReflectMap(a))) continue;
      if (!rec->master || !LX_Object_Of(rec->master)->primitives) continue;
      Mirror_Sums mirror;
      if (!instance_shows(n, S, planar, mirror)) continue;
      if ((a->cubenvmap && a->cubenvmap->made_this_pass) || (a->reflectmap && a->reflectmap->made_this_pass))
        continue;
      if (pass == 0 && !asked) {
        asked = true;
        // An answer of 0, also the value when nobody is asked, reaches the default case: all maps
        // are flushed and so made anew. Answer 1 keeps valid maps and makes the missing ones, 2
        // stops for now, and 3 also turns the maps off.
        int answer = 0;
        if (s->confirm_autoreflect_maps && Lv_User_Confirmation_Handler) {
          LdConfirmRequest request{LX_CONFIRM_ENVIRONMENT_MAPS, "", ""};
          Lv_User_Confirmation_Handler(&request, &answer);
        }
        switch (answer) {
          case 1: break;
          case 2: return made;
          case 3: s->compute_autoreflect_maps = 0; return made;
          case 4: Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", caller); return made;
          default:
            LX_Flush_Instance_CubEnvMaps(nullptr);
            LX_Flush_Instance_ReflectMaps(nullptr);
            break;
        }
      }
      bool any = false;
      // A default record (never valid) is made only for the map made now.
      if (LX_AutoCubEnvMap_Attributes* m = cubical ? LX_AutoCubEnvMap_Of(n) : nullptr; m && (!m->valid || pass > 0)) {
        // Later passes remake valid maps as well. A failed map is not marked, so another surface
        // can try it again in this pass.
        if (LX_Create_AutoCubEnvMap(n, m) == 0) m->made_this_pass = 1, any = true;
      }
      if (LX_AutoReflectMap_Attributes* m = planar ? LX_AutoReflectMap_Of(n) : nullptr; m && (!m->valid || pass > 0)) {
        const int count = mirror.count;
        if (count > 1) {
          // Turns the sums into the mean first vertex and the chosen normal; for a single polygon
          // they are right already.
          for (int k = 0; k < 3; ++k) mirror.point[k] /= static_cast<float>(count), mirror.normal[k] /= static_cast<float>(count);
        }
        // The fallback sum of differing normals averages to less than unit length, so it is
        // normalised here.
        if (count > 0) LX_Normalize(mirror.normal);
        // The count is capped because the parameter is 16 bits wide.
        if (LX_Create_AutoReflectMap(n, m, static_cast<std::int16_t>(std::min(count, 32767)), mirror.point,
                                     mirror.normal) == 0)
          m->made_this_pass = 1, any = true;
      }
      if (any) ++made;
    }
  }
  return made;
}

int LX_Create_All_Automatic_Environment_Maps() {
  LX_Scene* s = curr_scene;
  // Only shaded frames look maps up.
  const std::int16_t mode = s->render_level;
  if ((mode != LX_RENDER_ZBUFFER && mode != LX_RENDER_ZSCANLINE && mode != LX_RENDER_PAINTERS &&
       mode != LX_RENDER_RAYTRACE) ||
      s->shading != LX_CODE_SMOOTH)
    return 0;
  // At least one pass is run, and the corrected count is written back to the scene.
  if (s->autoreflect_render_count <= 0) s->autoreflect_render_count = 1;
  int made = 0;
  for (int pass = 0; pass < s->autoreflect_render_count; ++pass) {
    made = LX_Create_Automatic_Environment_Maps(pass);
    // Further passes serve maps that show one another, so with one map or none made there is
    // nothing to gain. The result is the count of the last pass, not a total.
    if (made <= 1) break;
  }
  return made;
}
