// The primitive reads every object reader uses, one table per file form
// (big-endian binary, byte-swapped binary, text), picked once per stream.
// A read takes its bytes or words from the open object's data only; a read
// that needs more than is left fails and leaves the position unchanged.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

struct MF3DPrimitivesAccessor {
  std::int32_t (*uns8)(MF3DFile*, std::uint8_t*);
  std::int32_t (*uns16)(MF3DFile*, std::uint16_t*);
  std::int32_t (*uns32)(MF3DFile*, std::uint32_t*);
  std::int32_t (*uns64)(MF3DFile*, std::uint64_t*);
  std::int32_t (*int8)(MF3DFile*, std::int8_t*);
  std::int32_t (*int16)(MF3DFile*, std::int16_t*);
  std::int32_t (*int32)(MF3DFile*, std::int32_t*);
  std::int32_t (*int64)(MF3DFile*, std::int64_t*);
  std::int32_t (*float32)(MF3DFile*, float*);
  std::int32_t (*float64)(MF3DFile*, double*);
  std::int32_t (*cstring)(MF3DFile*, char**);
  std::int32_t (*rawData)(MF3DFile*, std::uint32_t, unsigned char*);
  std::int32_t (*enumRead)(MF3DFile*, const MF3DLabel*, std::int32_t*);
  std::int32_t (*flagsRead)(MF3DFile*, const MF3DLabel*, std::uint32_t*);
  std::int32_t (*beginRead)(MF3DFile*, const MF3DObjStuff**, std::uint32_t*, std::uint32_t*);
  std::int32_t (*endRead)(MF3DFile*);
  std::int32_t (*objType)(MF3DFile*, const MF3DObjStuff**, std::uint32_t*);
  std::int32_t (*ref)(MF3DFile*, MF3DPositionReference*);
  std::int32_t (*preprocess)(MF3DFile*);
  char* (*getRefName)(MF3DFile*, std::uint32_t);
  std::int32_t (*postprocess)(MF3DFile*);
  // True when nothing of the open object is left (binary: the position,
  // rounded up to 4 when the end is a multiple of 4, is at the end; text:
  // the object's closing parenthesis is next).
  bool (*atObjectEnd)(MF3DFile*);
};

std::int32_t MF3D_GetPrimitivesAccessor(std::int32_t form, const MF3DPrimitivesAccessor** table);
extern const MF3DPrimitivesAccessor gMF3D_BinaryAccessor;
extern const MF3DPrimitivesAccessor gMF3D_SwappedAccessor;
extern const MF3DPrimitivesAccessor gMF3D_TextAccessor;

inline std::int32_t MF3D_Uns8Read(MF3DFile* s, std::uint8_t* v) { return s->accessors->uns8(s, v); }
inline std::int32_t MF3D_Uns16Read(MF3DFile* s, std::uint16_t* v) { return s->accessors->uns16(s, v); }
inline std::int32_t MF3D_Uns32Read(MF3DFile* s, std::uint32_t* v) { return s->accessors->uns32(s, v); }
inline std::int32_t MF3D_Uns64Read(MF3DFile* s, std::uint64_t* v) { return s->accessors->uns64(s, v); }
inline std::int32_t MF3D_Int8Read(MF3DFile* s, std::int8_t* v) { return s->accessors->int8(s, v); }
inline std::int32_t MF3D_Int16Read(MF3DFile* s, std::int16_t* v) { return s->accessors->int16(s, v); }
inline std::int32_t MF3D_Int32Read(MF3DFile* s, std::int32_t* v) { return s->accessors->int32(s, v); }
inline std::int32_t MF3D_Int64Read(MF3DFile* s, std::int64_t* v) { return s->accessors->int64(s, v); }
inline std::int32_t MF3D_Float32Read(MF3DFile* s, float* v) { return s->accessors->float32(s, v); }
inline std::int32_t MF3D_Float64Read(MF3DFile* s, double* v) { return s->accessors->float64(s, v); }
inline std::int32_t MF3D_CStringRead(MF3DFile* s, char** v) { return s->accessors->cstring(s, v); }
inline std::int32_t MF3D_RawDataRead(MF3DFile* s, std::uint32_t n, unsigned char* v) {
  return s->accessors->rawData(s, n, v);
}
inline std::int32_t MF3D_EnumRead(MF3DFile* s, const MF3DLabel* t, std::int32_t* v) {
  return s->accessors->enumRead(s, t, v);
}
inline std::int32_t MF3D_FlagsRead(MF3DFile* s, const MF3DLabel* t, std::uint32_t* v) {
  return s->accessors->flagsRead(s, t, v);
}
inline std::int32_t MF3D_BooleanRead(MF3DFile* s, std::int32_t* v) { return MF3D_EnumRead(s, gMF3D_BooleanEnum, v); }
inline std::int32_t MF3D_BeginRead(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* refID, std::uint32_t* tag) {
  return s->accessors->beginRead(s, row, refID, tag);
}
inline std::int32_t MF3D_EndRead(MF3DFile* s) { return s->accessors->endRead(s); }
inline std::int32_t MF3D_ObjTypeRead(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* tag) {
  return s->accessors->objType(s, row, tag);
}
std::int32_t MF3D_RefRead(MF3DFile* s, MF3DPositionReference* ref);
std::int32_t MF3D_PositionReferenceDisposer(MF3DPositionReference* ref);

std::int32_t MF3D_Point2DRead(MF3DFile* s, float* xy);
std::int32_t MF3D_Point3DRead(MF3DFile* s, float* xyz);
std::int32_t MF3D_RationalPoint3DRead(MF3DFile* s, float* xyw);
std::int32_t MF3D_RationalPoint4DRead(MF3DFile* s, float* xyzw);
std::int32_t MF3D_Vector3DRead(MF3DFile* s, float* xyz);
std::int32_t MF3D_QuaternionRead(MF3DFile* s, float* q);
std::int32_t MF3D_Matrix3x3Read(MF3DFile* s, float* m);
std::int32_t MF3D_Matrix4x4Read(MF3DFile* s, float* m);
std::int32_t MF3D_Param2DRead(MF3DFile* s, float* uv);
std::int32_t MF3D_RGBColorRead(MF3DFile* s, float* rgb);
std::int32_t MF3D_VariableUnsRead(MF3DFile* s, std::uint32_t size, std::uint32_t* value);

// The one check of an array before it is allocated: `count` elements of
// `elementBytes` bytes each (binary forms) or of `fieldsPerElement` words
// (text form, at least a character each) must fit in what is left of the
// open object. 0 or 12004.
std::int32_t MF3D_CheckArrayFits(MF3DFile* s, std::uint64_t count, std::uint64_t elementBytes,
                                 std::uint64_t fieldsPerElement);

// Bytes of the open object not yet read.
inline std::uint64_t MF3D_BytesLeft(const MF3DFile* s) { return s->data && s->position < s->end ? s->end - s->position : 0; }
