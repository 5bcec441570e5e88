// Light records: defaults, consistency checks, the built-in light
// "defaultambient", creation, copying, removal, attaching lights to
// instances, their eye-space placement before a frame and their listing.
#include "toolkit/scene/light_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/walk.h"

namespace {

// Light nodes of the current scene are created, repaired, copied, attached and deleted here, and
// placed in eye space for a frame. alloc_light puts a copy of a record on a new node and runs
// check_light_params, which also derives the cone cosines, so a change to the position, cutoff or
// delta needs that check again. Light_Frame carries points and directions through the light's
// matrix and then its instance's; world placement and eye-space placement both use it. Each record
// owns its shadow maps and channels, which is why copying and deleting follow a strict order.
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// The channels' owner links follow the record to its new node.
void adopt_channels(Comm_Type* chain, Comm_Type* owner) {
  for (Comm_Type* c = chain; c; c = LX_Channel_Of(c)->next) LX_Channel_Of(c)->parent = owner;
}

// The world placement of an attached light's instance; the instance's own
// matrix outside the hierarchy mode or when it is not reachable.
LdMatrix instance_placement(Comm_Type* instance, const char* light, std::int16_t mode) {
  // Starting from identity gives a usable placement even for an instance without a matrix.
  LdMatrix m;
  make_identity(&m);
  if (instance->matrix) m = *instance->matrix;
  if (mode != LX_PLACE_HIERARCHY) return m;
  LX_Walk_State* state = nullptr;
  const LX_Walk_Finisher finisher{state};
  LdMatrix found;
  // On failure the error names both the instance and the light, and the instance's own matrix
  // stays in use.
  if (search_tree(&state, instance, &found, nullptr))
    m = found;
  else
    Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_ACCESS", "xform_lights_to_eye_space()", instance->name, light);
  finish_walk_tree(&state);
  return m;
}

// How the scene carries a light into the world: through its own matrix,
// then the world matrix of the instance it is attached to. Points move;
// a directional light's vector turns as a normal does.
struct Light_Frame {
  // The two place matrices are set only when attached is true, so point and direction test it
  // before using them.
  LdMatrix own, own_inverse, place, place_inverse;
  bool attached;

  Light_Frame(Comm_Type* node, std::int16_t mode) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    make_identity(&own);
    if (node->matrix) own = *node->matrix;
    InvertMatrix(&own, &own_inverse);
    // The flag alone is not enough; without an instance pointer the light counts as unattached.
    attached = l->attached && l->attached_instance;
    if (attached) {
      place = instance_placement(l->attached_instance, node->name, mode);
      InvertMatrix(&place, &place_inverse);
    }
  }
  // Setting w to 1 lets translations take effect. A location (1, 0, 0) with an own matrix moving
  // by (2, 0, 0) and an instance moving by (0, 5, 0) ends at (3, 5, 0).
  LdHVector point(const LdHVector& at) const {
    LdHVector p{at.x, at.y, at.z, 1.0f};
    xform_tuple(&p, &p, &own);
    if (attached) xform_tuple(&p, &p, &place);
    return p;
  }
  // Normals transform by the inverse of the matrix that moves points, hence the inverses, applied
  // in the same order as in point.
  LdHVector direction(const LdHVector& vector) const {
    LdHVector d = vector;
    norm_xform_tuple(&d.x, &d.x, &own_inverse);
    if (attached) norm_xform_tuple(&d.x, &d.x, &place_inverse);
    return d;
  }
};

// The comparison is exact on purpose: a matrix that is only nearly identity must still be applied.
bool identity(const LdMatrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

}  // namespace

void LX_Light_World_Placement(Comm_Type* node, LdHVector* location, LdHVector* shine_at) {
  const LX_Light_Struct* l = LX_Light_Of(node);
  *location = l->location;
  *shine_at = l->shine_at;
  // Nothing to carry it by: its own values, to the bit.
  if (!(l->attached && l->attached_instance) && (!node->matrix || identity(*node->matrix))) return;
  // From here on something does place the light, so the outputs, already filled with its own
  // values, are replaced.
  const Light_Frame frame(node, LX_PLACE_HIERARCHY);
  if (l->type == Lt_DIRECTION) {
    *location = frame.direction(l->location);
    *shine_at = frame.direction(l->shine_at);
  } else {
    *location = frame.point(l->location);
    *shine_at = frame.point(l->shine_at);
  }
}

