// Reference recording and resolution. A container with a reference ID is
// recorded while it is read; a later Reference to it is played back by the
// importer (through its seam). Any other Reference is read again: the
// object from its place in the same file by a nested stream, or a whole
// external file, before the outer stream goes on.
#include <filesystem>
#include <new>
#include <utility>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/reference_tracker.h"
#include "metafile3d/reader/references.h"
#include "metafile3d/reader/shading_records.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/file_identity.h"

MF3DReferenceTracker gMF3D_referenceTracker{};

namespace {

std::int32_t reference_check = 0;

void no_playback(MF3DReferenceRoot*, std::int32_t, MF3DObjHeader*) {}

// A stream of a resolution in progress takes its parent's tables while it
// reads (the parent reads nothing meanwhile) and gives them back after.
void swap_tables(MF3DFile* a, MF3DFile* b) {
  std::swap(a->refTable, b->refTable);
  std::swap(a->refByPosition, b->refByPosition);
  std::swap(a->refIndexByID, b->refIndexByID);
  std::swap(a->objectAtID, b->objectAtID);
  std::swap(a->textObjects, b->textObjects);
  std::swap(a->nextTextObject, b->nextTextObject);
  std::swap(a->userTypes, b->userTypes);
}

bool same_file(const std::string& a, const std::string& b) { return LX_Same_File(a, b) || a == b; }

}  // namespace

extern constexpr LX_Mf3dReader_Import3dmf_Seam Lv_Mf3dReader_Import3dmf_Seam_Defaults = {.begin_playback = no_playback};
LX_Mf3dReader_Import3dmf_Seam Lv_Mf3dReader_Import3dmf_Seam = Lv_Mf3dReader_Import3dmf_Seam_Defaults;

// --- recording ------------------------------------------------------------------------

std::int32_t MF3D_ReferenceTrackerMode() { return gMF3D_referenceTracker.mode; }

std::int32_t MF3D_BeginRecording(std::uint32_t tag, std::uint32_t refID, std::int32_t depth) {
  MF3DReferenceTracker& t = gMF3D_referenceTracker;
  t.mode = 1;
  t.tag = tag;
  t.refID = refID;
  t.depth = depth;
  return MF3D_AttachReferenceRoot(refID);
}

std::int32_t MF3D_AttachReferenceRoot(std::uint32_t refID) {
  auto* root = new (std::nothrow) MF3DReferenceRoot{refID, gMF3D_referenceTracker.tag, nullptr, nullptr};
  if (!root) return kMF3D_OutOfMemory;
  MF3DReferenceTracker& t = gMF3D_referenceTracker;
  if (t.rootsTail) t.rootsTail->next = root;
  else t.rootsHead = root;
  t.rootsTail = root;
  try {
    t.firstRootOf.emplace(refID, root);  // an older root of the ID stays first
  } catch (const std::bad_alloc&) {
    return kMF3D_OutOfMemory;
  }
  return kMF3D_NoErr;
}

std::int32_t MF3D_AttachObjectToRefRoot(std::uint32_t value, std::uint32_t tag) {
  auto* node = new (std::nothrow) MF3DReferenceObject{value, tag, nullptr, nullptr};
  if (!node) return kMF3D_OutOfMemory;
  MF3DReferenceTracker& t = gMF3D_referenceTracker;
  if (t.tag == MF3D_Tag("cntr") && t.rootsTail && !t.rootsTail->object) {
    t.rootsTail->object = node;
  } else {
    // No root to hold it: it only receives names.
    delete node;
    t.lastObject = nullptr;
    return kMF3D_NoErr;
  }
  t.lastObject = node;
  return kMF3D_NoErr;
}

void MF3D_BeginFeeding() { gMF3D_referenceTracker.mode = 3; }

void MF3D_StopFeeding() {
  gMF3D_referenceTracker.mode = 0;
  reference_check = 5;
}

void MF3D_NoteContainerEnd(MF3DFile* s) {
  if (gMF3D_referenceTracker.mode == 3 && s->containerDepth == gMF3D_referenceTracker.depth) MF3D_StopFeeding();
}

void MF3D_ClearReferenceTracker() {
  // The lists are not released: a nested external file empties the tracker
  // while the outer stream's lists are released when a stream closes.
  gMF3D_referenceTracker.mode = 0;
  gMF3D_referenceTracker.tag = gMF3D_referenceTracker.refID = 0;
  gMF3D_referenceTracker.depth = 0;
}

MF3DReferenceRoot* MF3D_FindReferenceRoot(std::uint32_t refID) {
  const auto& roots = gMF3D_referenceTracker.firstRootOf;
  const auto it = roots.find(refID);
  return it == roots.end() ? nullptr : it->second;
}

void MF3D_FreeReferenceLists() {
  MF3DReferenceTracker& t = gMF3D_referenceTracker;
  for (MF3DReferenceRoot* r = t.rootsHead; r;) {
    MF3DReferenceRoot* next = r->next;
    for (MF3DReferenceObject* o = r->object; o;) {
      MF3DReferenceObject* after = o->next;
      MF3D_FreeCustomData(o->customData);
      delete o;
      o = after;
    }
    delete r;
    r = next;
  }
  t.rootsHead = t.rootsTail = nullptr;
  t.firstRootOf.clear();
  t.lastObject = nullptr;
  t.mode = 0;
}

MF3DCustomData* MF3D_AllocCustomData() {
  return static_cast<MF3DCustomData*>(Lx_Alloc_Memory(1, 1, sizeof(MF3DCustomData)));
}

void MF3D_FreeCustomData(MF3DCustomData* data) {
  if (!data) return;
  Lx_Free_Memory(data->surfaceName);
  MF3D_FreeObjSpecData(data->capData);
  Lx_Free_Memory(data);
}

