// TCB controllers: Kochanek-Bartels tangents from each key's tension,
// continuity and bias, the ease-from/ease-to remapping of the segment
// parameter, cubic Hermite interpolation of value keys, and the inner
// control quaternions of rotation keys. Keys are read and written in place.
#pragma once

#include "toolkit/animation/anim_records.h"

// In and out tangents of a key from its neighbours (a missing neighbour is
// taken from the other end of the list, the scene's animation range closing
// the loop).
void LX_TCBCompDeriv(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count);
// Out tangent of the first of three or more keys (its next key's in tangent
// must be computed).
void LX_TCBCompFirstDeriv(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count);
// In tangent of the last of three or more keys (its previous key's out
// tangent must be computed).
void LX_TCBCompLastDeriv(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count);
// Tangents of a controller with exactly two keys.
void LX_TCBComp2KeyFrameDeriv(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* first, int count);

struct LX_TCB_Weights {
  float w1, w2, w3, w4;
};
void lx_tcb_tangent_pair(float previous, float value, float next, double* in, double* out,
                         const LX_TCB_Weights& w);
void lx_tcb_tangent_triple(const float* previous, const float* value, const float* next, double* in,
                           double* out, const LX_TCB_Weights& w);

void LX_TCBComputeQuaternion_AB_Terms(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key);

float LX_TCBCompute3DSEase(float u, float ease_from, float ease_to);
// h[0..3] = h1, h2, h3, h4 of e.
void lx_hermite_basis(float e, float* h);

void LX_TCB_InterpolateValue(LX_AnimController_Struct* controller, const LX_AnimKeyframe_Node* k, float u,
                             float* out, int count);
void LX_TCB_InterpolateQuat(LX_AnimController_Struct* controller, const LX_AnimKeyframe_Node* k, float u,
                            LdQuaternion* out);
