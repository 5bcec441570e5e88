// Lx_Walk_Tree, the public walk: one information record per level of the
// hierarchy for the client's function, object pseudo-nodes for master
// objects without primitives, and the search and subset modes.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/scene/walk_internal.h"

namespace {

// The walk hands each visited node to the client as a record in an array indexed by depth minus
// one, which starts at four levels and grows on demand. The array's address and length travel in
// the walk state's first two client words, because the node callback may replace the array while
// the walk runs. Lx_Walk_Tree therefore takes the address back from the state before it frees
// anything. A search makes a single callback for the instance found, while the full and subset
// modes leave the calls to walk_tree.
constexpr std::int32_t kInfoStep = 4;

LX_Walk_Tree_Info* info_array(LX_Walk_State* s) { return reinterpret_cast<LX_Walk_Tree_Info*>(s->client_words[0]); }

// Combines the walk state, the scene's current surface and the node's own record, so the first two
// must already be set for this node. A node state of -1 marks an object; anything else is read as
// an instance.
void fill(LX_Walk_Tree_Info* r, LX_Walk_State* s, Comm_Type* node, std::int32_t depth, LdMatrix* matrix) {
  const bool object = node->state == -1;
  Surface_Type* surface = curr_scene->curr_surface;
  r->name = node->name;
  r->path_key = s->path_key;
  r->depth = depth;
  r->has_sibling = s->has_sibling;
  r->has_children = s->has_children;
  r->walk_empty_object = s->empty_object;
  r->world_matrix = *matrix;
  r->local_matrix = *node->matrix;
  r->node = node;
  r->picked_source_node = s->picked_source;
  r->instance_stack = s->instance_stack;
  r->current_surface = surface;
  r->matrix = matrix;
  r->inherited_hidden = s->hidden ? 1 : 0;
  r->surface_name = surface ? surface->name : nullptr;
  r->surface_source = s->surface_source ? s->surface_source->name : nullptr;
  // With no surface source the name is null and the kind still reads Lt_INSTANCE, so the kind
  // means something only beside a non-null name.
  r->surface_source_kind = (s->surface_source && s->surface_source->state == -1) ? Lt_OBJECT : Lt_INSTANCE;
  if (object) {
    LX_Object_Struct* rec = LX_Object_Of(node);
    r->no_object = 0;
    r->empty_object = rec->primitives ? 0 : 1;
    r->picked = 0;
    r->picked_ancestor = nullptr;
    r->opened = rec->opened;
    r->hidden = 0;
    r->active_channels = 0;
    r->axes = nullptr;
  } else {
    LX_Instance_Struct* rec = LX_Instance_Of(node);
    r->no_object = rec->master ? 0 : 1;
    r->empty_object = 0;
    r->picked = curr_scene->inherited_picked;
    r->picked_ancestor = s->picked_source ? s->picked_source->name : nullptr;
    r->opened = rec->opened;
    r->hidden = rec->attributes->flags & LX_ATTR_HIDDEN;
    std::int16_t active = 0;
    Lv_Scene_Animation_Seam.has_active_channels(&active, 0, rec->anim_channels);
    r->active_channels = active ? 1 : 0;
    r->axes = rec->axes;
  }
}

}  // namespace

void LX_Walk_Tree_Local_Callback(LX_Walk_State* s, Comm_Type** instance_stack, std::int32_t depth, LdMatrix* matrix,
                                 LdMatrix*) {
  LX_Walk_Tree_Info* records = info_array(s);
  auto length = static_cast<std::int32_t>(s->client_words[1]);
  // Growth comes one level before the array is full: at depth 4 with length 4 it becomes 8. A
  // search may land far deeper at once: depth 20 with length 4 gives 4 + 17 = 21.
  if (depth >= length) {
    // Doubling: a deep chain costs log n copies of the records, not n / 4.
    const std::int32_t grown = length + std::max({kInfoStep, depth - length + 1, length});
    auto* bigger = static_cast<LX_Walk_Tree_Info*>(
        LX_Alloc_Mem("Lx_Walk_Tree()", 1, 0, sizeof(LX_Walk_Tree_Info) * static_cast<std::size_t>(grown)));
    std::memcpy(bigger, records, sizeof(LX_Walk_Tree_Info) * static_cast<std::size_t>(length));
    std::free(records);
    records = bigger;
    length = grown;
    // The copied records still name the old block, so every base is rewritten, not just those of
    // the new levels. Record pointers kept from earlier calls are invalid after this.
    for (std::int32_t i = 0; i < length; ++i) records[i].array_base = records;
    s->client_words[0] = reinterpret_cast<std::intptr_t>(records);
    s->client_words[1] = length;
  }
  LX_Walk_Tree_Info* r = &records[depth - 1];
  // Brings the client's function and parameters down from the first record; fill then overwrites
  // the node's fields. This happens on every visit, so what a deeper record held before is lost.
  if (depth >= 2) *r = records[0];
  fill(r, s, instance_stack[depth], depth, matrix);
  if (!s->search) {
    // Starts as LX_WALK_GO_ON, so a missing client function, or one that leaves the action alone,
    // continues the walk.
    int action = 0;
    if (r->client_function) r->client_function(r, &action);
    s->action = static_cast<std::int16_t>(action);
    if (action == LX_WALK_STOP) s->stop = 1;
  }
}

