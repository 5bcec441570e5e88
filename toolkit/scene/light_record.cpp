// Light records: defaults, the built-in light "defaultambient", attaching
// lights to instances, copying and removal.
#include "toolkit/scene/light_record.h"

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

void init_light_to_default(LX_Light_Struct* l) {
  *l = {};
  l->type = Lt_POINT;
  l->bdf_save = 1;
  l->colour = {1, 1, 1, 1};
  l->enabled = 1;
  l->intensity = 1.0f;
  l->location = {100, 100, 100, 1};
  l->shine_at = {0, 0, 0, 1};
  l->dropoff = 1;
  l->cutoff = 22.5f;
  l->decay = 2;
  l->diffuse = 1;
  l->specular = 1;
  l->shadow_type = 487;
}

void add_default_ambient_light() {
  Comm_Type* node = add_light(LX_DEFAULT_AMBIENT_NAME, 0);
  if (!node) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DEFAMB_ALLOC", "add_default_ambient_light()");
    return;
  }
  auto* l = static_cast<LX_Light_Struct*>(LX_Alloc_Mem("add_default_ambient_light()", 1, 0, sizeof(LX_Light_Struct)));
  init_light_to_default(l);
  l->type = Lt_AMBIENT;
  l->shadow_type = 271;
  node->payload = l;
}

void delete_light(Comm_Type* node) {
  LX_Light_Struct* l = LX_Light_Of(node);
  LX_Notify_Deleted(Lt_LIGHT, node->name);
  delete_disabled_light(node);
  if (node->group_link) {
    Lx_Report_Error(LX_WARNING, "ERR_LITE_RM_GRP", "delete_light()", node->name, node->group_link->owner->name);
    delete_entry(LX_CODE_LIGHT, node);
  }
  if (l && l->display_list_callback) {
    l->display_list_request = {0, node->name, Lt_LIGHT};
    std::int32_t answer = 0;
    l->display_list_callback(&l->display_list_request, &answer);
  }
  std::free(node->matrix);
  node->matrix = nullptr;
  if (l) {
    Lv_Scene_Animation_Seam.delete_channel_nodes(&l->anim_channels);
    Lv_Scene_Render_Seam.remove_all_shadowmaps(l);
    std::free(l);
  }
  char* name = node->name;
  delete_node(node, &curr_scene->lights);
  std::free(name);
}

int attach_light(const char* light_name, const char* instance_name) {
  static const char* const caller = "attach_light()";
  Comm_Type* light = find_light(light_name);
  if (!light) return 1;
  Comm_Type* instance = find_instance(instance_name);
  if (!instance) return 1;
  LX_Light_Struct* l = LX_Light_Of(light);
  if (l->attached) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_AL_ATTACH", caller, light_name, instance_name,
                    l->attached_instance ? l->attached_instance->name : "");
    return 1;
  }
  if (LX_Master_Of(instance)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_LITE_EMPTY_INST", caller, light_name, instance_name, instance_name);
    return 1;
  }
  l->attached = 1;
  l->attached_instance = instance;
  Lv_Scene_Render_Seam.flush_shadowmaps(light_name, nullptr);
  return 0;
}

int detach_light(const char* light_name) {
  Comm_Type* light = find_light(light_name);
  if (!light) return 1;
  LX_Light_Struct* l = LX_Light_Of(light);
  if (!l->attached) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_DETACH", "detach_light()", light_name);
    return 1;
  }
  l->attached = 0;
  l->attached_instance = nullptr;
  Lv_Scene_Render_Seam.flush_shadowmaps(light_name, nullptr);
  return 0;
}

void detach_instance_from_lights(Comm_Type* instance) {
  for (Comm_Type* n = curr_scene->lights.head; n; n = n->next) {
    LX_Light_Struct* l = LX_Light_Of(n);
    if (!l || !l->attached || l->attached_instance != instance) continue;
    Lx_Report_Error(LX_INFO, "ERR_LITE_INST_DETACH", "detach_instance_from_lights()", instance->name, n->name);
    l->attached = 0;
    l->attached_instance = nullptr;
    Lv_Scene_Render_Seam.flush_shadowmaps(n->name, nullptr);
  }
}

int LX_Copy_Light(const char* source_name, const char* target_name) {
  static const char* const caller = "LX_Copy_Light()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_LIGHT", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_light(source_name);
  if (!source) return 1;
  const LX_Light_Struct* s = LX_Light_Of(source);
  Comm_Type* target = lookup_name(&curr_scene->lights, target_name);
  if (target) {
    LX_Light_Struct* t = LX_Light_Of(target);
    Lv_Scene_Render_Seam.remove_all_shadowmaps(t);
    Lv_Scene_Animation_Seam.delete_channel_nodes(&t->anim_channels);
    *t = *s;
  } else {
    target = add_light(target_name, 0);
    if (!target) return 1;
    auto* t = static_cast<LX_Light_Struct*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LX_Light_Struct)));
    *t = *s;
    target->payload = t;
  }
  LX_Light_Struct* t = LX_Light_Of(target);
  t->shadow_maps = nullptr;
  t->anim_channels = nullptr;
  *target->matrix = *source->matrix;
  if (s->shadow_maps) Lv_Scene_Render_Seam.copy_shadowmaps(const_cast<LX_Light_Struct*>(s), t, nullptr);
  return Lv_Scene_Animation_Seam.copy_local_channels(s->anim_channels, &t->anim_channels, target, nullptr);
}
