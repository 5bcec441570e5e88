// Key-list tools the channel and controller commands lean on: time extents
// of a key list, key reduction, resampling into other key forms, scene key
// statistics and the search for the nearest key time.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// No key seen: the extents keep these.
inline constexpr std::int32_t LX_ANIM_NO_EARLIEST = 268435455;
inline constexpr std::int32_t LX_ANIM_NO_LATEST = -999999;

// With reset set, starts from the empty extents; then widens them by every
// key of the list.
void LX_FindKeyframeListTimeExtents(const LX_AnimKeyframe_Node* first, std::int16_t reset, std::int32_t* earliest,
                                    std::int32_t* latest);
// Thins the list in place within the scene's reduction tolerances; the
// first and last keys stay.
void LX_ReduceKeys(LX_AnimKeyframe_Node** head, std::int32_t start, std::int32_t end, std::int32_t step,
                   std::int16_t angle_flag);

// Resamplers: new controller-less lists, one key per frame over the scene's
// resampling interval; 1 when a list holds keys.
int LX_ResampleXYZKeyframesToMotionPath(LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                        LX_AnimController_Struct* z, LX_AnimKeyframe_Node** path);
int LX_ResampleMotionChannelToXYZKeyframes(LX_AnimController_Struct* path, LX_AnimKeyframe_Node** x,
                                           LX_AnimKeyframe_Node** y, LX_AnimKeyframe_Node** z);
int LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct* rotation,
                                                                        LX_AnimKeyframe_Node** out);
int LX_ResampleSingleFloatKeyframes(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node** out);

// Key statistics of the current scene.
void LX_AnimRetrieveStatistics(LX_AnimStatistics* statistics);
// The nearest key time after (Lt_NEXT) or before (Lt_PREVIOUS) *time among
// the owners the flags select, stored in *time; LX_ANIM_NO_EARLIEST when
// there is none (*time unchanged).
std::int32_t LX_Anim_Find_Adjacent_Key(LdToken direction, std::int32_t* time, std::int32_t flags);
