// Axis-aligned bounding boxes of objects and primitives: 8 floats, minimum
// x, y, z, w then maximum x, y, z, w, both w 1.0.
#pragma once
#include "toolkit/runtime/api/lx_types.h"

struct LX_Prim_Node;

void set_object_bb(const char* object, const float min[3], const float max[3]);
void set_prim_bb(LX_Prim_Node* prim, float minx, float miny, float minz, float minw, float maxx, float maxy,
                 float maxz, float maxw);
void update_bb(float** box, const float point[3], int first);
void BB_Union(float** box, const float* other);
void FindBoundingBoxExtents(const float* box, float* result, const LdMatrix* matrix);
void kludge_bounding_box(LX_Prim_Node* prim);
