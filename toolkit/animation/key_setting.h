// Recording an instance's placement or a camera's view as keys at a time on
// the node's standard channel tree, and deleting such keys; the per-channel
// steps behind Lx_AnimSetKey and Lx_AnimDeleteKeys.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/arg_list.h"

// What one call did: keys added and changed, and whether some controller
// got its first key (setting) or lost its last (deleting).
struct LX_Key_Counters {
  std::int16_t added = 0;
  std::int16_t changed = 0;
  std::int16_t controller_flag = 0;
};

// A value to store in a key: kind Lt_VALUE (value[0]), Lt_VECTORVALUE
// (value), Lt_QUATVALUE (rotation, absolute) or Lt_ANGLEAXISVALUE (axis,
// angle).
struct LX_Key_Value {
  LdToken kind;
  float value[3];
  LdQuaternion rotation;
  LdVector axis;
  double angle;
};

// channel Lt_ALL (the axis flags then do not matter), Lt_TRANSLATE,
// Lt_ROTATE or Lt_SCALE (instances), Lt_TRANSLATE, Lt_LOOKAT, Lt_ROLL or
// Lt_FOV (cameras). Keys added plus keys changed.
std::int16_t LX_Anim_SetInstanceKeyframes(LdToken channel, std::int16_t x, std::int16_t y, std::int16_t z,
                                          std::int32_t time, Comm_Type* instance);
std::int16_t LX_Anim_SetCameraKeyframes(LdToken channel, std::int16_t x, std::int16_t y, std::int16_t z,
                                        std::int32_t time, Comm_Type* camera);
// Deletes the key at the time, or with all_times every key, of the chosen
// channels; the number of channel deletions.
std::int16_t LX_Anim_DeleteInstanceKeyframes(LdToken channel, std::int16_t all_times, std::int16_t x,
                                             std::int16_t y, std::int16_t z, std::int32_t time, Comm_Type* instance);
std::int16_t LX_Anim_DeleteCameraKeyframes(LdToken channel, std::int16_t all_times, std::int16_t x, std::int16_t y,
                                           std::int16_t z, std::int32_t time, Comm_Type* camera);

// One channel's key at the time (a controller and a key at time 0 are made
// when missing).
void lx_anim_set_channel_key(Comm_Type* channel, std::int32_t time, const LX_Key_Value& value,
                             LX_Key_Counters* counters);
// Stores the value in the key unless it is value-locked.
void lx_anim_set_key_value(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                           const LX_Key_Value& value);
void lx_anim_delete_channel_keys(std::int16_t all_times, Comm_Type* channel, std::int32_t time,
                                 std::int16_t* count, LX_Key_Counters* counters);

// The optional axis list after a channel keyword: Lt_XAXIS, Lt_YAXIS,
// Lt_ZAXIS up to a separator or the end (stored in *terminator); all three
// when none is named. 0, or 1 after ERR_BAD_TOKEN_LIST.
int LX_Parse_OptionalAxesOptions(const char* caller, LdToken channel, std::int16_t* x, std::int16_t* y,
                                 std::int16_t* z, LdToken* terminator, LX_Arg_List& list);

// The auto-record calls of the scene's transform and camera commands: a
// key of the channel at the current time, Lx_AnimSetKey without a count.
void LX_Anim_Record_Instance_Key(const char* instance, LdToken channel);
void LX_Anim_Record_Camera_Key(const char* camera, LdToken channel);
