// Making shadow maps: for every enabled map of every shadow-casting light,
// the scene is rendered from the light in the depth-pass mode with a
// camera fitted to the light (a spot light's cone, a directional light's
// view of the whole scene, a point light's six axis faces), and the map's
// file is written when it has one. Everything the creation changes in the
// scene is put back by LX_End_Shadowmap_Creation, also after an abort.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/render/clipper.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_command.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/shadowmap_creation.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/walk.h"

namespace {

constexpr const char* kTempCamera = "LUMORA___TEMP_SHADOWMAP_CAMERA";
constexpr float kSmDegrees = 3.14159265358979323846f / 180.0f;

// What the creation changed, to be put back.
struct Saved {
  std::int16_t render_level, culling, antialias, field_rendering, quiet, confirm_overwrites;
  Comm_Type* active_camera;
  Comm_Type* light_camera;  // whose resolution override was set
  std::int16_t resolution_x, resolution_y;
  bool temp_camera;
};
Saved sm_saved;

const LX_Shadowmap_Common_Params& creation_params_of(const LX_Shadowmap_Node* n) {
  return n->use_global_values ? curr_scene->shadowmap : n->params;
}

// The light's own matrix and, when attached, its instance's world placement.
LdMatrix light_to_world(Comm_Type* node, const LX_Light_Struct* l) {
  LdMatrix m;
  make_identity(&m);
  if (node->matrix) m = *node->matrix;
  if (l->attached && l->attached_instance) {
    LdMatrix place;
    make_identity(&place);
    if (l->attached_instance->matrix) place = *l->attached_instance->matrix;
    LX_Walk_State* state = nullptr;
    LdMatrix found;
    if (search_tree(&state, l->attached_instance, &found, nullptr)) place = found;
    finish_walk_tree(&state);
    LdMatrix both;
    matrix_mult_2(&m, &place, &both);
    m = both;
  }
  return m;
}

LdHVector sm_world_point(const LdHVector& p, const LdMatrix& m) {
  LdHVector in{p.x, p.y, p.z, 1.0f}, out;
  xform_tuple(&in, &out, &m);
  return out;
}

void sm_cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

Camera_Type* make_temp_camera() {
  if (Comm_Type* old = lookup_name(&curr_scene->cameras, kTempCamera)) delete_camera(old->name);
  Camera_Type c;
  init_camera_to_default(&c);
  Camera_Type* made = alloc_camera(kTempCamera, &c, 0);
  if (made) sm_saved.temp_camera = true;
  return made;
}

void sm_aim(Camera_Type* c, const LdHVector& from, const LdHVector& at, const LdHVector& up) {
  c->look_from = {from.x, from.y, from.z, 1.0f};
  c->look_at = {at.x, at.y, at.z, 1.0f};
  c->up = {up.x, up.y, up.z, 0.0f};
  c->twist = 0.0f;
}

void sm_perspective(Camera_Type* c, float window) {
  c->projection = 304;
  c->window_distance = 1.0f;
  c->fit_type = Convert_TYPEx_To_Short(Lt_TYPE3);
  c->window_width = c->window_height = window;
  c->viewport = nullptr;
}

bool world_extents(LdVector* lo, LdVector* hi) {
  if (Lx_Compute_Worldspace_Extents(lo, hi, Lt_EXCLUDENSCI, Lt_CMDEND)) return false;
  return lo->x <= hi->x && std::fabs(lo->x) < 1e37f && std::fabs(hi->x) < 1e37f;
}

// Whether the box lies wholly outside one side of the view volume of the
// camera (hither 1e-5, yon 100000) with the given square window at
// distance 1: then a face would see nothing and is not rendered.
bool box_wholly_outside(const Camera_Type* c, const LdVector& lo, const LdVector& hi, float window) {
  LdMatrix w2e;
  if (!LX_Create_Basic_World2Eye_Matrix(&w2e, &c->look_from, &c->look_at, &c->up, 0.0f)) return false;
  LdHVector at;
  xform_tuple(&c->look_at, &at, &w2e);
  const float forward = at.z < 0.0f ? -1.0f : 1.0f;  // the sign of depths in front of the camera
  const bool orthographic = c->projection == 307;
  const float half = window / 2.0f;
  int out[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    const LdHVector corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1};
    LdHVector e;
    xform_tuple(&corner, &e, &w2e);
    const float z = forward * e.z;
    const float reach = orthographic ? half : half * z;
    out[0] += z < 1e-5f, out[1] += z > 100000.0f;
    out[2] += e.x > reach, out[3] += e.x < -reach;
    out[4] += e.y > reach, out[5] += e.y < -reach;
  }
  return std::any_of(std::begin(out), std::end(out), [](int n) { return n == 8; });
}

