// Readers and disposers of shaders, textures, styles, transforms and
// strings.
#include "metafile3d/reader/shading_records.h"

#include "metafile3d/reader/object_records.h"
#include "metafile3d/reader/record_frame.h"
#include "metafile3d/reader/view_records.h"

using namespace mf3d_frame;

// Each use defines a reader and its disposer. The variadic part is the field string, followed by a
// label list if the string has an e or g, since ReadSlots takes one table from the list for each
// of those letters and checks no length. The letters must follow the record's field order: "efv"
// with kAxis puts the axis in slot 0, the angle in slot 1 and the point in slots 2 to 4, 20 bytes
// after the header. FreeRecord is enough only for records that own no other memory.
#define MF3D_FLAT_RECORD(name, record, ...)                                                    \
  std::int32_t name##Reader(MF3DFile* s, void** o) { return ReadFlat<record>(s, o, __VA_ARGS__); } \
  std::int32_t name##Disposer(void* o) { return FreeRecord(o); }

namespace {
// The table is listed twice because "ee" takes one entry for u and another for v.
const MF3DLabel* const kUVBoundaries[] = {gMF3D_ShaderUVBoundaryEnum, gMF3D_ShaderUVBoundaryEnum};
const MF3DLabel* const kBackfacing[] = {gMF3D_BackfacingEnum};
const MF3DLabel* const kFill[] = {gMF3D_FillStyleEnum};
const MF3DLabel* const kInterpolation[] = {gMF3D_InterpolationStyleEnum};
const MF3DLabel* const kOrientation[] = {gMF3D_OrientationStyleEnum};
const MF3DLabel* const kPickParts[] = {gMF3D_PickPartsFlags};
const MF3DLabel* const kAxis[] = {gMF3D_AxisEnum};
// In the order of the three e fields that end "uuuueee": pixelType, bitOrder, byteOrder.
const MF3DLabel* const kPixmap[] = {gMF3D_PixelTypeEnum, gMF3D_EndianEnum, gMF3D_EndianEnum};
}  // namespace

// With an empty field string no slot is read, and the zeroed record is handed out as it is.
MF3D_FLAT_RECORD(MF3D_ObjLambertIllumination, MF3DEmptyObj, "")
MF3D_FLAT_RECORD(MF3D_ObjPhongIllumination, MF3DEmptyObj, "")
MF3D_FLAT_RECORD(MF3D_ObjTextureShader, MF3DEmptyObj, "")
MF3D_FLAT_RECORD(MF3D_ObjShaderData, MF3DShaderDataObj, "ee", kUVBoundaries)
MF3D_FLAT_RECORD(MF3D_ObjShaderTransform, MF3DShaderTransformObj, "m")
MF3D_FLAT_RECORD(MF3D_ObjShaderUVTransform, MF3DShaderUVTransformObj, "n")
MF3D_FLAT_RECORD(MF3D_ObjBackfacingStyle, MF3DStyleObj, "e", kBackfacing)
MF3D_FLAT_RECORD(MF3D_ObjFillStyle, MF3DStyleObj, "e", kFill)
MF3D_FLAT_RECORD(MF3D_ObjHighlightStyle, MF3DEmptyObj, "")
MF3D_FLAT_RECORD(MF3D_ObjInterpolationStyle, MF3DStyleObj, "e", kInterpolation)
MF3D_FLAT_RECORD(MF3D_ObjOrientationStyle, MF3DStyleObj, "e", kOrientation)
MF3D_FLAT_RECORD(MF3D_ObjPickIDStyle, MF3DStyleObj, "u")
MF3D_FLAT_RECORD(MF3D_ObjPickPartsStyle, MF3DStyleObj, "g", kPickParts)
MF3D_FLAT_RECORD(MF3D_ObjReceiveShadowsStyle, MF3DStyleObj, "b")
MF3D_FLAT_RECORD(MF3D_ObjMatrixTransform, MF3DMatrixTransformObj, "m")
MF3D_FLAT_RECORD(MF3D_ObjQuaternionTransform, MF3DQuaternionTransformObj, "q")
MF3D_FLAT_RECORD(MF3D_ObjRotateTransform, MF3DRotateTransformObj, "ef", kAxis)
MF3D_FLAT_RECORD(MF3D_ObjRotateAboutAxisTransform, MF3DRotateAboutAxisTransformObj, "vvf")
MF3D_FLAT_RECORD(MF3D_ObjRotateAboutPointTransform, MF3DRotateAboutPointTransformObj, "efv", kAxis)
MF3D_FLAT_RECORD(MF3D_ObjScaleTransform, MF3DScaleTransformObj, "v")
MF3D_FLAT_RECORD(MF3D_ObjTranslateTransform, MF3DTranslateTransformObj, "v")

