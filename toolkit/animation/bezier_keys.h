// Bezier controllers: cubic Bezier interpolation of one- and
// three-component keys, the automatic tangents each tangent type calls for,
// and the spherical Bezier interpolation of rotation keys. Everything works
// on the key records in place; nothing allocates or reports.
#pragma once

#include "toolkit/animation/anim_records.h"

// Ticks from a to b, wrapping through the end of the list when b comes first.
float LX_Bezier_ComputeTimeDifferential(const LX_AnimKeyframe_Node* a, const LX_AnimKeyframe_Node* b,
                                        const LX_AnimKeyframe_Node* first, const LX_AnimKeyframe_Node* last);
// count components between k and its next key at u in 0..1.
void LX_Bezier_InterpolateValue(LX_AnimController_Struct* controller, const LX_AnimKeyframe_Node* k,
                                const LX_AnimKeyframe_Node* first, const LX_AnimKeyframe_Node* last, float u,
                                float* out, int count);
// The key's tangents from its tangent types.
void LX_Bezier_UpdateTangentValues(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count);
void LX_Bezier_ComputeInteriorDerivatives(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                          const LX_AnimKeyframe_Node* last, int count);
void LX_Bezier_ComputeFirstDerivative(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                      const LX_AnimKeyframe_Node* last, int count);
void LX_Bezier_ComputeLastDerivative(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                     const LX_AnimKeyframe_Node* last, int count);

// The inner control quaternion of a rotation key, stored as its A and B.
void LX_BezierQuat_CompAB(LX_AnimKeyframe_Node* key);
void lx_bezier_quat_inner_point(const LdQuaternion* previous, const LdQuaternion* q, const LdQuaternion* next,
                                LdQuaternion* out);
void LX_Bezier_InterpolateQuat(LX_AnimController_Struct* controller, const LX_AnimKeyframe_Node* k, float u,
                               LdQuaternion* out);

// 1 when each of the first count value components of key lies strictly
// below (above) other's.
int lx_key_value_all_less(int count, const LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* other);
int lx_key_value_all_greater(int count, const LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* other);

// The control quaternions of a rotation key live in its tangent slots.
LdQuaternion LX_Key_In_Quat(const LX_AnimKeyframe_Node* key);
LdQuaternion LX_Key_Out_Quat(const LX_AnimKeyframe_Node* key);
void LX_Key_Set_Control_Quats(LX_AnimKeyframe_Node* key, const LdQuaternion& a, const LdQuaternion& b);
