// Scene evaluation: every instance gets the matrix its transformation
// channels give at a time, every camera the look-from, look-at, up vector
// and window size its channels give. The channel-slot tables and the
// rotation and camera building blocks also serve key setting and the
// exporters' resampling.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

struct Camera_Type;

inline constexpr int LX_ANIM_SLOTS = 12;

// Instance slots: 0-2 X, Y, Z translate, 3 translate path, 4 timing path,
// 5-7 X, Y, Z rotate, 8 quaternion rotate, 9-11 X, Y, Z scale.
struct LX_Instance_Channel_Slots {
  LX_AnimChannel_Struct* channels[LX_ANIM_SLOTS];
  LX_AnimController_Struct* controllers[LX_ANIM_SLOTS];
  LX_AnimKeyframe_Node* keys[LX_ANIM_SLOTS];
  std::int32_t euler_order;  // of the Euler rotation channel, 0 when none
};

// Camera slots: 0-2 X, Y, Z translate, 3 translate path, 4 timing path,
// 5 look-at path, 6 look-at timing path, 7-9 X, Y, Z look-at, 10 roll, 11
// field of view.
struct LX_Camera_Channel_Slots {
  LX_AnimChannel_Struct* channels[LX_ANIM_SLOTS];
  LX_AnimController_Struct* controllers[LX_ANIM_SLOTS];
  LX_AnimKeyframe_Node* keys[LX_ANIM_SLOTS];
};

// Gather the channels of a chain and its descendants into the table
// (cleared at level 0); a later channel of one type overwrites an earlier.
void lx_anim_collect_instance_channels(int level, Comm_Type* chain, LX_Instance_Channel_Slots* slots);
void lx_anim_collect_camera_channels(int level, Comm_Type* chain, LX_Camera_Channel_Slots* slots);

// Poses every instance and camera of the current scene at its current time.
void LX_Anim_EvaluateScene();
// The instance's matrix at the time into out (which may be its own matrix).
void LX_Anim_EvaluateInstanceCTM(std::int32_t time, Comm_Type* instance, LdMatrix* out);
// What the instance's keys alone give at the time: scale, rotation and
// translation, without its local axes (identity where they give nothing).
// 0, with the identity, when it has no channels that move it.
int LX_Anim_EvaluateInstanceKeys(std::int32_t time, Comm_Type* instance, LdMatrix* out);
// The rotation part: 1 when out holds a rotation.
int lx_anim_evaluate_rotation(std::int32_t time, LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                              LX_AnimController_Struct* z, LX_AnimController_Struct* quaternion,
                              std::int32_t euler_order, LdMatrix* out);
// The same with search hints for the X, Y, Z and quaternion controllers
// (four slots, or null), for evaluating at rising times.
int lx_anim_evaluate_rotation_from(std::int32_t time, LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                   LX_AnimController_Struct* z, LX_AnimController_Struct* quaternion,
                                   std::int32_t euler_order, LX_AnimKeyframe_Node** hints, LdMatrix* out);
// Updates the camera record in place.
void LX_Anim_EvaluateCamera(std::int32_t time, Comm_Type* camera);
// controllers: the camera table's slots 0 to 10.
int lx_anim_evaluate_camera_vectors(std::int32_t time, LX_AnimController_Struct* const* controllers,
                                    float* look_from, float* look_at, float* up);
int lx_anim_evaluate_camera_fov(std::int32_t time, LX_AnimController_Struct* fov, float distance, float* width,
                                float* height);