// A spot light's camera: along the cone, a window as wide as the cutoff.
bool spot_camera(Camera_Type* c, const LX_Light_Struct* l, const LdMatrix& m) {
  const LdHVector from = sm_world_point(l->location, m), at = sm_world_point(l->shine_at, m);
  float view[3] = {at.x - from.x, at.y - from.y, at.z - from.z};
  LX_Normalize(view);
  const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  float up[3];
  sm_cross(view, z, up);
  if (std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]) < 5e-6f) sm_cross(view, x, up);
  LX_Normalize(up);
  sm_aim(c, from, at, {up[0], up[1], up[2], 0});
  const float a = std::min(l->cutoff, 89.0f) * kSmDegrees;
  sm_perspective(c, 2.0f * std::tan(a));
  return true;
}

// A directional light's camera: orthographic, looking along the light over
// the box of the shadow casters, fitted to it.
bool directional_camera(Camera_Type* c, const LX_Light_Struct* l, const LdMatrix& m) {
  LdMatrix inverse;
  InvertMatrix(&m, &inverse);
  float d[3] = {l->location.x, l->location.y, l->location.z};
  norm_xform_tuple(d, d, &inverse);
  if (LX_Normalize(d) == 0.0f) return false;
  LdVector lo, hi;
  if (!world_extents(&lo, &hi)) return false;
  const float centre[3] = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  LdHVector up{0, 1, 0, 0};
  if (d[1] > 0.92f) up = {0, 0, -1, 0};
  else if (d[1] < -0.92f) up = {0, 0, 1, 0};
  const auto place = [&](float distance) {
    sm_aim(c, {centre[0] + distance * d[0], centre[1] + distance * d[1], centre[2] + distance * d[2], 1},
        {centre[0], centre[1], centre[2], 1}, up);
  };
  place(1000.0f);
  LdMatrix w2e;
  if (!LX_Create_Basic_World2Eye_Matrix(&w2e, &c->look_from, &c->look_at, &c->up, 0.0f)) return false;
  float emin[3] = {1e30f, 1e30f, 1e30f}, emax[3] = {-1e30f, -1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    const LdHVector corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1};
    LdHVector e;
    xform_tuple(&corner, &e, &w2e);
    const float v[3] = {e.x, e.y, e.z};
    for (int i = 0; i < 3; ++i) emin[i] = std::min(emin[i], v[i]), emax[i] = std::max(emax[i], v[i]);
  }
  const float depth = std::max(emax[2] - emin[2], 1e-3f);
  place(1.2f * depth);
  const float side = std::max({1.1f * (emax[0] - emin[0]), 1.1f * (emax[1] - emin[1]), 1e-3f});
  // Sideways to the middle of the box as the camera sees it.
  const float sx = (emin[0] + emax[0]) / 2, sy = (emin[1] + emax[1]) / 2;
  for (int i = 0; i < 3; ++i) {
    const float shift = sx * w2e.m[i][0] + sy * w2e.m[i][1];
    (&c->look_from.x)[i] += shift;
    (&c->look_at.x)[i] += shift;
  }
  c->projection = 307;
  c->window_distance = 1.0f;
  c->fit_type = Convert_TYPEx_To_Short(Lt_TYPE3);
  c->window_width = c->window_height = side;
  c->viewport = nullptr;
  c->hither = 1e-5f;
  c->yon = 100000.0f;
  // A box beyond the far plane (a scene deeper than the clipping range) or
  // lost to rounding far from the origin would render nothing.
  return !box_wholly_outside(c, lo, hi, side);
}

