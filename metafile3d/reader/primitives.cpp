// The form-independent reads built on the primitive table of a stream:
// compound values, position references and the array check of the record
// readers.
#include "metafile3d/reader/primitives.h"

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"

// Compound values are read as runs of single reads through the stream's accessor table, so one
// body serves the binary, swapped and text forms. That table must be set on the stream before a
// value or reference is read. A failing primitive ends the compound read at once and its code goes
// back unchanged. The array check reads nothing and only compares a count with the bytes left in
// the open object.
std::int32_t MF3D_GetPrimitivesAccessor(std::int32_t form, const MF3DPrimitivesAccessor** table) {
  switch (form) {
    case kMF3D_Binary: *table = &gMF3D_BinaryAccessor; return kMF3D_NoErr;
    case kMF3D_Swapped: *table = &gMF3D_SwappedAccessor; return kMF3D_NoErr;
    case kMF3D_Text: *table = &gMF3D_TextAccessor; return kMF3D_NoErr;
    default: return kMF3D_BadForm;
  }
}

// Form and label are set before the read, so the disposer finds a defined record even if the read
// stops early.
std::int32_t MF3D_RefRead(MF3DFile* s, MF3DPositionReference* ref) {
  ref->form = s->form;
  ref->label = nullptr;
  return s->accessors->ref(s, ref);
}

// Releases the label only; the record itself stays with the caller.
std::int32_t MF3D_PositionReferenceDisposer(MF3DPositionReference* ref) {
  if (ref && ref->form == kMF3D_Text) {
    MF3D_Free(ref->label);
    ref->label = nullptr;
  }
  return kMF3D_NoErr;
}

namespace {

// A failure does not rewind: if the third of three floats fails, the first two stay stored and
// consumed.
std::int32_t floats(MF3DFile* s, float* out, int n) {
  for (int i = 0; i < n; ++i)
    if (std::int32_t code = MF3D_Float32Read(s, out + i)) return code;
  return kMF3D_NoErr;
}

}  // namespace

std::int32_t MF3D_Point2DRead(MF3DFile* s, float* v) { return floats(s, v, 2); }
std::int32_t MF3D_Point3DRead(MF3DFile* s, float* v) { return floats(s, v, 3); }
std::int32_t MF3D_RationalPoint3DRead(MF3DFile* s, float* v) { return floats(s, v, 3); }
std::int32_t MF3D_RationalPoint4DRead(MF3DFile* s, float* v) { return floats(s, v, 4); }
std::int32_t MF3D_Vector3DRead(MF3DFile* s, float* v) { return floats(s, v, 3); }
std::int32_t MF3D_QuaternionRead(MF3DFile* s, float* v) { return floats(s, v, 4); }
std::int32_t MF3D_Matrix3x3Read(MF3DFile* s, float* v) { return floats(s, v, 9); }
std::int32_t MF3D_Matrix4x4Read(MF3DFile* s, float* v) { return floats(s, v, 16); }
std::int32_t MF3D_Param2DRead(MF3DFile* s, float* v) { return floats(s, v, 2); }

std::int32_t MF3D_RGBColorRead(MF3DFile* s, float* rgb) {
  if (std::int32_t code = floats(s, rgb, 3)) return code;
  float dropped;
  // Text colours may carry a fourth number before the ')'.
  if (s->form == kMF3D_Text && s->data && s->position < s->end && s->data[s->position] != ')') {
    if (std::int32_t code = MF3D_Float32Read(s, &dropped)) return code;
  }
  if (s->skipColorAlpha) {
    // Cleared before the read, so the request covers one colour even when that read fails.
    s->skipColorAlpha = false;
    if (std::int32_t code = MF3D_Float32Read(s, &dropped)) return code;
  }
  return kMF3D_NoErr;
}

std::int32_t MF3D_VariableUnsRead(MF3DFile* s, std::uint32_t, std::uint32_t* value) { return MF3D_Uns32Read(s, value); }

std::int32_t MF3D_CheckArrayFits(MF3DFile* s, std::uint64_t count, std::uint64_t elementBytes,
                                 std::uint64_t fieldsPerElement) {
  const std::uint64_t unit = s->form == kMF3D_Text ? fieldsPerElement : elementBytes;
  const std::uint64_t left = MF3D_BytesLeft(s);
  if (unit == 0) return kMF3D_NoErr;
  // Dividing avoids the overflow count * unit could have. With 100 bytes left and 12-byte points,
  // 100 / 12 gives 8, so 8 points pass and 9 fail.
  return count <= left / unit ? kMF3D_NoErr : kMF3D_ParseError;
}
