// The output functions the dispatcher calls when a pending geometry, light,
// camera or texture shader is due: each turns its pending object into scene
// items under the current hierarchy level and leaves the parser state to
// QD3D_Free_Parser_Structures. The lights and cameras read their pending
// slots and the light and camera records themselves.
#pragma once
#include <cstdint>

#include "metafile3d/reader/attribute_records.h"
#include "metafile3d/reader/geometry_records.h"
#include "metafile3d/reader/shading_records.h"

int QD3D_OutputMeshToRenderer(MF3DMeshObj* mesh);
int QD3D_OutputTriMeshToRenderer(MF3DTriMeshObj* trimesh);
int QD3D_OutputTriGridToRenderer(MF3DTriGridObj* trigrid);
int QD3D_OutputNurbPatchToRenderer(MF3DNURBPatchObj* patch);

int QD3D_OutputGeneralPolygonToRenderer(MF3DGeneralPolygonObj* polygon);
int QD3D_OutputPolygonToRenderer(MF3DPolygonObj* polygon);
int QD3D_OutputTriangleToRenderer(MF3DTriangleObj* triangle);

int QD3D_OutputBoxToRenderer(MF3DBoxObj* box);
int QD3D_OutputConeToRenderer(MF3DConeObj* cone);
int QD3D_OutputCylinderToRenderer(MF3DCylinderObj* cylinder);
int QD3D_OutputDiskToRenderer(MF3DDiskObj* disk);
int QD3D_OutputEllipsoidToRenderer(MF3DEllipsoidObj* ellipsoid);
int QD3D_OutputTorusToRenderer();  // a torus leaves no trace in the scene

int QD3D_OutputAmbientLightToRenderer();
int QD3D_OutputDirectionalLightToRenderer();
int QD3D_OutputPointLightToRenderer();
int QD3D_OutputSpotLightToRenderer();
int QD3D_OutputOrthoCameraToRenderer();
int QD3D_OutputViewPlaneCameraToRenderer();
int QD3D_OutputViewAngleAspectCameraToRenderer();

int QD3D_OutputTextureShaderToRenderer(MF3DPixmapTextureObj* pixmap);
