// The tree walk: depth first, parent first, from the world instance, with a
// matrix stack of world matrices, an instance stack of the path, and the
// surface, picked and hidden state each node inherits. A node callback
// steers the walk through the state's action field; a hierarchy callback
// hears where child lists begin and end. Search and subset modes. The walk
// keeps its path on a stack of frames of its own, not on the call stack.
#include "toolkit/scene/walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk_internal.h"

namespace {

constexpr std::int32_t kStackStep = 4;

// What a node's descendants inherit, saved around callbacks and children.
struct Inherited {
  Comm_Type* surface_source;
  Comm_Type* picked_source;
  std::int16_t hidden;
  Surface_Type* surface;
  std::int16_t picked;
};

Inherited save(const LX_Walk_State* s) {
  return {s->surface_source, s->picked_source, s->hidden, curr_scene->curr_surface, curr_scene->inherited_picked};
}

void restore(LX_Walk_State* s, const Inherited& v) {
  s->surface_source = v.surface_source;
  s->picked_source = v.picked_source;
  s->hidden = v.hidden;
  curr_scene->curr_surface = v.surface;
  curr_scene->inherited_picked = v.picked;
}

void hierarchy(LX_Walk_State* s, std::int32_t level, std::int16_t begin, Comm_Type* node, std::int16_t objects) {
  if (s->hierarchy_callback) s->hierarchy_callback(level, begin, node, objects);
}

// c = a x b for row-vector matrices (a applied first).
void multiply(const LdMatrix& a, const LdMatrix& b, LdMatrix& c) {
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      c.m[r][k] = a.m[r][0] * b.m[0][k] + a.m[r][1] * b.m[1][k] + a.m[r][2] * b.m[2][k] + a.m[r][3] * b.m[3][k];
}

bool found(const LX_Walk_State* s) { return s->found_depth != -1; }

}  // namespace

int setup_walk_tree(LX_Walk_State** state) {
  if (!*state) *state = static_cast<LX_Walk_State*>(LX_Alloc_Mem("setup_walk_tree()", 1, 0, sizeof(LX_Walk_State)));
  LX_Walk_State* s = *state;
  if (!s->matrix_stack) {
    s->capacity = kStackStep;
    s->matrix_stack = static_cast<LdMatrix*>(LX_Alloc_Mem("setup_walk_tree()", 1, 0, sizeof(LdMatrix) * kStackStep));
    s->instance_stack =
        static_cast<Comm_Type**>(LX_Alloc_Mem("setup_walk_tree()", 1, 0, sizeof(Comm_Type*) * kStackStep));
  }
  Comm_Type* world = curr_scene->instances.head;
  s->matrix_stack[0] = {};
  for (int i = 0; i < 4; ++i) s->matrix_stack[0].m[i][i] = 1.0f;
  s->instance_stack[0] = world;
  s->action = 0;
  s->in_subset = 0;
  s->stop = 0;
  s->search = 0;
  s->found_depth = -1;
  s->search_target = nullptr;
  curr_scene->curr_surface = LX_Default_Surface();
  s->surface_source = world;
  s->picked_source = world;
  s->hidden = world ? (LX_Instance_Of(world)->attributes->flags & LX_ATTR_HIDDEN) : 0;
  curr_scene->inherited_picked = world ? LX_Instance_Of(world)->picked : 0;
  s->found_surface = LX_Default_Surface();
  s->count = 0;
  s->empty_object = 0;
  s->has_sibling = 0;
  s->has_children = 1;
  s->hierarchy_callback = nullptr;
  s->path_key = reinterpret_cast<std::uintptr_t>(world);
  return 0;
}

void finish_walk_tree(LX_Walk_State** state) {
  if (!*state) return;
  std::free((*state)->matrix_stack);
  std::free((*state)->instance_stack);
  std::free(*state);
  *state = nullptr;
}

// Doubles (at least kStackStep more): a chain n levels deep then costs
// log n copies of the stacks, not n / 4.
void LX_Increase_WalkTree_Stack_Depth(LX_Walk_State* s) {
  const std::int32_t capacity = s->capacity + std::max(kStackStep, s->capacity);
  auto* matrices = static_cast<LdMatrix*>(LX_Alloc_Mem("LX_Increase_WalkTree_Stack_Depth()", 1, 0,
                                                       sizeof(LdMatrix) * static_cast<std::size_t>(capacity)));
  auto* nodes = static_cast<Comm_Type**>(LX_Alloc_Mem("LX_Increase_WalkTree_Stack_Depth()", 1, 0,
                                                      sizeof(Comm_Type*) * static_cast<std::size_t>(capacity)));
  std::memcpy(matrices, s->matrix_stack, sizeof(LdMatrix) * static_cast<std::size_t>(s->capacity));
  std::memcpy(nodes, s->instance_stack, sizeof(Comm_Type*) * static_cast<std::size_t>(s->capacity));
  std::free(s->matrix_stack);
  std::free(s->instance_stack);
  s->matrix_stack = matrices;
  s->instance_stack = nodes;
  s->capacity = capacity;
}

