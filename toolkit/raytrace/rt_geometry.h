// Geometric kernels of the ray tracer: rays carried into a primitive's or a
// grid's space by matrix class, the ray-box entry test, the primitives'
// triangulated meshes with face normals and dominant-axis codes, the
// triangle test with per-worker mailboxes, and interpolation at a hit.
#pragma once
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"

// The geometry record of a primitive node, or null.
LX_RayTrace_GeometryNode_Info* LX_RT_Geometry_Of(const LX_Prim_Node* node);

double LX_RT_Transform_Ray(const LX_Ray* ray, LX_Ray* out, const LdMatrix* m, int cls);
void LX_RT_Transform_Vertex(const float* p, float* out, const LdMatrix* m, int cls);
double LX_RT_Transform_Normal(const float* n, float* out, const LdMatrix* m, int cls);
// Entry distance of the ray into the 8-float box; 0 inside, LX_RT_FAR on a miss.
double LX_RT_Ray_BBox_Hit_Test(const LX_Ray* ray, const float* box, float* out_point);

int LX_RT_CreateTriangulatedMeshStructure(LX_Prim_Node* node, LX_RT_PrimNode_Info* record, std::int16_t* aborted);
void LX_RT_Create_Geometric_Normals(LX_IndexedPolygons_Struct* mesh, LX_RayTrace_GeometryNode_Info* geo);
int Compute_DNAA(LX_RayTrace_GeometryNode_Info* geo, LX_IndexedPolygons_Struct* mesh);
void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node* node);

int LX_RT_Hit_Test(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* record, std::int32_t first,
                   std::int32_t count);
int LX_RT_Calc_Barycentric(const LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t triangle,
                           LX_RT_PrimNode_Info* record);

// Length of the interpolated normal, or 0 when the face normal was used.
float InterpolateVertexNormal(const LX_RT_Hit_Record* hit, float* out);
void InterpolateVertexColor(const LX_RT_Hit_Record* hit, float* out);
int InterpolateVertexTexture(const LX_RT_Hit_Record* hit, float* out);
int InterpolateVertexTangents(const LX_RT_Hit_Record* hit, float* out_u, float* out_v);

// The triangle's corners in primitive space; false for a polygon that is no
// usable triangle.
bool LX_RT_Triangle_Corners(const LX_RayTrace_GeometryNode_Info* geo, std::int32_t i, const float* p[3]);