// Clears the whole record first, pointers included, so it must not be used on a record that still
// owns shadow maps or channels. The unity distance stays 0, which makes check_light_params compute
// it: from (100, 100, 100) to the origin that is about 173.2.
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
  // list_light shows 487 as a shadow map and 271 as off.
  l->shadow_type = 487;
}

void default_light_location(LX_Light_Struct* l) {
  l->location = {100, 100, 100, 1};
  l->shine_at = {0, 0, 0, 1};
  // Set outright, because check_light_params calls this after its own distance step and does not
  // compute the distance again.
  l->unity_distance = 173.0f;
}

// Works in place and replaces bad values instead of refusing the record. An ambient light skips
// every repair and reaches only the shadow-map step at the end.
void check_light_params(LX_Light_Struct* l, std::int16_t distance_given) {
  static const char* const caller = "check_light_params()";
  if (l->type == Lt_DIRECTION) {
    // Only a copy is normalized, so the stored vector keeps its length.
    float v[3] = {l->location.x, l->location.y, l->location.z};
    // The negated comparison also catches a result that is not a number, and the sum is non-finite
    // as soon as one component is.
    if (!(LX_Normalize(v) >= 0.0f) || !std::isfinite(v[0] + v[1] + v[2])) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_DIRVEC", caller);
      l->location = {1, 1, 1, l->location.w};
    }
  } else if (l->type == Lt_POINT || l->type == Lt_SPOT) {
    float out[3];
    const float d = direction(&l->location.x, &l->shine_at.x, out);
    // A distance up to 0.0001 is always replaced, while one between that and 0.001 survives if it
    // was given explicitly. So 0.0005 stays with distance_given set and is recomputed without it.
    if (l->unity_distance <= 0.0001f || (l->unity_distance < 0.001f && !distance_given)) {
      l->unity_distance = d;
      if (!(d >= 0.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_SH_AT", caller);
        default_light_location(l);
      }
    }
    // Comes after the distance step, so it sees points that may just have been put back to the
    // defaults. With a dropoff of 0 the cosines are left as they were.
    if (l->dropoff > 0 && l->type == Lt_SPOT) {
      float v[3] = {l->location.x - l->shine_at.x, l->location.y - l->shine_at.y, l->location.z - l->shine_at.z};
      if (!(LX_Normalize(v) >= 0.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_SH_CLOSE", caller);
        default_light_location(l);
      }
      // Written so that a cutoff or delta that is not a number is repaired too.
      if (!(l->cutoff > 0.0f && l->cutoff < 90.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_CUTOFF", caller, static_cast<double>(l->cutoff));
        l->cutoff = 22.5f;
      }
      // Taken after the repair, so it matches the stored cutoff; 22.5 degrees gives about 0.924.
      l->cos_cutoff = static_cast<float>(std::cos(l->cutoff * kDegrees));
      // The limit is the repaired cutoff. With cutoff 120 and delta 30, the cutoff becomes 22.5
      // and the delta, now too large, becomes 0.
      if (!(l->delta >= 0.0f && l->delta <= l->cutoff)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_DELTA", caller, static_cast<double>(l->delta),
                        static_cast<double>(l->cutoff));
        l->delta = 0.0f;
      }
      // The inner cone is narrower by delta: cutoff 22.5 and delta 2.5 give the cosine of 20
      // degrees, about 0.940. With delta 0 both cosines are equal.
      l->cos_inner = static_cast<float>(std::cos((l->cutoff - l->delta) * kDegrees));
    }
  }
  // A disabled light gives up the arrays of its maps, while the map nodes stay in its list.
  if (!l->enabled)
    for (LX_Shadowmap_Node* n = l->shadow_maps; n; n = n->next) Free_All_Shadowmap_Arrays(n);
}

// The record is copied with its pointers, so after success the source must no longer act as owner
// of the maps and channels.
int alloc_light(const char* name, const LX_Light_Struct* source, std::int16_t distance_given) {
  static const char* const caller = "alloc_light()";
  Comm_Type* node = add_light(name, source->list_selector == 2 || source->list_selector == 3);
  if (!node) return 1;
  auto* l = static_cast<LX_Light_Struct*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LX_Light_Struct)));
  *l = *source;
  node->payload = l;
  check_light_params(l, distance_given);
  // The built-in ambient light gets no map, and a record that brings its own "default" map does
  // not get a second one.
  if (std::strcmp(name, LX_DEFAULT_AMBIENT_NAME) != 0 && !lookup_shadowmap_node(LX_DEFAULT_NAME, l))
    add_shadowmap_node(LX_DEFAULT_NAME, nullptr, l);
  adopt_channels(l->anim_channels, node);
  return 0;
}

