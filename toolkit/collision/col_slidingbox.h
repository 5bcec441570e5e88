// Sliding boxes (box kind 1): the root box of each record's tree entered
// into three sorted lists of box endpoints. A moving box tests the boxes
// it overlaps now, then the boxes whose endpoints its own endpoints pass
// as they slide toward the motion; only those are tested with the trees.
#pragma once
#include "toolkit/collision/col_records.h"

struct LX_Col_Slidingbox;

struct LX_Col_Endpoint {
  unsigned char side;  // 0 minimum, 1 maximum
  float value;
  LX_Col_Slidingbox* owner;  // null for the sentinels
  LX_Col_Endpoint* previous;
  LX_Col_Endpoint* next;
};

struct LX_Col_Slidingbox {
  LX_Col_Endpoint endpoints[6];  // minimum x, y, z, maximum x, y, z
  LX_Col_Aabox_Tree* tree;       // the record's tree (the record owns it)
  LX_Col_Instance* record;
  double fraction;
};

void Col_Initialize_Slidingbox_List();
void Col_Generate_Slidingbox_From_Aabox(LX_Col_Aabox_Tree* tree, LX_Col_Slidingbox** slot, LX_Col_Instance* record);
void Col_Delete_Slidingbox(LX_Col_Slidingbox* box);
// Takes the endpoint values from the tree's boxes and sorts them in.
void Col_Refresh_Slidingbox(LX_Col_Slidingbox* box);
// The sweep of one moving record; 1 when something was hit.
int Col_Detect_Collision_Slidingbox(LX_Col_Detection_Info* info);
