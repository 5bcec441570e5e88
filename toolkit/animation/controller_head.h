// The head shared by the controller command and inquiry: Lt_CTRLRID and a
// controller node of this scene, or Lt_CTRLRNAME and its name.
#pragma once

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/arg_list.h"

// The controller, with *found 1; null after a report with *found 0.
LX_AnimController_Struct* lx_anim_controller_of_head(const char* caller, LX_Arg_List& list, LdInt* found);
// Reads a key selector (Lt_TIME, Lt_OFFSET, Lt_KFID) and its value.
// *add is set when Lt_TIME was followed by Lt_ADD (only when add is given;
// else the word after the time is handed back through *pending). 0, or 1
// after a report.
int lx_anim_read_key_selector(const char* caller, LX_Arg_List& list, LdToken* selector, std::intptr_t* value,
                              bool* add, const void** pending);
// The key at exactly that time, trying the controller's tail first.
LX_AnimKeyframe_Node* lx_anim_key_at_time(LX_AnimController_Struct* controller, std::int32_t time,
                                          std::int16_t report);
