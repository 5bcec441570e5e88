// The depth-first, parent-first walk of the instance hierarchy from the
// world instance: its state, its callbacks and the search and subset modes.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct Surface_Type;
struct LX_Walk_State;

// Action codes a node callback answers through the state's action field.
inline constexpr std::int16_t LX_WALK_GO_ON = 0;
inline constexpr std::int16_t LX_WALK_STOP = 1;
inline constexpr std::int16_t LX_WALK_SKIP_BELOW = 2;
inline constexpr std::int16_t LX_WALK_SKIP_OWN_CHILDREN = 3;
inline constexpr std::int16_t LX_WALK_SKIP_BELOW_ALL = 4;

// Called per node: the node is instance_stack[depth], its world matrix
// `matrix` (== &matrix_stack[depth]). Depths and levels are 32-bit: a
// hierarchy may be deeper than 32767 levels.
using LX_Walk_Callback = void (*)(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                                  LdMatrix* matrix, LdMatrix* matrix_stack);
// Told where a list of children begins (begin 1) and ends (begin 0).
using LX_Hierarchy_Callback = void (*)(std::int32_t level, std::int16_t begin, Comm_Type* node,
                                       std::int16_t object_children);

struct LX_Walk_State {
  // Node callbacks made (pseudo-nodes not counted); 32-bit, as trees of
  // more than 32767 nodes are common.
  std::int32_t count;
  std::int16_t action;  // answer of the last callback
  Surface_Type* found_surface;
  Comm_Type* search_target;
  Comm_Type* surface_source;
  Comm_Type* picked_source;
  std::uintptr_t path_key;
  std::int16_t hidden;
  LX_Hierarchy_Callback hierarchy_callback;
  std::uint8_t search;
  std::uint8_t in_subset;
  std::uint8_t stop;
  std::uint8_t has_sibling;
  std::uint8_t has_children;
  std::uint8_t empty_object;
  std::int32_t found_depth;  // -1 while not found
  std::int32_t depth;        // depth of the node being called back (world: 1)
  LdMatrix* matrix_stack;    // entry d: world matrix at depth d; entry 0 identity
  std::int32_t capacity;     // levels allocated in both stacks
  Comm_Type** instance_stack;
  std::intptr_t client_words[3];
};

int setup_walk_tree(LX_Walk_State** state);
void walk_tree(LX_Walk_State* state, std::int32_t depth, Comm_Type* node, int search, Comm_Type* subset_root,
               int subset, LX_Walk_Callback callback);
void finish_walk_tree(LX_Walk_State** state);
// Finishes the walk state at `state` on every way out of its scope, a
// shortage that unwinds through the walk included (an earlier
// finish_walk_tree leaves it nothing to do).
struct LX_Walk_Finisher {
  LX_Walk_State*& state;
  ~LX_Walk_Finisher() { finish_walk_tree(&state); }
};
void LX_Increase_WalkTree_Stack_Depth(LX_Walk_State* state);
int search_tree(LX_Walk_State** state, Comm_Type* target, LdMatrix* matrix_out, Surface_Type** surface_out);
