// Reference recording: a container that carries a reference ID is recorded
// while it is read, and the importer keeps in the recording the names of
// the scene items it made from it. A later Reference to that ID is played
// back by the importer (through its seam) instead of reading the file again.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "metafile3d/reader/mf3d.h"

// Names the importer keeps for the caps of a recorded cone or cylinder.
struct MF3DObjSpecData {
  char bottomCapObjectName[300];
  char topCapObjectName[300];
  char faceCapObjectName[300];
  char* bottomCapSurfaceName;  // owned, or null
  char* topCapSurfaceName;
  char* faceCapSurfaceName;
};

// Names the importer keeps for a recorded object.
struct MF3DCustomData {
  char objectName[300];
  char* surfaceName;  // owned, or null
  MF3DObjSpecData* capData;
};

struct MF3DReferenceObject {
  std::uint32_t value;  // always 0
  std::uint32_t tag;    // of the recorded object
  MF3DCustomData* customData;
  MF3DReferenceObject* next;
};

struct MF3DReferenceRoot {
  std::uint32_t refID;
  std::uint32_t tag;  // "cntr"
  MF3DReferenceObject* object;
  MF3DReferenceRoot* next;
};

struct MF3DReferenceTracker {
  std::int32_t mode;  // 0 idle, 1 armed, 3 feeding
  std::uint32_t tag;
  std::uint32_t refID;
  std::int32_t depth;
  MF3DReferenceRoot* rootsHead;
  MF3DReferenceRoot* rootsTail;
  MF3DReferenceObject* lastObject;  // receives the importer's names
  // The first root of each reference ID, so that a file of n References
  // finds them in time n, not n squared.
  std::unordered_map<std::uint32_t, MF3DReferenceRoot*> firstRootOf;
};
extern MF3DReferenceTracker gMF3D_referenceTracker;

MF3DReferenceRoot* MF3D_FindReferenceRoot(std::uint32_t refID);
std::int32_t MF3D_AttachReferenceRoot(std::uint32_t refID);

// Custom data, zero-filled (null when memory is short, reported).
MF3DCustomData* MF3D_AllocCustomData();
void MF3D_FreeCustomData(MF3DCustomData* data);
MF3DObjSpecData* MF3D_AllocObjSpecData();
void MF3D_FreeObjSpecData(MF3DObjSpecData* data);

// 5 from the close of a recorded container until the importer has kept
// its names; 0 otherwise. Setting 0 also forgets the tracker's ID.
void MF3D_SetReferenceCheckAction(std::int32_t action);
std::int32_t MF3D_GetReferenceCheckAction();

// The importer's side of playback, reached through this seam (the importer
// sits above the reader). The default plays back nothing.
struct LX_Mf3dReader_Import3dmf_Seam {
  void (*begin_playback)(MF3DReferenceRoot* root, std::int32_t unused, MF3DObjHeader* storage);
};
extern LX_Mf3dReader_Import3dmf_Seam Lv_Mf3dReader_Import3dmf_Seam;
extern const LX_Mf3dReader_Import3dmf_Seam Lv_Mf3dReader_Import3dmf_Seam_Defaults;

// Nested resolutions deeper than this, and a resolution of a reference or
// file already being resolved, are refused (12034): a file naming itself,
// or a group referencing itself, would otherwise never end.
inline constexpr std::int32_t kMF3D_MaxResolutionDepth = 32;