MF3DObjSpecData* MF3D_AllocObjSpecData() {
  return static_cast<MF3DObjSpecData*>(Lx_Alloc_Memory(1, 1, sizeof(MF3DObjSpecData)));
}

void MF3D_FreeObjSpecData(MF3DObjSpecData* data) {
  if (!data) return;
  Lx_Free_Memory(data->bottomCapSurfaceName);
  Lx_Free_Memory(data->topCapSurfaceName);
  Lx_Free_Memory(data->faceCapSurfaceName);
  Lx_Free_Memory(data);
}

void MF3D_SetReferenceCheckAction(std::int32_t action) {
  reference_check = action;
  if (action == 0) gMF3D_referenceTracker.refID = 0;
}

std::int32_t MF3D_GetReferenceCheckAction() { return reference_check; }

// --- resolution ------------------------------------------------------------------------

namespace {

std::int32_t push_resolution(MF3DFile* s, const MF3DReferenceObj* reference, MF3DObjHeader* storage) {
  const std::uint32_t id = reference->refID;
  const std::int32_t kind = id != 0 ? 1 : storage ? 2 : 0;
  if (kind == 0) return kMF3D_BadReferenceID;

  // A chain too deep, the same object being resolved already, or a file
  // already open further out, would never end.
  std::int32_t depth = 0;
  for (const MF3DFile* f = s; f; f = f->parent) {
    if (++depth >= kMF3D_MaxResolutionDepth) return 12034;
    if (kind == 1 && f->resolutionKind == 1 && f->resolvingID == id) return 12034;
  }

  MF3DFile* nested = nullptr;
  if (kind == 2) {
    const auto* path = reinterpret_cast<const MF3DStringObj*>(storage);
    if ((storage->objectType != MF3D_Tag("alis") && storage->objectType != MF3D_Tag("unix")) || !path->string)
      return kMF3D_NullParameter;
    // A relative path is taken from the referencing file's folder; only a
    // regular file is read (a device or a pipe could block for ever).
    std::filesystem::path named(path->string);
    if (named.is_relative()) named = std::filesystem::path(s->path).parent_path() / named;
    std::error_code error;
    if (!std::filesystem::is_regular_file(named, error)) return kMF3D_OpenFailed;
    for (const MF3DFile* f = s; f; f = f->parent)
      if (same_file(f->path, named.string())) return 12034;
    if (std::int32_t code = MF3DOpenInputStdCFile(named.string().c_str(), &nested)) return code;
    nested->resumePosition = {0, 0};
    nested->resolutionDepth = 2;
  } else {
    const auto at = s->objectAtID.find(id);
    if (at == s->objectAtID.end()) return kMF3D_ReferenceNotFound;
    const std::uint64_t position = at->second;
    MF3DPosition resume{};
    if (std::int32_t code = MF3DTellPosition(s, &resume)) return code;
    nested = new (std::nothrow) MF3DFile;
    if (!nested) return kMF3D_OutOfMemory;
    nested->handle = s->handle;
    nested->form = s->form;
    nested->hooks = s->hooks;
    nested->accessors = s->accessors;
    nested->refSeed = s->refSeed;
    nested->typeSeed = s->typeSeed;
    nested->dataLength = s->dataLength;
    nested->skipColorAlpha = s->skipColorAlpha;
    nested->path = s->path;
    nested->resumePosition = resume;
    swap_tables(nested, s);
    if (std::int32_t code = MF3D_SeekData(nested, position)) {
      swap_tables(nested, s);
      MF3D_SeekData(s, MF3D_PositionValue(resume));
      delete nested;
      return code;
    }
    nested->resolutionDepth = 1;
  }
  nested->parent = s;
  nested->resolutionKind = kind;
  nested->resolvingID = id;
  nested->child = nullptr;
  nested->containerDepth = 0;
  s->child = nested;
  return kMF3D_NoErr;
}

}  // namespace

std::int32_t MF3D_PushResolution(MF3DFile* s, MF3DObjHeader* reference, MF3DObjHeader* storage) {
  return push_resolution(s, reinterpret_cast<const MF3DReferenceObj*>(reference), storage);
}

std::int32_t MF3D_PopResolution(MF3DFile* nested) {
  if (!nested) return kMF3D_NoErr;
  std::int32_t code = kMF3D_NoErr;
  if (nested->child) code = MF3D_PopResolution(nested->child);
  MF3DFile* parent = nested->parent;
  if (parent) parent->child = nullptr;
  const bool open_left = nested->resolutionDepth >= 3;
  std::int32_t own;
  if (nested->resolutionKind == 2) {
    own = MF3DClose(nested);
  } else {
    if (parent) swap_tables(nested, parent);
    own = MF3DSeekPosition(nested, nested->resumePosition.high, nested->resumePosition.low);
    delete nested;  // the handle is the parent's
  }
  if (open_left) return kMF3D_DataStillOpen;
  return code ? code : own;
}

std::int32_t MF3DResolveReference(MF3DFile* stream, MF3DObjHeader* reference, MF3DObjHeader* storage) {
  if (!stream || !reference) return kMF3D_NullParameter;
  if (reference->objectType != MF3D_Tag("rfrn")) return kMF3D_NotAReference;
  const std::uint32_t id = reinterpret_cast<const MF3DReferenceObj*>(reference)->refID;
  if (id != 0) {
    if (MF3DReferenceRoot* root = MF3D_FindReferenceRoot(id)) {
      Lv_Mf3dReader_Import3dmf_Seam.begin_playback(root, 0, storage);
      return kMF3D_NoErr;
    }
  }
  // The innermost resolution in progress reads the referenced object.
  MF3DFile* s = stream;
  while (s->child) s = s->child;
  return MF3D_PushResolution(s, reference, storage);
}