// After a directional light's first pass: when what was written keeps
// well away from the image's sides, or lies far in front of the camera,
// the camera moves to its middle and up to 2 units from its nearest depth
// and the window shrinks around it. True when the pass is to be made again.
bool refit_directional(Camera_Type* c, const LX_Shadowmap_Node* node) {
  const LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, 0);
  if (!f || f->coarse.empty() || f->min_x > f->max_x || f->min_y > f->max_y) return false;
  const int W = f->width, H = f->height;
  if (W < 2 || H < 2) return false;
  const int l = std::max(f->min_x - 4, 0), b = std::max(f->min_y - 4, 0);
  const int r = std::min(W - 1, f->max_x + 4), t = std::min(H - 1, f->max_y + 4);
  const int m = W / 20;
  const bool far = f->min_depth > 2.0f;
  if (!(l > m || b > m || W - r > m || H - t > m || far)) return false;
  LdMatrix w2e;
  if (!LX_Create_Basic_World2Eye_Matrix(&w2e, &c->look_from, &c->look_at, &c->up, 0.0f)) return false;
  const float dx = c->window_width * static_cast<float>((f->min_x + f->max_x) / 2 - W / 2) / static_cast<float>(W - 1);
  const float dy = c->window_height * static_cast<float>((f->min_y + f->max_y) / 2 - H / 2) / static_cast<float>(H - 1);
  const float dz = far ? f->min_depth - 2.0f : 0.0f;
  // The eye's axes in the world: the columns of the world-to-eye matrix.
  for (int i = 0; i < 3; ++i) {
    const float shift = dx * w2e.m[i][0] + dy * w2e.m[i][1] + dz * w2e.m[i][2];
    (&c->look_from.x)[i] += shift;
    (&c->look_at.x)[i] += shift;
  }
  const float scale = std::max(static_cast<float>(r - l + 8) / static_cast<float>(W - 1),
                               static_cast<float>(t - b + 8) / static_cast<float>(H - 1));
  c->window_width *= scale;
  c->window_height *= scale;
  return true;
}

// Renders the scene once into the node's current face; false after an abort.
bool render_face() {
  Lv_Render_Steps.display_children(nullptr);
  return !Lv_Shadowmap_Creation.aborted && !Lv_Doing_Abort;
}

int make_point_faces(Camera_Type* c, const LX_Light_Struct* l, const LdMatrix& m, const char* light_name,
                     LX_Shadowmap_Node* node) {
  static const float kDir[6][3] = {{100, 0, 0}, {-100, 0, 0}, {0, 100, 0}, {0, -100, 0}, {0, 0, 100}, {0, 0, -100}};
  static const float kUp[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}};
  LdVector lo, hi;
  if (!world_extents(&lo, &hi)) return 1;
  Free_All_Shadowmap_Arrays(node);
  const LdHVector from = sm_world_point(l->location, m);
  for (int i = 0; i < 6; ++i) {
    sm_aim(c, from, {from.x + kDir[i][0], from.y + kDir[i][1], from.z + kDir[i][2], 1}, {kUp[i][0], kUp[i][1], kUp[i][2], 0});
    sm_perspective(c, 2.0351181f);
    if (box_wholly_outside(c, lo, hi, 2.0351181f)) continue;
    Lv_Shadowmap_Creation.face_index = i;
    Lx_Report_Error(LX_INFO, "ERR_SM_GEN_PNT", "Lx_Create_Shadowmap()", i + 1, light_name);
    if (!render_face()) return 1;
  }
  node->generated = 1;
  return 0;
}

}  // namespace

int Lx_Create_Shadowmap(const char* light_name, const char* map_name) {
  static const char* const caller = "Lx_Create_Shadowmap()";
  Comm_Type* light_node = light_name ? lookup_name(&curr_scene->lights, light_name) : nullptr;
  if (!light_node || !light_node->payload) return 1;
  LX_Light_Struct* l = LX_Light_Of(light_node);
  LX_Shadowmap_Node* node = lookup_shadowmap_node(map_name, l);
  if (!node) node = add_shadowmap_node(map_name, nullptr, l);
  if (!node) return 1;
  if (l->type == Lt_AMBIENT) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_AMB", caller, light_name);
    return 1;
  }
  LX_Scene* s = curr_scene;
  LX_Shadowmap_Creation& cr = Lv_Shadowmap_Creation;
  sm_saved = {};
  sm_saved.active_camera = s->active_camera;
  sm_saved.render_level = s->render_level, sm_saved.culling = s->culling, sm_saved.antialias = s->antialias;
  sm_saved.field_rendering = s->field_rendering, sm_saved.quiet = s->quiet, sm_saved.confirm_overwrites = s->confirm_overwrites;
  cr = {};
  cr.in_progress = true;
  cr.node = node;
  const LdMatrix m = light_to_world(light_node, l);
  Camera_Type* camera = nullptr;
  bool made = true;
  if (node->camera && node->camera->payload) {
    camera = LX_Camera_Of(node->camera);
  } else {
    camera = make_temp_camera();
    if (!camera) made = false;
    else if (l->type == Lt_SPOT) made = spot_camera(camera, l, m);
    else if (l->type == Lt_DIRECTION) made = directional_camera(camera, l, m);
  }
  if (!made || !camera) {
    LX_End_Shadowmap_Creation();
    return 1;
  }
  s->active_camera = camera->node;
  s->render_level = LX_RENDER_SHADOWMAP;
  s->antialias = 0;
  s->field_rendering = 271;
  s->quiet = 1;
  s->confirm_overwrites = 0;
  const LX_Shadowmap_Common_Params& p = creation_params_of(node);
  if (p.culling_override != 489) s->culling = p.culling_override;
  sm_saved.light_camera = camera->node;
  sm_saved.resolution_x = camera->resolution_x, sm_saved.resolution_y = camera->resolution_y;
  const std::int16_t size = static_cast<std::int16_t>(std::clamp<int>(p.resolution, 3, LX_SM_MAX_RESOLUTION));
  camera->resolution_x = camera->resolution_y = size;
  int status = 0;
  if (l->type == Lt_POINT && !node->camera) {
    status = make_point_faces(camera, l, m, light_name, node);
  } else {
    const char* key = l->type == Lt_SPOT ? "ERR_SM_GEN_SPOT" : l->type == Lt_DIRECTION ? "ERR_SM_GEN_DIREC" : "ERR_SM_GEN_PNT";
    if (l->type == Lt_POINT) Lx_Report_Error(LX_INFO, key, caller, 1, light_name);
    else Lx_Report_Error(LX_INFO, key, caller, light_name);
    cr.face_index = 0;
    status = render_face() ? 0 : 1;
    if (status == 0 && l->type == Lt_DIRECTION && !node->camera && refit_directional(camera, node)) {
      Lx_Report_Error(LX_INFO, "ERR_SM_GEN_DIREC_PASS2", caller, light_name);
      status = render_face() ? 0 : 1;
    }
  }
  if (!cr.aborted && !Lv_Doing_Abort && node->file_name && node->generated) Write_Shadowmap_Images(node);
  LX_End_Shadowmap_Creation();
  return status;
}

