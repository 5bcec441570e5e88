// The node callback of Lx_Walk_Tree, which the walk treats specially: it
// also sees object pseudo-nodes and is called in Lx_Walk_Tree's search.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Walk_State;
struct Comm_Type;

void LX_Walk_Tree_Local_Callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                                 LdMatrix* matrix, LdMatrix* matrix_stack);
