// Stand-in for reference recording and resolution until they are built:
// nothing is recorded, and a Reference cannot be resolved in this build.
#include "metafile3d/reader/references.h"

std::int32_t MF3D_ReferenceTrackerMode() { return 0; }
std::int32_t MF3D_BeginRecording(std::uint32_t, std::uint32_t, std::int32_t) { return kMF3D_NoErr; }
void MF3D_BeginFeeding() {}
std::int32_t MF3D_AttachObjectToRefRoot(std::uint32_t, std::uint32_t) { return kMF3D_NoErr; }
void MF3D_StopFeeding() {}
void MF3D_ClearReferenceTracker() {}
void MF3D_FreeReferenceLists() {}
std::int32_t MF3D_PopResolution(MF3DFile*) { return kMF3D_NoErr; }

std::int32_t MF3DResolveReference(MF3DFile* stream, MF3DObjHeader* reference, MF3DObjHeader*) {
  if (!stream || !reference) return kMF3D_NullParameter;
  if (reference->objectType != MF3D_Tag("rfrn")) return kMF3D_NotAReference;
  return kMF3D_ReferenceNotFound;
}
