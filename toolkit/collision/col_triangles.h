// The leaf tests of collision detection on pairs of triangles (nine floats
// each): intersection, squared distance and the closest features, and the
// crossing of two edges seen in the plane that shows both best.
#pragma once

struct LX_Col_Contact;

// 1 when the triangles intersect or touch (interval-overlap test).
int Col_Detect_Triangle_Triangle_Intersection(const float* V, const float* U);
// The coplanar case: 1 when they overlap in the plane of normal N.
int Col_Planar_Triangle_Triangle_Intersect(const float* N, const float* V, const float* U);
int Col_Detect_Edge_Edge_Intersection_On_Plane(const float* P0, const float* P1, const float* Q0, const float* Q1);
float Col_Distance_Squared_Edge_Edge(const float* P0, const float* P1, const float* Q0, const float* Q1);
// Squared distance, kind and features into the contact.
float Col_Distance_Squared_Triangle_Triangle(LX_Col_Contact* contact, const float* A, const float* B);
// As above, the edge search ending at the first pair strictly below bound.
float Col_Get_Closest_Features_Triangle_Triangle(LX_Col_Contact* contact, const float* A, const float* B, float bound);
