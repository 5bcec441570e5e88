// One motion of the moving collision records: the movement record at a
// fraction of the requested motion, stepping and bisection to the first
// contact, the contacts a sliding translation rests on, applying the
// reached motion, and the direction a blocked translation slides on.
#pragma once
#include "toolkit/collision/col_records.h"

void Col_Initialize_Detection_Info(LX_Col_Detection_Info* info);
void Col_Initialize_Move_With_Instance(LX_Col_Move_Record* m, LX_Col_Instance* r);
void Col_Calculate_Instance_Movement(LX_Col_Move_Record* m);
void Col_Apply_Movement(LX_Col_Instance* r, LX_Col_Move_Record* m);
// 1 when something was hit (or a sliding translation rests on a contact).
int Col_Perform_Collision_Detection(LX_Col_Instance_List* list, LX_Col_Detection_Info* info);
int Col_Detect_Collision_Instance_Instance(LX_Col_Detection_Info* info);
int Col_Perform_Triangle_Triangle_Collision(LX_Col_Contact* contact, const LdMatrix* fixed_inverse, const float* A,
                                            LX_Col_Move_Record* m, const float* B);
// Projects the remaining translation w onto the contacts of r; 0 when
// nothing is left to move.
int Col_Calculate_New_Vector(LX_Col_Instance* r, float* w, int* slid);
int Col_Calculate_Normal(const LX_Col_Instance* r, const LX_Col_Contact* contact, float* n);
