// Lx_Compute_Worldspace_Extents: the world-space box around every visible
// instance of the scene, optionally only the shadow casters or the picked
// instances. Exporters write it into their file headers.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

namespace {

constexpr const char* kCaller = "Lx_Compute_Worldspace_Extents()";

struct Extents_Walk {
  bool shadow_casters_only = false;
  bool picked_only = false;
  float* box = nullptr;  // running box, null while nothing was seen
};

// Merges a box in the object's space, taken to world space by matrix.
void merge(Extents_Walk& walk, const float* local, const LdMatrix* matrix) {
  float world[8];
  FindBoundingBoxExtents(local, world, matrix);
  BB_Union(&walk.box, world);
}

void extents_callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth, LdMatrix* matrix,
                      LdMatrix*) {
  auto& walk = *reinterpret_cast<Extents_Walk*>(state->client_words[0]);
  Comm_Type* instance = instance_stack[depth];
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  const std::int16_t flags = rec->attributes ? rec->attributes->flags : 0;
  if (walk.shadow_casters_only && !(flags & LX_ATTR_CASTS_SHADOWS)) return;
  if (walk.picked_only && (Lv_Scene_Raytrace_Seam.current_pick_type() != Lt_INSTANCE || !curr_scene->inherited_picked)) return;
  if (flags & LX_ATTR_HIDDEN) return;
  if ((flags & LX_ATTR_INHERIT_HIDDEN) && state->hidden) return;
  Comm_Type* master = rec->master;
  if (!master) return;
  const LX_Object_Struct* object = LX_Object_Of(master);
  if (!object->primitives) return;
  if (object->bbox) {
    merge(walk, object->bbox, matrix);
    return;
  }
  // Each primitive's box on its own: tighter than their union once rotated.
  for (LX_Prim_Node* prim = object->primitives; prim; prim = prim->next) {
    if (prim->kind == LX_PRIM_SURFACE) continue;
    float local[8];
    if (LX_Prim_Box(prim, local)) merge(walk, local, matrix);
  }
}

// The options; 0, or 1 after a report.
int parse_options(LX_Arg_List& list, Extents_Walk& walk) {
  for (;;) {
    LdToken token = nullptr;
    const int step = LX_Next_Option(kCaller, list, &token);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    if (token == Lt_EXCLUDENSCI) {
      walk.shadow_casters_only = true;
    } else if (token == Lt_SELECTED) {
      std::int16_t on = 0;
      if (LX_Parse_OnOff(kCaller, list.next(), &on, token)) return 1;
      walk.picked_only = on != 0;
    } else {
      if (LX_ShowError_And_SkiptoNext(kCaller, token, list)) return 1;
      continue;
    }
    const int after = LX_After_Values(kCaller, list, token);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}

}  // namespace

int Lx_Compute_Worldspace_Extents(LdVector* minimum, LdVector* maximum, ...) {
  LX_Init_Lx_Function(kCaller);
  Extents_Walk walk;
  va_list ap;
  va_start(ap, maximum);
  LX_Arg_List list(ap);
  const int bad = parse_options(list, walk);
  va_end(ap);
  if (bad) return 1;

  // The walk resets the scene's walking state; a caller may be inside a walk.
  Surface_Type* saved_surface = curr_scene->curr_surface;
  const std::int16_t saved_picked = curr_scene->inherited_picked;
  LX_Walk_State* state = nullptr;
  const LX_Walk_Finisher finisher{state};
  setup_walk_tree(&state);
  state->client_words[0] = reinterpret_cast<std::intptr_t>(&walk);
  walk_tree(state, 1, curr_scene->world, 0, nullptr, 0, extents_callback);
  finish_walk_tree(&state);
  curr_scene->curr_surface = saved_surface;
  curr_scene->inherited_picked = saved_picked;

  constexpr float kLargest = std::numeric_limits<float>::max();
  LdVector lo{-kLargest, -kLargest, -kLargest}, hi{kLargest, kLargest, kLargest};
  if (walk.box) {
    lo = {walk.box[0], walk.box[1], walk.box[2]};
    hi = {walk.box[4], walk.box[5], walk.box[6]};
    std::free(walk.box);
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
  return 0;
}
