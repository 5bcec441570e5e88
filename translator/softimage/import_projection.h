// Texture projection of a surface's first image texture onto geometry, and
// the bounding boxes it measures.
#pragma once
#include "toolkit/runtime/lumora.h"

struct Soft_Handle_Record;

// Componentwise minimum and maximum; nothing written for count <= 0.
void soft_float_bound_box(const float (*points)[3], long count, float min[3], float max[3]);
void soft_double_bound_box(const double (*points)[3], long count, float min[3], float max[3]);

// u, v (and tangents) of count positions from the entry's projection, the
// box (min x, y, z, max x, y, z) measuring the geometry. 0 without a
// projection or for the UV method (nothing written), else 1.
int soft_project_vertices(const Soft_Handle_Record& entry, const float bbox[6], const LdVector* positions,
                          LdVector* uv, LdVector* u_tangents, LdVector* v_tangents, int count, bool tangents);
// The instance's texture projection from the entry (methods 1, 2, 3, 5, 6);
// 1 when set.
int soft_set_instance_projection(const char* instance, const Soft_Handle_Record& entry, const float min[3],
                                 const float max[3]);