// Returns 1 with a count of -1 for bad arguments, otherwise 0. A search that finds nothing is no
// failure: it returns 0 with a count of 0. The optional arguments are either a null, or a mode
// token, an instance name and a null.
int Lx_Walk_Tree(int* count, std::int32_t param1, std::int32_t param2, LX_Walk_Tree_Function function, ...) {
  static const char* const caller = "Lx_Walk_Tree()";
  LX_Init_Lx_Function(caller);
  auto* records = static_cast<LX_Walk_Tree_Info*>(
      LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Walk_Tree_Info) * static_cast<std::size_t>(kInfoStep)));
  for (std::int32_t i = 0; i < kInfoStep; ++i) records[i].array_base = records;
  records[0].param1 = param1;
  records[0].param2 = param2;
  records[0].client_function = function;

  auto fail = [&](LX_Walk_Tree_Info* array) {
    if (count) *count = -1;
    std::free(array);
    return 1;
  };

  LdToken mode = nullptr;
  Comm_Type* instance = nullptr;
  va_list ap;
  va_start(ap, function);
  const void* word = va_arg(ap, const void*);
  if (word) {
    LdToken token = LX_Lookup_Token(caller, word);
    if (!token) {
      va_end(ap);
      return fail(records);
    }
    if (token != Lt_SUBSET && token != Lt_SEARCH) {
      va_end(ap);
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, token);
      return fail(records);
    }
    mode = token;
    const char* name = va_arg(ap, const char*);
    const void* end = va_arg(ap, const void*);
    if (end) {
      va_end(ap);
      // The word may be anything: name it only when it is a keyword.
      const char* what = LX_Is_Token(end) ? static_cast<const char*>(end) : "a value";
      Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED", caller, what, token);
      return fail(records);
    }
    if (!LX_Check_Name(caller, name, 0) || !(instance = find_instance(name))) {
      va_end(ap);
      return fail(records);
    }
  }
  va_end(ap);

  // A client's walk may run inside another walk's callback: keep the
  // scene's walk working state as the outer walk left it.
  Surface_Type* saved_surface = curr_scene->curr_surface;
  const std::int16_t saved_picked = curr_scene->inherited_picked;

  LX_Walk_State* state = nullptr;
  // Holds a reference to the pointer, so it sees the state that is created later.
  const LX_Walk_Finisher finisher{state};
  std::int32_t walked = 0;
  if (mode == Lt_SEARCH) {
    LdMatrix world;
    // The surface found goes straight into the scene, where fill reads it.
    if (search_tree(&state, instance, &world, &curr_scene->curr_surface)) {
      state->depth = state->found_depth;
      state->count = 1;
      // While this flag is set the callback fills the record but does not call the client.
      state->search = 0;
      state->instance_stack[state->depth] = instance;
      state->client_words[0] = reinterpret_cast<std::intptr_t>(records);
      state->client_words[1] = kInfoStep;
      // The matrix is a local here, so the record's matrix pointer lasts only for the client's
      // call; world_matrix is a copy.
      LX_Walk_Tree_Local_Callback(state, state->instance_stack, state->depth, &world, state->matrix_stack);
      walked = state->count;
    }
  } else {
    setup_walk_tree(&state);
    state->client_words[0] = reinterpret_cast<std::intptr_t>(records);
    state->client_words[1] = kInfoStep;
    walk_tree(state, 1, curr_scene->world, 0, instance, instance ? 1 : 0, LX_Walk_Tree_Local_Callback);
    walked = state->count;
  }
  // Must precede finish_walk_tree, which ends the state. After a search without a result the first
  // array is still the one to free.
  if (state && state->client_words[0]) records = info_array(state);
  if (count) *count = walked;
  finish_walk_tree(&state);
  std::free(records);
  curr_scene->curr_surface = saved_surface;
  curr_scene->inherited_picked = saved_picked;
  return 0;
}
