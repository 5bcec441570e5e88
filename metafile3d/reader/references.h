// What the stream code calls of reference recording and resolution.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// Tracker modes: 0 idle, 1 armed, 3 feeding.
std::int32_t MF3D_ReferenceTrackerMode();
std::int32_t MF3D_BeginRecording(std::uint32_t tag, std::uint32_t refID, std::int32_t depth);
void MF3D_BeginFeeding();
std::int32_t MF3D_AttachObjectToRefRoot(std::uint32_t value, std::uint32_t tag);
void MF3D_StopFeeding();
// Empties the tracker without releasing anything (a new top-level open).
void MF3D_ClearReferenceTracker();
void MF3D_FreeReferenceLists();
// Ends a nested resolution (its objects all handed out, or its parent
// closing): seeks the shared file back, or closes an external file, and
// releases the nested record.
std::int32_t MF3D_PopResolution(MF3DFile* nested);
// The recording's container has closed when the stream is back at the
// depth it was recorded at.
void MF3D_NoteContainerEnd(MF3DFile* stream);
