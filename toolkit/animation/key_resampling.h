// Key resampling for exporters: the scene's controllers evaluated once a
// frame into new key lists of the form a file format knows (Euler angles,
// quaternions, X, Y, Z tracks, a motion path, a camera's position and
// heading, pitch and bank), optionally thinned by key reduction.
//
// The range is the scene's animation range, or with the resampling
// interval Lt_KEYLISTEXTENTS the span of the given controllers' keys; the
// step is 4800 / frame rate ticks. The result lists belong to no
// controller: the caller owns and frees them (LX_Delete_All_AnimKeyframe_Nodes).
// Each resampler first empties every result head, and answers 1 when its
// lists hold keys, else 0.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

struct Camera_Type;

// Radians about X, Y and Z; Euler order 6 decomposes as heading, pitch,
// bank. Angle reduction applies.
int LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(LX_AnimController_Struct* rotation,
                                                                   std::int32_t euler_order,
                                                                   LX_AnimKeyframe_Node** x,
                                                                   LX_AnimKeyframe_Node** y,
                                                                   LX_AnimKeyframe_Node** z);
// A three-component controller split into single values.
int LX_ResampleMotionChannelToXYZKeyframes(LX_AnimController_Struct* path, LX_AnimKeyframe_Node** x,
                                           LX_AnimKeyframe_Node** y, LX_AnimKeyframe_Node** z);
// Up to three single-value controllers (at least one) joined into vector
// keys; a missing component is 0.
int LX_ResampleXYZKeyframesToMotionPath(LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                        LX_AnimController_Struct* z, LX_AnimKeyframe_Node** path);
// Quaternion keys with relative rotations from a quaternion or angle-axis
// controller.
int LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct* rotation,
                                                                       LX_AnimKeyframe_Node** quaternion);
// Quaternion keys from up to three Euler angle controllers (at least one)
// turning in the given order.
int LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct* x,
                                                                   LX_AnimController_Struct* y,
                                                                   LX_AnimController_Struct* z,
                                                                   std::int32_t euler_order,
                                                                   LX_AnimKeyframe_Node** quaternion);
// One key at each frame where the controller gives a value.
int LX_ResampleSingleFloatKeyframes(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node** values);

// The camera's position and its pitch (about X), heading (about Y) and
// bank (about Z) in radians, from its eleven controllers in camera-slot
// order: position X, Y, Z, position path, position timing path, look-at X,
// Y, Z, look-at path, look-at timing path, roll (any may be null). With
// mirror set the eye space's Z axis is turned over. results: six heads.
int LX_ResampleCameraMovementKeyframesToEulerKeyframes(std::int16_t mirror, const Camera_Type* camera,
                                                       LX_AnimController_Struct* const* controllers,
                                                       LX_AnimKeyframe_Node** const* results);

// Angles that step by a whole turn between keys are put back on their
// neighbour, and a list lying wholly on plus or minus one turn becomes 0.
void lx_unwrap_resampled_angles(LX_AnimKeyframe_Node* first);

// The resampling step of the scene's frame rate in ticks, at least 1.
std::int32_t lx_anim_resample_step();

// Set (the default), a track that cannot change over the range (its
// controllers steady, lx_anim_controller_is_steady) is evaluated once, and
// when its lists are reduced only the keys the reduction can keep are
// made, with the lists every frame's evaluation and reduction would give.
// Cleared, every frame is evaluated and reduced (for the tests that
// compare the two).
extern bool lx_anim_resample_steady_tracks;
// How many resamplings made only the keys their reduction can keep.
extern long lx_anim_steady_resamplings;
