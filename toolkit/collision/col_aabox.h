// Box trees of collision records: building them over a collision object's
// triangles for a matrix, re-transforming them, the smallest box widths
// that set the default step, the descent of a fixed and a moving tree, and
// how far a motion may go in one step.
#pragma once
#include "toolkit/collision/col_records.h"

// Builds (or rebuilds into *slot) the tree of the object for the matrix.
void Col_Generate_Aabox(LX_Col_Object* object, const LdMatrix* M, LX_Col_Aabox_Tree** slot);
// Inner nodes of n leaves whose indices work holds (n >= 2).
void Col_Create_Aabox_Tree(int n, LX_Col_Aabox_Node* nodes, int* work);
void Col_Calculate_Aabox_Bounding_Boxes(LX_Col_Aabox_Tree* tree, const LdMatrix* M);
void Col_Recalculate_Aabox_Tree(LX_Col_Aabox_Tree* tree);
void Col_Apply_Aabox_Transformations(LX_Col_Aabox_Tree* tree, const LdMatrix* M);
void Col_Aabox_Set_Original_Matrix(LX_Col_Aabox_Tree* tree);
void Col_Delete_Aabox(LX_Col_Aabox_Tree* tree);

void Col_Reset_Smallest_Width();
void Col_Find_Smallest_Width_So_Far(const LX_Col_Aabox_Tree* tree);
void Col_Get_Minimum_Box(float* widths);
float Col_Get_Minimum_Width();

int Col_Apply_Movement_To_Aabox(LX_Col_Aabox_Tree* tree, const LX_Col_Move_Record* move);
// 1 when some leaf pair of the two trees collides under the movement.
int Col_Detect_Aabox_Collision(LX_Col_Contact* contact, const LdMatrix* fixed_inverse, LX_Col_Aabox_Tree* fixed,
                               LX_Col_Move_Record* move, LX_Col_Aabox_Tree* moving);
int Col_Limit_Movement(LX_Col_Move_Record* move, const LX_Col_Aabox_Tree* tree, float step, double fraction);
int Col_Determine_Min_Time_To_Move_Distance(const LX_Col_Move_Record* move, const LX_Col_Aabox_Tree* tree, float step,
                                            double* out);