void add_default_ambient_light() {
  LX_Light_Struct l;
  init_light_to_default(&l);
  l.type = Lt_AMBIENT;
  l.shadow_type = 271;
  // This also fails when the scene already has a light of that name.
  if (alloc_light(LX_DEFAULT_AMBIENT_NAME, &l, 0))
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DEFAMB_ALLOC", "add_default_ambient_light()");
}

void change_lite_location(const char* name, float x, float y, float z) {
  Comm_Type* node = lookup_name(&curr_scene->lights, name);
  if (!node) return;
  LX_Light_Struct* l = LX_Light_Of(node);
  l->location.x = x;
  l->location.y = y;
  l->location.z = z;
  // A distance of 0 forces check_light_params to derive it anew from the new location.
  l->unity_distance = 0.0f;
  check_light_params(l, 0);
}

// The steps that need the node's name or record run before either is freed, so new cleanup code
// belongs ahead of the frees.
void delete_light(Comm_Type* node) {
  LX_Light_Struct* l = LX_Light_Of(node);
  LX_Notify_Deleted(Lt_LIGHT, node->name);
  // Has to run while the node and its name exist, because overrides are matched by both; otherwise
  // they would keep a dangling light pointer.
  delete_disabled_light(node);
  if (node->group_link) {
    Lx_Report_Error(LX_WARNING, "ERR_LITE_RM_GRP", "delete_light()", node->name, node->group_link->owner->name);
    delete_entry(LX_CODE_LIGHT, node);
  }
  // The callback gets a request that points into the record and at the node's name, so both must
  // outlive the call. Its answer is not used.
  if (l && l->display_list_callback) {
    l->display_list_request = {0, node->name, Lt_LIGHT};
    std::int32_t answer = 0;
    l->display_list_callback(&l->display_list_request, &answer);
  }
  std::free(node->matrix);
  node->matrix = nullptr;
  if (l) {
    Lv_Scene_Animation_Seam.delete_channel_nodes(&l->anim_channels);
    remove_all_shadowmaps(l);
    std::free(l);
  }
  // Kept aside because the node is not read again after delete_node; the string is freed last.
  char* name = node->name;
  delete_node(node, &curr_scene->lights);
  std::free(name);
}

// A light rides on one instance at a time. Attaching it again, even to the same instance, is
// refused until detach_light has run.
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
  // Only an instance without a master can carry a light.
  if (LX_Master_Of(instance)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_LITE_EMPTY_INST", caller, light_name, instance_name, instance_name);
    return 1;
  }
  l->attached = 1;
  l->attached_instance = instance;
  // Attachment changes where the light stands, so maps made from the old position no longer fit.
  LX_Flush_Shadowmaps(light_name, nullptr);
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
  LX_Flush_Shadowmaps(light_name, nullptr);
  return 0;
}

// Leaves no light pointing at the instance, so it has to run before the instance is freed. The
// lights are found by scanning the whole list.
void detach_instance_from_lights(Comm_Type* instance) {
  for (Comm_Type* n = curr_scene->lights.head; n; n = n->next) {
    LX_Light_Struct* l = LX_Light_Of(n);
    if (!l || !l->attached || l->attached_instance != instance) continue;
    Lx_Report_Error(LX_INFO, "ERR_LITE_INST_DETACH", "detach_instance_from_lights()", instance->name, n->name);
    l->attached = 0;
    l->attached_instance = nullptr;
    LX_Flush_Shadowmaps(n->name, nullptr);
  }
}