namespace {

// Where a node's visit resumes: the walk keeps one frame per level on a
// stack of its own, so that a hierarchy of any depth costs heap, not call
// stack.
enum class Step { enter, master_child, master_back, master_done, own, own_child, own_back, skip, end };

struct Frame {
  Comm_Type* node;
  std::int32_t d;
  Step step = Step::enter;
  bool top = false;
  Comm_Type* master = nullptr;
  std::int32_t m = 0;           // 1 when the master object was called back as a pseudo-node
  std::uintptr_t master_key{};  // the path key before the master object's children
  Comm_Type* link = nullptr;    // the child link being walked
  Inherited saved{};            // what the child being walked may not change
  std::uintptr_t key{};
};

// The visit of one node up to its children: prologue, node callback, search
// hit. The next step of the frame.
Step enter(LX_Walk_State* s, Frame& f, int search, Comm_Type* subset_root, int subset, LX_Walk_Callback callback) {
  Comm_Type* node = f.node;
  const std::int32_t d = f.d;
  f.top = d == 1 && !search;
  if (f.top) hierarchy(s, 1, 1, nullptr, 0);
  // Room for this level and the pseudo-node level below it.
  while (d + 1 >= s->capacity) LX_Increase_WalkTree_Stack_Depth(s);
  s->action = 0;
  if (node == subset_root && subset) s->in_subset = 1;
  s->path_key += reinterpret_cast<std::uintptr_t>(node);

  LX_Instance_Struct* rec = LX_Instance_Of(node);
  if (curr_scene->curr_surface && !curr_scene->curr_surface->pass_to_children) {
    curr_scene->curr_surface = LX_Default_Surface();
    s->surface_source = node;
  }
  Surface_Type* surface = nullptr;
  if (Comm_Type* source = DetermineCurrSurfaceOfInstance(node, &surface)) {
    curr_scene->curr_surface = surface;
    s->surface_source = source;
  }
  if (!curr_scene->inherited_picked && rec->picked) {
    curr_scene->inherited_picked = 1;
    s->picked_source = node;
  }
  const std::int16_t flags = rec->attributes->flags;
  if (flags & LX_ATTR_INHERIT_HIDDEN) {
    if (s->hidden == 0 && (flags & LX_ATTR_HIDDEN)) s->hidden = 1;
  } else {
    s->hidden = flags & LX_ATTR_HIDDEN;
  }
  multiply(*node->matrix, s->matrix_stack[d - 1], s->matrix_stack[d]);
  s->instance_stack[d] = node;
  f.master = rec->master;
  const bool local = callback == LX_Walk_Tree_Local_Callback;

  if ((!search || local) && (!subset || s->in_subset)) {
    const Inherited saved = save(s);
    if (callback) {
      s->has_children = node->children != nullptr;
      s->empty_object = f.master && !LX_Object_Of(f.master)->primitives;
      s->depth = d;
      s->count += 1;
      s->action = 0;
      callback(s, s->instance_stack, d, &s->matrix_stack[d], s->matrix_stack);
      if (s->action == LX_WALK_STOP) s->stop = 1;
    }
    restore(s, saved);
    if (s->stop) return Step::end;
    if (s->action == LX_WALK_SKIP_BELOW || s->action == LX_WALK_SKIP_BELOW_ALL) return Step::skip;
  }

  if (search && node == s->search_target) {
    s->found_depth = d;
    s->found_surface = curr_scene->curr_surface;
    return Step::end;
  }
  if (!f.master) return Step::own;

  Comm_Type* master = f.master;
  f.master_key = s->path_key;
  Comm_Type* links = master->children;
  if (local && !LX_Object_Of(master)->primitives && (!subset || s->in_subset)) {
    hierarchy(s, d + 1, 1, master, 1);
    const Inherited saved = save(s);
    s->empty_object = 0;
    s->has_children = links != nullptr;
    s->has_sibling = 0;
    s->matrix_stack[d + 1] = s->matrix_stack[d];
    s->instance_stack[d + 1] = master;
    s->depth = d + 1;
    s->action = 0;
    s->path_key += reinterpret_cast<std::uintptr_t>(master);
    callback(s, s->instance_stack, d + 1, &s->matrix_stack[d + 1], s->matrix_stack);
    if (s->action == LX_WALK_STOP) s->stop = 1;
    restore(s, saved);
    f.m = 1;
  }
  if (s->stop || s->action == LX_WALK_SKIP_BELOW) {
    s->path_key = f.master_key;
    if (f.m) hierarchy(s, d + 1, 0, master, 1);
    return Step::skip;
  }
  if (!links) return Step::master_done;
  hierarchy(s, d + f.m + 1, 1, node, 0);
  f.link = links;
  return Step::master_child;
}

// Saves what the child of f.link may not change; its frame comes next.
Frame descend(LX_Walk_State* s, Frame& f, std::int32_t child_depth, Step back) {
  s->has_sibling = f.link->next != nullptr;
  f.saved = save(s);
  f.key = s->path_key;
  f.step = back;
  Frame child{static_cast<Comm_Type*>(f.link->payload), child_depth};
  return child;
}

void come_back(LX_Walk_State* s, Frame& f) {
  restore(s, f.saved);
  s->path_key = f.key;
  f.link = f.link->next;
}

}  // namespace

