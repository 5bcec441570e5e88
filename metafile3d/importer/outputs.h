// The outputs of the 3DMF importer: each turns one pending geometry, light,
// camera or texture shader (with what the dispatcher gathered for it) into
// scene items, hung under the current hierarchy level. The *Reference*
// outputs add a played-back reference to items made earlier.
#pragma once
#include <cstdint>

#include "metafile3d/reader/geometry_records.h"
#include "metafile3d/reader/reference_tracker.h"
#include "metafile3d/reader/shading_records.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"

// Meshes (1 made, 0 skipped with a warning) and what the other indexed-
// polygon outputs share.
int QD3D_OutputMeshToRenderer(MF3DMeshObj* mesh);
int QD3D_OutputMeshReferenceToRenderer(MF3DCustomData* data, std::int32_t unused = 0,
                                       MF3DObjHeader* storage = nullptr);
// Places the vertex attributes of the pending lists on the record's
// corners; corrupt normals are reported and dropped.
void QD3D_OutputVertexAttributes(Import_Polygons_Record* record, std::int32_t positions);
// Fills the per-polygon surface list from the face attribute-set lists;
// values for faces past `polygons` have no slot and are dropped.
void QD3D_BuildFaceSurfaceList(char** surfaces, std::int32_t polygons);
const char* QD3D_GetDefaultSurfaceName();
std::int32_t QD3D_FindElementPosition(std::uint32_t element, std::int32_t low, std::int32_t high,
                                      Import_Element_Array* elements);

// Triangle sets.
int QD3D_OutputTriMeshToRenderer(MF3DTriMeshObj* trimesh);
int QD3D_OutputTriGridToRenderer(MF3DTriGridObj* trigrid);
int QD3D_OutputTriMeshReferenceToRenderer(MF3DCustomData* data, std::int32_t unused = 0,
                                          MF3DObjHeader* storage = nullptr);

// Analytic primitives.
int QD3D_OutputConeToRenderer(MF3DConeObj* cone);
int QD3D_OutputCylinderToRenderer(MF3DCylinderObj* cylinder);
int QD3D_OutputDiskToRenderer(MF3DDiskObj* disk);
int QD3D_OutputEllipsoidToRenderer(MF3DEllipsoidObj* ellipsoid);
int QD3D_OutputBoxToRenderer(MF3DBoxObj* box);
int QD3D_OutputTorusToRenderer();
const char* QD3D_GetCapSurfaceName(const char* cap_tag);
float QD3D_VectorLength(const LdVector* v);
float QD3D_DotProduct(const LdVector* a, const LdVector* b);

// Single faces.
int QD3D_OutputPolygonToRenderer(MF3DPolygonObj* polygon);
int QD3D_OutputGeneralPolygonToRenderer(MF3DGeneralPolygonObj* polygon);
int QD3D_OutputTriangleToRenderer(MF3DTriangleObj* triangle);

// NURB patches.
int QD3D_OutputNurbPatchToRenderer(MF3DNURBPatchObj* patch);

// Lights and cameras (they read the pending slots).
int QD3D_OutputAmbientLightToRenderer();
int QD3D_OutputDirectionalLightToRenderer();
int QD3D_OutputPointLightToRenderer();
int QD3D_OutputSpotLightToRenderer();
int QD3D_OutputOrthoCameraToRenderer();
int QD3D_OutputViewPlaneCameraToRenderer();
int QD3D_OutputViewAngleAspectCameraToRenderer();

// Texture shaders.
int QD3D_OutputTextureShaderToRenderer(MF3DPixmapTextureObj* pixmap);
int QD3D_OutputTextureShaderReferenceToRenderer(MF3DCustomData* data, std::int32_t unused = 0,
                                                MF3DObjHeader* storage = nullptr);