// The whole record is copied, attachment included, so the copy rides on the same instance as the
// source. Shadow maps and channels are duplicated separately, so that neither light owns the
// other's.
int LX_Copy_Light(const char* source_name, const char* target_name) {
  static const char* const caller = "LX_Copy_Light()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_LIGHT", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_light(source_name);
  if (!source) return 1;
  LX_Light_Struct* s = LX_Light_Of(source);
  Comm_Type* target = lookup_name(&curr_scene->lights, target_name);
  if (target) {
    LX_Light_Struct* t = LX_Light_Of(target);
    // The target's own maps and channels must go before the record is overwritten, or their
    // pointers would be lost.
    remove_all_shadowmaps(t);
    Lv_Scene_Animation_Seam.delete_channel_nodes(&t->anim_channels);
    *t = *s;
    // The assignment brought in the source's pointers; left in place, both lights would own and
    // free the same lists.
    t->shadow_maps = nullptr;
    t->anim_channels = nullptr;
  } else {
    // The new light must not take over the source's maps and channels.
    LX_Shadowmap_Node* maps = s->shadow_maps;
    Comm_Type* channels = s->anim_channels;
    s->shadow_maps = nullptr;
    s->anim_channels = nullptr;
    // Passing 1 keeps a small explicit distance of the source, such as 0.0005, from being
    // recomputed.
    const int status = alloc_light(target_name, s, 1);
    // Restored before the status is tested, so the source is whole again after a failure too.
    s->shadow_maps = maps;
    s->anim_channels = channels;
    if (status) return status;
    target = lookup_name(&curr_scene->lights, target_name);
    // alloc_light has just added a "default" map; it is removed so that the copy ends up with the
    // source's maps alone.
    remove_all_shadowmaps(LX_Light_Of(target));
  }
  LX_Light_Struct* t = LX_Light_Of(target);
  if (source->matrix && target->matrix) copy_ctm(source->matrix, target->matrix);
  if (s->shadow_maps) LX_Copy_Shadowmaps(s, t, nullptr);
  // The result of copying the channels is the result of the whole call; by then the record and
  // maps are already copied.
  return Lv_Scene_Animation_Seam.copy_local_channels(s->anim_channels, &t->anim_channels, target, nullptr);
}

// Must run again whenever a light, its instance or the camera has moved, since the eye-space
// fields are only a result of the last call.
void xform_lights_to_eye_space(std::int16_t mode) {
  LX_Scene* scene = curr_scene;
  if (scene->shading == 271 || !scene->lights.head) return;
  for (Comm_Type* node = scene->lights.head; node; node = node->next) {
    LX_Light_Struct* l = LX_Light_Of(node);
    // Skipped lights keep the eye-space values of an earlier call.
    if (!l || !l->enabled || l->type == Lt_AMBIENT) continue;
    const Light_Frame frame(node, mode);
    if (l->shadow_maps && scene->shadows && scene->render_level != 409)
      Lv_Scene_Render_Seam.setup_shadowmaps_for_rendering(l);
    if (l->type == Lt_DIRECTION) {
      LdHVector d = frame.direction(l->location);
      LX_Normalize(&d.x);
      // The vector again turns as a normal, so it takes eye_to_world, the inverse of the matrix
      // used for points.
      norm_xform_tuple(&d.x, &d.x, &scene->eye_to_world);
      l->eye_direction = d;
      continue;
    }
    const auto to_eye = [&](const LdHVector& point) {
      LdHVector p = frame.point(point);
      xform_tuple(&p, &p, &scene->world_to_eye);
      return p;
    };
    const LdHVector p = to_eye(l->location);
    l->eye_location = p;
    // A point light needs nothing beyond its eye location.
    if (l->type != Lt_SPOT) continue;
    if (scene->shading != 376) Lx_Report_Error(LX_WARNING, "ERR_SPOT_GOUR", "xform_lights_to_eye_space()", node->name);
    if (l->dropoff > 0) {
      const LdHVector s = to_eye(l->shine_at);
      // Runs from the shine-at point back to the light: a light at (0, 0, 5) shining at the origin
      // gets (0, 0, 1). Both points are already in eye space, so an attached instance turns the
      // cone as well.
      LdHVector d{p.x - s.x, p.y - s.y, p.z - s.z, 1.0f};
      LX_Normalize(&d.x);
      l->eye_direction = d;
    }
  }
}

