// Stand-ins for the output functions until they are built: each pending
// object is let go without making anything, and the parser state is
// released by the dispatcher as after a real output.
#include "metafile3d/importer/outputs.h"

int QD3D_OutputMeshToRenderer(MF3DMeshObj*) { return 1; }
int QD3D_OutputTriMeshToRenderer(MF3DTriMeshObj*) { return 1; }
int QD3D_OutputTriGridToRenderer(MF3DTriGridObj*) { return 1; }
int QD3D_OutputNurbPatchToRenderer(MF3DNURBPatchObj*) { return 1; }
int QD3D_OutputGeneralPolygonToRenderer(MF3DGeneralPolygonObj*) { return 1; }
int QD3D_OutputPolygonToRenderer(MF3DPolygonObj*) { return 1; }
int QD3D_OutputTriangleToRenderer(MF3DTriangleObj*) { return 1; }
int QD3D_OutputBoxToRenderer(MF3DBoxObj*) { return 1; }
int QD3D_OutputConeToRenderer(MF3DConeObj*) { return 1; }
int QD3D_OutputCylinderToRenderer(MF3DCylinderObj*) { return 1; }
int QD3D_OutputDiskToRenderer(MF3DDiskObj*) { return 1; }
int QD3D_OutputEllipsoidToRenderer(MF3DEllipsoidObj*) { return 1; }
int QD3D_OutputTorusToRenderer() { return 1; }
int QD3D_OutputAmbientLightToRenderer() { return 1; }
int QD3D_OutputDirectionalLightToRenderer() { return 1; }
int QD3D_OutputPointLightToRenderer() { return 1; }
int QD3D_OutputSpotLightToRenderer() { return 1; }
int QD3D_OutputOrthoCameraToRenderer() { return 1; }
int QD3D_OutputViewPlaneCameraToRenderer() { return 1; }
int QD3D_OutputViewAngleAspectCameraToRenderer() { return 1; }
int QD3D_OutputTextureShaderToRenderer(MF3DPixmapTextureObj*) { return 1; }
