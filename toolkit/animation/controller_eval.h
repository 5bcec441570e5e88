// Controller evaluation: the value of a controller at a time in ticks, one
// float, three floats or a rotation. Finds the keys that bracket the time,
// maps times outside the keys by the extrapolation modes, keeps the keys'
// derived values current and interpolates by the controller's type.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// 1 when a value was written to out (three floats; three components when
// the first key holds three, else only the first), 0 otherwise.
int LX_AnimEvaluateSingleValueController(float default_value, LX_AnimController_Struct* controller,
                                         std::int32_t time, float* out);
int LX_AnimEvaluateQuaternionValueController(LX_AnimController_Struct* controller, std::int32_t time,
                                             LdQuaternion* out);
// The same, for callers that evaluate one list at many nearby times: the
// search for the keys around the time starts at *hint (a key of the
// controller's list, or null for the first key) and leaves there the key
// that begins the segment used, so times in rising order cost one step
// each. A hint is only good while its key stays in the list.
int lx_anim_evaluate_single_from(float default_value, LX_AnimController_Struct* controller,
                                 LX_AnimKeyframe_Node** hint, std::int32_t time, float* out);
int lx_anim_evaluate_quaternion_from(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node** hint,
                                     std::int32_t time, LdQuaternion* out);
// True when the controller gives the same value, to the bit, at every time:
// it has no keys or one key (and is no noise controller), or, for a single
// value or vector controller of constant or linear interpolation, keys
// that all hold one finite value. Keys of one value on a spline are not
// steady: their curve is evaluated with rounding. With `rotation` only no
// key or one key counts, as rotations between keys are interpolated. A
// null controller is steady.
bool lx_anim_controller_is_steady(const LX_AnimController_Struct* controller, bool rotation);
// Tangents, rotation forms and absolute rotations of every key, for 1, 3 or
// 4 components; nothing while they are current.
void LX_ComputeKeyFrameDerivatives(LX_AnimController_Struct* controller, int components);
// A time outside the keys mapped by the extrapolation modes.
std::int32_t lx_anim_extrapolate_time(LX_AnimController_Struct* controller, std::int32_t time);
