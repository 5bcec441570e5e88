// Playback of a recorded reference: a later Reference to a recorded
// container instances again what was made from its mesh, trimesh or
// texture shader, without reading the file again.
#include "metafile3d/importer/outputs.h"
#include "metafile3d/importer/register_seams.h"

void MF3D_BeginPlayback(MF3DReferenceRoot* root, std::int32_t, MF3DObjHeader* storage) {
  MF3DReferenceObject* object = root ? root->object : nullptr;
  if (!object || !object->customData) return;
  if (object->tag == MF3D_Tag("mesh")) QD3D_OutputMeshReferenceToRenderer(object->customData, 0, storage);
  else if (object->tag == MF3D_Tag("tmsh")) QD3D_OutputTriMeshReferenceToRenderer(object->customData, 0, storage);
  else if (object->tag == MF3D_Tag("txsu")) QD3D_OutputTextureShaderReferenceToRenderer(object->customData, 0, storage);
}

void LX_Register_Import3dmf_Seams() {
  Lv_Mf3dReader_Import3dmf_Seam.begin_playback = MF3D_BeginPlayback;
}
