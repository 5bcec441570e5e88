// Readers and disposers of groups, lights, cameras, renderers and view
// settings.
#include "metafile3d/reader/view_records.h"

#include "metafile3d/reader/object_records.h"
#include "metafile3d/reader/record_frame.h"
#include "metafile3d/reader/stream_objects.h"

using namespace mf3d_frame;

// Builds a Reader and a Disposer for each record type. For a flat record the macro passes a slot
// string to ReadFlat, and its disposer is plain FreeRecord. The string lists the fields after the
// header in declaration order, so string and struct must change together. Display groups and image
// masks are written by hand: the first drops words found in text files, the second sizes, fills
// and frees a buffer of its own.
#define MF3D_FLAT(name, record, ...)                                                          \
  std::int32_t name##Reader(MF3DFile* s, void** o) { return ReadFlat<record>(s, o, __VA_ARGS__); } \
  std::int32_t name##Disposer(void* o) { return FreeRecord(o); }

MF3D_FLAT(MF3D_ObjGroup, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjIOProxyDisplayGroup, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjOrderedDisplayGroup, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjInfoGroup, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjLightGroup, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjAmbientLight, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjRendererInteractive, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjRendererGeneric, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjRendererWireFrame, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjRendererZBuffer, MF3DEmptyObj, "")
MF3D_FLAT(MF3D_ObjViewHints, MF3DEmptyObj, "")

namespace {
// Label tables go to ReadFlat as an array; in the uses below it has one entry for the one g or e
// slot in the string.
const MF3DLabel* const kGroupState[] = {gMF3D_DisplayGroupStateFlags};
const MF3DLabel* const kFallOff[] = {gMF3D_FallOffEnum};
}  // namespace

MF3D_FLAT(MF3D_ObjDisplayGroupState, MF3DDisplayGroupStateObj, "g", kGroupState)
MF3D_FLAT(MF3D_ObjLightData, MF3DLightDataObj, "bfc")
MF3D_FLAT(MF3D_ObjDirectionalLight, MF3DDirectionalLightObj, "vb")
MF3D_FLAT(MF3D_ObjPointLight, MF3DPointLightObj, "vfffb")
MF3D_FLAT(MF3D_ObjSpotLight, MF3DSpotLightObj, "vvbfffffe", kFallOff)
MF3D_FLAT(MF3D_ObjCameraPlacement, MF3DCameraPlacementObj, "vvv")
MF3D_FLAT(MF3D_ObjCameraRange, MF3DCameraRangeObj, "ff")
MF3D_FLAT(MF3D_ObjCameraViewPort, MF3DCameraViewPortObj, "pff")
MF3D_FLAT(MF3D_ObjOrthographicCamera, MF3DOrthographicCameraObj, "ffff")
MF3D_FLAT(MF3D_ObjViewAngleAspectCamera, MF3DViewAngleAspectCameraObj, "ff")
MF3D_FLAT(MF3D_ObjViewPlaneCamera, MF3DViewPlaneCameraObj, "fffff")
MF3D_FLAT(MF3D_ObjImageClearColor, MF3DImageClearColorObj, "c")
MF3D_FLAT(MF3D_ObjImageDimensions, MF3DImageDimensionsObj, "uu")

// Text display groups may carry words of their own; they are passed over.
std::int32_t MF3D_ObjDisplayGroupReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DEmptyObj>();
  if (!r) return kMF3D_OutOfMemory;
  std::int32_t code = kMF3D_NoErr;
  if (s->form == kMF3D_Text) {
    std::uint32_t size = 0;
    unsigned char* words = nullptr;
    // The pointer starts null and is freed whatever the code says, so no path out of this block
    // keeps the words.
    code = MF3D_KeepObjectData(s, &size, &words);
    MF3D_Free(words);
  }
  return Finish(code, r, o, FreeRecord);
}
std::int32_t MF3D_ObjDisplayGroupDisposer(void* o) { return FreeRecord(o); }

// ReadFlat can't serve here, because the size of the last field depends on the fields just read.
std::int32_t MF3D_ObjImageMaskReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DImageMaskObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = ReadSlots(s, &r->header, "uuu")) return code;
    // Widened before multiplying: 65536 rows of 65536 bytes would wrap to 0 in 32 bits, but here
    // give 4294967296 and fail the range check below.
    const std::uint64_t bytes = std::uint64_t{r->height} * r->rowBytes;
    if (bytes == 0) return kMF3D_OutOfMemory;  // an empty mask is refused like one that cannot be had
    // This bound keeps the cast to 32 bits in the raw read lossless.
    if (bytes > UINT32_MAX) return kMF3D_ParseError;
    if (std::int32_t code = NewArray(s, bytes, 1, 1, &r->mask)) return code;
    return MF3D_RawDataRead(s, static_cast<std::uint32_t>(bytes), r->mask);
  };
  // Passes the mask's own disposer, not FreeRecord, since a raw read that fails comes after the
  // buffer was allocated.
  return Finish(read(), r, o, MF3D_ObjImageMaskDisposer);
}
std::int32_t MF3D_ObjImageMaskDisposer(void* o) {
  // The mask goes first because its pointer lives inside the record; a null record skips this
  // step.
  if (auto* r = static_cast<MF3DImageMaskObj*>(o)) MF3D_Free(r->mask);
  return FreeRecord(o);
}