void LX_End_Shadowmap_Creation() {
  LX_Shadowmap_Creation& cr = Lv_Shadowmap_Creation;
  if (!cr.in_progress) return;
  LX_Scene* s = curr_scene;
  s->render_level = sm_saved.render_level, s->culling = sm_saved.culling, s->antialias = sm_saved.antialias;
  s->field_rendering = sm_saved.field_rendering, s->quiet = sm_saved.quiet, s->confirm_overwrites = sm_saved.confirm_overwrites;
  if (sm_saved.light_camera && sm_saved.light_camera->payload && !sm_saved.temp_camera) {
    Camera_Type* c = LX_Camera_Of(sm_saved.light_camera);
    c->resolution_x = sm_saved.resolution_x, c->resolution_y = sm_saved.resolution_y;
  }
  s->active_camera = sm_saved.active_camera;
  if (sm_saved.temp_camera && lookup_name(&s->cameras, kTempCamera)) delete_camera(kTempCamera);
  Shutdown_Clipper();
  cr.in_progress = false;
  cr.node = nullptr;
  sm_saved = {};
}

int LX_Create_All_Shadowmaps() {
  static const char* const caller = "Lx_Create_All_Shadowmaps()";
  LX_Scene* s = curr_scene;
  if (!s->shadows) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_NOT_ENA", caller);
    return 1;
  }
  const LX_RT_Params* rt = s->rt_params;
  if (rt && rt->trace_shadows && rt->trace_all_shadows &&
      (s->render_level == LX_RENDER_RAYTRACE || (s->render_level == LX_RENDER_ZSCANLINE && rt->scan_plus_rt)))
    return 0;
  bool asked = false;
  int status = 0;
  for (Comm_Type* node = s->lights.head; node; node = node->next) {
    LX_Light_Struct* l = node->payload ? LX_Light_Of(node) : nullptr;
    if (!l || !l->shadow_maps || !l->enabled || l->type == Lt_AMBIENT || l->shadow_type != 487) continue;
    bool first_of_light = true;
    for (LX_Shadowmap_Node* m = l->shadow_maps; m; m = m->next) {
      if (!m->enabled) continue;
      if (first_of_light) {
        first_of_light = false;
        int answer = 0;
        if (!asked && s->confirm_shadowmaps && Lv_User_Confirmation_Handler) {
          LdConfirmRequest request{LX_CONFIRM_SHADOW_MAPS, "", ""};
          Lv_User_Confirmation_Handler(&request, &answer);
        }
        asked = true;
        if (answer == 1) return 0;
        if (answer == 2) {
          s->shadows = 0;
          return 0;
        }
        if (answer == 4) {
          Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", caller);
          return 1;
        }
        LX_Flush_Shadowmaps(node->name, nullptr);
      }
      // The walk may change the list (a map made on the way): names, not pointers.
      status |= Lx_Create_Shadowmap(node->name, m->name);
    }
  }
  return status;
}
