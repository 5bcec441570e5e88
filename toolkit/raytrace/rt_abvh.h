// The adaptive bounding-volume hierarchy over the frame's voxel grids:
// insertion at the place of least estimated cost, then pruning and merging.
#pragma once
#include "toolkit/raytrace/rt_types.h"

void LX_RT_ABVH_Create_Tree();
LX_ABVH_Node* LX_RT_Add_New_ABVH_BBox_Node();
LX_ABVH_Node* LX_RT_Add_New_ABVH_BBox_Node_Holding(LX_Voxel_Grid* grid);
void LX_RT_ABVH_Add_Child(LX_ABVH_Node* parent, LX_ABVH_Node* child);
void LX_RT_ABVH_Add_Grid(LX_Voxel_Grid* grid);
void LX_RT_ABVH_Prune_Tree(LX_ABVH_Node* node);
short LX_RT_ABVH_Merge_Grids_P(LX_Voxel_Grid* a, LX_Voxel_Grid* b);
void LX_RT_Delete_ABVH_BBox_Node(LX_ABVH_Node* node);
void LX_RT_Free_All_ABVH_Nodes();