void walk_tree(LX_Walk_State* s, std::int32_t d, Comm_Type* node, int search, Comm_Type* subset_root, int subset,
               LX_Walk_Callback callback) {
  if (d == 0 && search) {
    s->found_depth = -1;
    s->search_target = node;
    s->search = 1;
    d = 1;
    node = curr_scene->world;
  }
  std::vector<Frame> frames;
  frames.push_back({node, d});
  while (!frames.empty()) {
    Frame& f = frames.back();
    switch (f.step) {
      case Step::enter:
        if (!f.node || (search && found(s)) || s->stop) {
          frames.pop_back();
          break;
        }
        f.step = enter(s, f, search, subset_root, subset, callback);
        break;
      case Step::master_child:
        if (!f.link) {
          f.step = Step::master_done;
          break;
        }
        frames.push_back(descend(s, f, f.d + f.m + 1, Step::master_back));
        break;
      case Step::master_back:
        come_back(s, f);
        if (search && found(s)) {
          s->path_key = f.master_key;
          hierarchy(s, f.d + f.m + 1, 0, f.node, 0);
          if (f.m) hierarchy(s, f.d + 1, 0, f.master, 1);
          frames.pop_back();
          break;
        }
        f.step = Step::master_child;
        break;
      case Step::master_done:
        if (f.master->children) hierarchy(s, f.d + f.m + 1, 0, f.node, 1);
        if (f.m) hierarchy(s, f.d + 1, 0, f.master, 1);
        s->path_key = f.master_key;
        f.step = Step::own;
        break;
      case Step::own:
        if (s->action == LX_WALK_SKIP_BELOW_ALL || s->action == LX_WALK_SKIP_OWN_CHILDREN || !f.node->children) {
          f.step = Step::skip;
          break;
        }
        hierarchy(s, f.d + 1, 1, f.node, 0);
        f.link = f.node->children;
        f.step = Step::own_child;
        break;
      case Step::own_child:
        if (!f.link) {
          hierarchy(s, f.d + 1, 0, f.node, 0);
          f.step = Step::skip;
          break;
        }
        frames.push_back(descend(s, f, f.d + 1, Step::own_back));
        break;
      case Step::own_back:
        come_back(s, f);
        if ((search && found(s)) || s->stop) {
          hierarchy(s, f.d + 1, 0, f.node, 0);
          f.step = Step::end;
          break;
        }
        f.step = Step::own_child;
        break;
      case Step::skip:
        if (f.node == subset_root && subset) s->stop = 1;
        f.step = Step::end;
        break;
      case Step::end:
        if (f.top) hierarchy(s, 1, 0, nullptr, 0);
        frames.pop_back();
        break;
    }
  }
}

int search_tree(LX_Walk_State** state, Comm_Type* target, LdMatrix* matrix_out, Surface_Type** surface_out) {
  *state = nullptr;
  setup_walk_tree(state);
  walk_tree(*state, 0, target, 1, nullptr, 0, nullptr);
  LX_Walk_State* s = *state;
  if (s->found_depth == -1) {
    *matrix_out = {};
    for (int i = 0; i < 4; ++i) matrix_out->m[i][i] = 1.0f;
  } else {
    *matrix_out = s->matrix_stack[s->found_depth];
  }
  if (surface_out) *surface_out = s->found_surface;
  return s->found_depth == -1 ? 0 : 1;
}
