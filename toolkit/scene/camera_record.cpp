// Camera records: defaults, the built-in camera "default" (the active camera
// of a new scene), copying and removal.
#include "toolkit/scene/camera_record.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"

namespace {

template <typename T>
T* duplicate(const T* source, const char* caller) {
  if (!source) return nullptr;
  auto* copy = static_cast<T*>(LX_Alloc_Mem(caller, 0, 0, sizeof(T)));
  *copy = *source;
  return copy;
}

void free_sub_records(Camera_Type* c) {
  std::free(c->viewport);
  std::free(c->drtparams);
  std::free(c->inversion);
  c->viewport = nullptr;
  c->drtparams = nullptr;
  c->inversion = nullptr;
  Lv_Scene_Animation_Seam.delete_channel_nodes(&c->anim_channels);
}

Comm_Type* new_camera(const char* name, const Camera_Type* source) {
  Comm_Type* node = alloc_node(&curr_scene->cameras, name, false);
  auto* c = static_cast<Camera_Type*>(LX_Alloc_Mem("alloc_camera()", 1, 0, sizeof(Camera_Type)));
  if (source)
    *c = *source;
  else
    init_camera_to_default(c);
  c->node = node;
  node->payload = c;
  return node;
}

}  // namespace

void init_camera_to_default(Camera_Type* c) {
  *c = {};
  c->bdf_save = 1;
  c->projection = 304;
  c->pixel_aspect = -1.0f;
  c->form_aspect = 1.0f;
  c->fit_type = 610;
  c->look_from = {10, 10, 10, 1};
  c->look_at = {0, 0, 0, 1};
  c->up = {0, 1, 0, 1};
  c->window_width = c->window_height = c->window_distance = 10.0f;
  c->hither = 0.1f;
  c->yon = 100000.0f;
  c->spare1 = 5.0f;
  c->spare2 = 1.0f;
}

void add_default_camera() {
  Comm_Type* node = new_camera(LX_DEFAULT_NAME, nullptr);
  curr_scene->active_camera = node;
}

void delete_camera_node(Comm_Type* node) {
  Camera_Type* c = LX_Camera_Of(node);
  if (c->display_list_callback) {
    c->display_list_request = {0, node->name, Lt_CAMERA};
    std::int32_t answer = 0;
    c->display_list_callback(&c->display_list_request, &answer);
  }
  free_sub_records(c);
  std::free(c);
  std::free(node->matrix);
  if (curr_scene->active_camera == node) curr_scene->active_camera = nullptr;
  char* name = node->name;
  delete_node(node, &curr_scene->cameras);
  std::free(name);
}

int delete_camera(const char* name) {
  static const char* const caller = "delete_camera()";
  if (name && std::strcmp(name, LX_DEFAULT_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_RM_DEF_CAMERA", caller);
    return 1;
  }
  Comm_Type* node = find_camera(name);
  if (!node) return 1;
  LX_Notify_Deleted(Lt_CAMERA, node->name);
  if (curr_scene->active_camera == node) {
    Comm_Type* fallback = lookup_name(&curr_scene->cameras, LX_DEFAULT_NAME);
    if (!fallback) return 1;
    curr_scene->active_camera = fallback;
  }
  Lv_Scene_Render_Seam.remove_camera_from_shadowmaps(node->name);
  delete_camera_node(node);
  return 0;
}

int copy_camera(const char* source_name, const char* target_name) {
  static const char* const caller = "copy_camera()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_CAMERA", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_camera(source_name);
  if (!source) return 1;
  const Camera_Type* s = LX_Camera_Of(source);
  Comm_Type* target = lookup_name(&curr_scene->cameras, target_name);
  if (target) {
    Camera_Type* t = LX_Camera_Of(target);
    free_sub_records(t);
    *t = *s;
    t->node = target;
  } else {
    target = new_camera(target_name, s);
  }
  Camera_Type* t = LX_Camera_Of(target);
  t->viewport = duplicate(s->viewport, caller);
  t->drtparams = duplicate(s->drtparams, caller);
  t->inversion = duplicate(s->inversion, caller);
  t->anim_channels = nullptr;
  return Lv_Scene_Animation_Seam.copy_local_channels(s->anim_channels, &t->anim_channels, target, nullptr);
}

Camera_Type* LX_Active_Camera() {
  Comm_Type* node = curr_scene ? curr_scene->active_camera : nullptr;
  return node ? LX_Camera_Of(node) : nullptr;
}