void list_lights(const char* name) {
  if (name) {
    if (Comm_Type* node = find_light(name)) list_light(node);
    return;
  }
  if (!curr_scene->lights.head) {
    more_printf("\nNo lights defined.\n");
    return;
  }
  more_printf("\nLights and their parameters:\n");
  for (Comm_Type* n = curr_scene->lights.head; n; n = n->next) list_light(n);
}

void list_light(Comm_Type* node) {
  const LX_Light_Struct* l = LX_Light_Of(node);
  more_printf("\t\"%s\" :\n", node->name);
  if (l->type == Lt_DIRECTION) {
    more_printf("\t\tDirectional light, vector = ");
    const LdVector v{l->location.x, l->location.y, l->location.z};
    LX_Print_Vector(&v, 1);
  } else if (l->type == Lt_POINT || l->type == Lt_SPOT) {
    more_printf(l->type == Lt_POINT ? "\t\tPoint light" : "\t\tSpot light");
    more_printf(" at (%.4f %.4f %.4f),\n", static_cast<double>(l->location.x), static_cast<double>(l->location.y),
                static_cast<double>(l->location.z));
    more_printf("\t\ta unity intensity distance of %.4f,\n", static_cast<double>(l->unity_distance));
    more_printf("\t\tand a light decay factor of %ld,\n", static_cast<long>(l->decay));
    more_printf("\t\tand a light decay distance divisor of %ld,\n", static_cast<long>(l->decay_divisor));
    if (l->type == Lt_SPOT && l->dropoff > 0) {
      more_printf("\t\tshines at ");
      const LdVector v{l->shine_at.x, l->shine_at.y, l->shine_at.z};
      LX_Print_Vector(&v, 1);
      more_printf("\t\twith a dropoff factor of %d,\n", l->dropoff);
      more_printf("\t\ta cutoff angle of %.4f.\n", static_cast<double>(l->cutoff));
      more_printf("\t\tand a delta angle of %.4f.\n", static_cast<double>(l->delta));
    }
  } else {
    more_printf("\t\tAmbient light\n");
  }
  more_printf("\t\ta colour of (%g %g %g).\n", static_cast<double>(l->colour.r), static_cast<double>(l->colour.g),
              static_cast<double>(l->colour.b));
  more_printf("\t\tand an intensity of %.2f\n", static_cast<double>(l->intensity));
  more_printf("\t\tLight enabled state is %s\n", LX_Token_Text(l->enabled ? Lt_ON : Lt_OFF));
  more_printf("\t\tBDF save flag is %s\n", LX_Token_Text(l->bdf_save ? Lt_ON : Lt_OFF));
  if (l->attached && l->attached_instance)
    more_printf("\t\tand is attached to instance \"%s\".\n", l->attached_instance->name);
  // Shadows, diffuse and specular parts and the matrix are not listed for an ambient light.
  if (l->type == Lt_AMBIENT) return;
  // Any value other than 271 and 487 is shown as ray tracing.
  const LdToken shadow = l->shadow_type == 271 ? Lt_OFF : l->shadow_type == 487 ? Lt_SHADOWMAP : Lt_RAYTRACE;
  more_printf("\t\tShadow type is %s\n", LX_Token_Text(shadow));
  more_printf("\t\tDiffuse colour computation is %s\n", LX_Token_Text(l->diffuse ? Lt_ON : Lt_OFF));
  more_printf("\t\tSpecular colour computation is %s\n", LX_Token_Text(l->specular ? Lt_ON : Lt_OFF));
  more_printf("\t\tCurrent transformation matrix:\n");
  if (node->matrix) show_matrix(node->matrix);
  if (l->shadow_maps) list_shadowmap_info(node);
}