// Constant subdivision gives two counts, the other methods one size.
std::int32_t MF3D_ObjSubdivisionStyleReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DSubdivisionStyleObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_EnumRead(s, gMF3D_SubdivisionMethodEnum, &r->method)) return code;
    // The size shares its storage with count1, so the method has to be read first, and later users
    // must check it before reading either. count2 stays 0 on this path.
    if (r->method != 0) return MF3D_Float32Read(s, &r->size);
    if (std::int32_t code = MF3D_Uns32Read(s, &r->count1)) return code;
    return MF3D_Uns32Read(s, &r->count2);
  };
  return Finish(read(), r, o, FreeRecord);
}
std::int32_t MF3D_ObjSubdivisionStyleDisposer(void* o) { return FreeRecord(o); }

std::int32_t MF3D_ObjPixmapTextureReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DPixmapTextureObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    // Seven slots, width to byteOrder; the list must stop there, because the image pointer comes
    // next in the record.
    if (std::int32_t code = ReadSlots(s, &r->header, "uuuueee", kPixmap)) return code;
    // Widened before multiplying: 65536 rowBytes by a height of 65536 would wrap to 0 in 32 bits,
    // but gives 4294967296 here and is refused below.
    const std::uint64_t bytes = std::uint64_t{r->rowBytes} * r->height;
    // NewArray accepts a count of 0 and leaves the pointer null, so an empty image has to be
    // refused here.
    if (bytes == 0) return kMF3D_EmptyImage;
    // Keeps the cast to 32 bits in the raw read from losing part of the size.
    if (bytes > UINT32_MAX) return kMF3D_ParseError;
    if (std::int32_t code = NewArray(s, bytes, 1, 1, &r->image)) return code;
    return MF3D_RawDataRead(s, static_cast<std::uint32_t>(bytes), r->image);
  };
  // The full disposer can run after a failure at any step, because New zeroes the record and image
  // is null until it is allocated.
  return Finish(read(), r, o, MF3D_ObjPixmapTextureDisposer);
}
std::int32_t MF3D_ObjPixmapTextureDisposer(void* o) {
  if (auto* r = static_cast<MF3DPixmapTextureObj*>(o)) MF3D_Free(r->image);
  return FreeRecord(o);
}

namespace {
// Shared by CString and both path types, which have the same record; MF3D_IntReadObject later sets
// the objectType that tells them apart.
std::int32_t ReadString(MF3DFile* s, void** o) {
  auto* r = New<MF3DStringObj>();
  if (!r) return kMF3D_OutOfMemory;
  return Finish(MF3D_CStringRead(s, &r->string), r, o, MF3D_ObjCStringDisposer);
}
}  // namespace

std::int32_t MF3D_ObjCStringReader(MF3DFile* s, void** o) { return ReadString(s, o); }
std::int32_t MF3D_ObjCStringDisposer(void* o) {
  if (auto* r = static_cast<MF3DStringObj*>(o)) MF3D_Free(r->string);
  return FreeRecord(o);
}
std::int32_t MF3D_ObjMacintoshPathReader(MF3DFile* s, void** o) { return ReadString(s, o); }
std::int32_t MF3D_ObjMacintoshPathDisposer(void* o) { return MF3D_ObjCStringDisposer(o); }
std::int32_t MF3D_ObjUnixPathReader(MF3DFile* s, void** o) { return ReadString(s, o); }
std::int32_t MF3D_ObjUnixPathDisposer(void* o) { return MF3D_ObjCStringDisposer(o); }

std::int32_t MF3D_ObjUnicodeReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DUnicodeObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->length)) return code;
    // A length of 0 is no error here and leaves characters null, unlike the pixmap reader, which
    // refuses an empty image.
    if (std::int32_t code = NewArray(s, r->length, 1, 1, &r->characters)) return code;
    return MF3D_RawDataRead(s, r->length, r->characters);
  };
  return Finish(read(), r, o, MF3D_ObjUnicodeDisposer);
}
std::int32_t MF3D_ObjUnicodeDisposer(void* o) {
  if (auto* r = static_cast<MF3DUnicodeObj*>(o)) MF3D_Free(r->characters);
  return FreeRecord(o);
}
