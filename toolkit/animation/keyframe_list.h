// Keyframe lists: a controller's keys in ascending time order, doubly
// linked from the controller's first-key field (or from any loose head that
// resampling and reduction build). Creating, inserting, unlinking, deleting,
// finding and moving keys, keeping the controller's tail pointer and its
// derived-current flag right.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// A zeroed key at the time with the scene's default tangent types, put in
// the list in place of any key already at that time (those are freed).
LX_AnimKeyframe_Node* LX_Alloc_AnimKeyframe_Node(LX_AnimController_Struct* controller, std::int32_t time,
                                                 LX_AnimKeyframe_Node** head);
// Inserts a detached key in time order. With replace set every key at the
// same time leaves the list (unlinked, not freed) and *displaced receives
// them, the last met first, linked through `next`; without it the new key
// goes first among equal times and *displaced receives the key met at that
// time. Null when no key had the time.
void lx_anim_insert_keyframe(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                             LX_AnimKeyframe_Node** head, std::int16_t replace,
                             LX_AnimKeyframe_Node** displaced);
void lx_anim_unlink_keyframe(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                             LX_AnimKeyframe_Node** head);
void LX_Delete_AnimKeyframe_Node(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                                 LX_AnimKeyframe_Node** head);
// Keeps the neighbours' rotations and derived values right before key goes.
void lx_anim_prepare_key_removal(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* previous,
                                 LX_AnimKeyframe_Node* key, LX_AnimKeyframe_Node* next);
// Called before the controller's type becomes new_type.
void LX_AnimControllerHasChanged(LX_AnimController_Struct* controller, LdToken new_type);
// selector Lt_TIME (value: ticks), Lt_OFFSET (0-based position) or Lt_KFID
// (value: the key's address). Null when nothing is found, after a report
// when report is set.
LX_AnimKeyframe_Node* LX_Anim_Find_Keyframe(LX_AnimController_Struct* controller, LdToken selector,
                                            std::intptr_t value, std::int16_t report);
// Moves a key to another time; `replace` and *displaced as for
// lx_anim_insert_keyframe.
void LX_Anim_Move_KeyFrameInTime(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                                 std::int32_t time, LX_AnimKeyframe_Node** head, std::int16_t replace,
                                 LX_AnimKeyframe_Node** displaced);
