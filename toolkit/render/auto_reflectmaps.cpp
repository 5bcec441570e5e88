// Automatic planar reflection maps: the active camera's view with the
// scene mirrored about the mirror's plane, rendered into a square image,
// the eye's side of the mirror clipped away.
#include <cmath>

#include "toolkit/render/auto_map_state.h"
#include "toolkit/render/clipper.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"

// Hands out the world-space mirror plane that LX_Create_AutoReflectMap stored. Both arguments need
// room for four floats: the point's w is 1 and the normal's is 0. While no reflection map is being
// rendered it returns 0 and leaves them untouched.
int LX_Auto_ReflectMap_GetPlaneParams(float* point, float* normal) {
  if (!Lv_Rendering_Reflect_Map) return 0;
  const LdHVector& p = Lv_Auto_Map.mirror_point;
  const LdHVector& n = Lv_Auto_Map.mirror_normal;
  point[0] = p.x, point[1] = p.y, point[2] = p.z, point[3] = p.w;
  normal[0] = n.x, normal[1] = n.y, normal[2] = n.z, normal[3] = n.w;
  return 1;
}

// Returns 0 both when a map was made and when there was nothing to do (null arguments, no active
// camera, object out of view), and 1 when the object has no usable box, the camera could not be
// made or the render was ended early. Whether a map exists is told by a->valid, not by the result.
int LX_Create_AutoReflectMap(Comm_Type* instance, LX_AutoReflectMap_Attributes* a, std::int16_t mirror_count,
                             const float* mirror_point, const float* mirror_normal) {
  static const char* const caller = "LX_Create_AutoReflectMap()";
  if (!instance || !a) return 0;
  LX_Scene* s = curr_scene;
  // Set before lx_scene_box_without, which takes no instance argument and has to leave this one
  // out.
  Lv_Auto_Map.instance = instance;
  LX_Instance_Attributes* attributes = LX_Instance_Of(instance)->attributes;
  Lv_Auto_Map.instance_flags = attributes ? attributes->flags : 0;
  LX_Free_Map_Image(&a->image);
  // Cleared along with the old image, so each early return below leaves the map marked as not
  // valid.
  a->valid = 0;
  LdMatrix P, P_inverse;
  if (lx_instance_world_matrix(instance, &P)) return 0;
  float scene_box[8];
  if (!lx_scene_box_without(scene_box)) return 0;
  Comm_Type* master = LX_Instance_Of(instance)->master;
  float box[8];
  if (!master || !LX_Object_Box(master, box) || box[0] == -3.4028235e38f) {
    Lx_Report_Error(LX_WARNING, "ERR_AUTO_REFMAP_NOBBOX", caller, instance->name, master ? master->name : "");
    return 1;
  }
  Camera_Type* active = LX_Active_Camera();
  if (!active) return 0;

  // The mirror in object space: the given plane, else through the box
  // centre across its thinnest axis.
  LdHVector point{0, 0, 0, 1};
  float normal[3] = {0, 0, 0};
  if (mirror_count != 0 && mirror_point && mirror_normal) {
    point = {mirror_point[0], mirror_point[1], mirror_point[2], 1.0f};
    for (int k = 0; k < 3; ++k) normal[k] = mirror_normal[k];
  } else {
    point = {(box[0] + box[4]) * 0.5f, (box[1] + box[5]) * 0.5f, (box[2] + box[6]) * 0.5f, 1.0f};
    const float ex = box[4] - box[0], ey = box[5] - box[1], ez = box[6] - box[2];
    // On a tie the earlier axis wins. A box 4 by 0.1 by 3 gives axis 1, so the normal is (0, 1,
    // 0).
    const int axis = ex <= ey && ex <= ez ? 0 : (ex >= ey && ey <= ez) ? 1 : 2;
    normal[axis] = 1.0f;
  }
  InvertMatrix(&P, &P_inverse);
  xform_tuple(&point, &Lv_Auto_Map.mirror_point, &P);
  float world_normal[3];
  // A normal goes through the inverse matrix to stay perpendicular under uneven scaling: with x
  // doubled, (1, 1, 0) turns toward (0.5, 1, 0). The length changes too, hence the normalizing.
  norm_xform_tuple(normal, world_normal, &P_inverse);
  LX_Normalize(world_normal);
  Lv_Auto_Map.mirror_point.w = 1.0f;
  Lv_Auto_Map.mirror_normal = {world_normal[0], world_normal[1], world_normal[2], 0.0f};

  setup_eye(active, LX_EYE_SHOW, 1, 0, 0);
  // The box tested here is in object space, so the instance's matrix is combined with the active
  // camera's view first.
  combine_ctm_eye(&P, &P_inverse);
  SetUpCurrCameraClipping();
  if (!clip_bounding_box(box)) {
    Lv_Rendering_Reflect_Map = 0;
    return 0;
  }
  // The copy of the active camera the map renders through.
  const Camera_Type source = *active;
  Camera_Type* camera = lx_make_temp_envmap_camera();
  if (!camera) return 1;
  camera->attached = source.attached;
  camera->attached_instance = source.attached_instance;
  camera->projection = source.projection;
  camera->pixel_aspect = source.pixel_aspect;
  camera->form_aspect = source.form_aspect;
  camera->fit_type = source.fit_type;
  camera->look_from = source.look_from;
  camera->look_at = source.look_at;
  camera->up = source.up;
  camera->twist = source.twist;
  camera->window_width = source.window_width;
  camera->window_height = source.window_height;
  camera->window_distance = source.window_distance;
  camera->hither = source.hither;
  camera->yon = source.yon;
  if (camera->fit_type == Convert_TYPEx_To_Short(Lt_TYPE4)) {
    float w = source.resolution_x, h = source.resolution_y;
    // Without a resolution of its own the camera takes the scene's, then 640 by 480, which with a
    // pixel aspect of 1 gives 1.333.
    if (w < 1 || h < 1) {
      w = s->resolution_x > 0 ? s->resolution_x : 640;
      h = s->resolution_y > 0 ? s->resolution_y : 480;
    }
    const float aspect = w / h * (source.pixel_aspect > 0.0f ? source.pixel_aspect : 1.0f);
    float sx = 1.0f, sy = 1.0f;
    LX_Compute_Window_Scale_Values(camera, aspect, &sx, &sy);
    camera->window_width *= sx;
    camera->window_height *= sy;
  }
  // Set only after the window was scaled, since the test above reads the source's fit type.
  camera->fit_type = Convert_TYPEx_To_Short(Lt_TYPE3);

  Lv_Auto_Map.reflect = a;
  Lv_Auto_Map.cube = nullptr;
  LX_AutoEnvMap_Common_Params* params = a->use_global_values ? &s->auto_reflectmap : &a->params;
  Lv_Rendering_Reflect_Map = 1;
  Lv_Rendering_Cube_Env_Map = 0;
  save_render_settings_for_auto_map(params);
  camera->resolution_x = camera->resolution_y = static_cast<std::int16_t>(Lv_Auto_Map.side);

  lx_hide_mapped_instance(true);
  setup_eye(camera, LX_EYE_SHOW, 1, 0, 0);
  // The scene box is already in world space, so no instance matrix belongs in this transform.
  s->prim_to_eye = s->world_to_eye;
  SetUpCurrCameraClipping();
  LX_Clip_Set_Mirror(&Lv_Auto_Map.mirror_point.x, &Lv_Auto_Map.mirror_normal.x);
  if (clip_bounding_box(scene_box)) {
    Lx_Report_Error(LX_INFO, "ERR_AUTO_REFLECT_GEN", caller, instance->name);
    const int ended = lx_render_map_view();
    // Shown again before the result is looked at, so an ended render does not leave the instance
    // hidden.
    lx_hide_mapped_instance(false);
    if (ended) {
      LX_End_AutoEnvMap_Creation();
      return 1;
    }
  } else {
    lx_hide_mapped_instance(false);
  }
  a->valid = a->image.image ? 1 : 0;
  LX_End_AutoEnvMap_Creation();
  return 0;
}
