// Shared steps of the type readers: the record, arrays checked against the
// object's data before they are allocated, and the release of a partly read
// record through its own disposer.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "metafile3d/reader/mf3d.h"
#include "metafile3d/reader/primitives.h"

namespace mf3d_frame {

template <class T>
T* New() {
  return static_cast<T*>(MF3D_Calloc(sizeof(T)));
}

// `count` elements of E, of `bytes` bytes (binary) or `words` words (text)
// each in the file. Zeroed, so that a disposer can run over a part-read
// array; null for a count of 0.
template <class E>
std::int32_t NewArray(MF3DFile* s, std::uint64_t count, std::uint64_t bytes, std::uint64_t words, E** out) {
  *out = nullptr;
  if (count == 0) return kMF3D_NoErr;
  if (std::int32_t code = MF3D_CheckArrayFits(s, count, bytes, words)) return code;
  *out = static_cast<E*>(MF3D_Calloc(count * sizeof(E)));
  return *out ? kMF3D_NoErr : kMF3D_OutOfMemory;
}

inline std::int32_t ReadPoints(MF3DFile* s, std::uint64_t count, float (**out)[3]) {
  if (std::int32_t code = NewArray(s, count, 12, 3, out)) return code;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (std::int32_t code = MF3D_Point3DRead(s, (*out)[i])) return code;
  }
  return kMF3D_NoErr;
}

inline std::int32_t ReadFloats(MF3DFile* s, std::uint64_t count, float** out) {
  if (std::int32_t code = NewArray(s, count, 4, 1, out)) return code;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (std::int32_t code = MF3D_Float32Read(s, &(*out)[i])) return code;
  }
  return kMF3D_NoErr;
}

// Hands out the record, or releases all of it and gives the code.
template <class T>
std::int32_t Finish(std::int32_t code, T* record, void** object, std::int32_t (*dispose)(void*)) {
  if (code) {
    dispose(record);
    return code;
  }
  *object = record;
  return kMF3D_NoErr;
}

}  // namespace mf3d_frame

namespace mf3d_frame {

// Reads fields of 4-byte slots into the record after its head, one letter
// a field: f Float32, u Uns32, b Boolean, e Enum, g Flags (labels from
// `labels`, in turn), p Point2D, v Point3D or Vector3D, c RGBColor,
// q Quaternion, n Matrix3x3, m Matrix4x4.
inline std::int32_t ReadSlots(MF3DFile* s, MF3DObjHeader* record, const char* fields,
                              const MF3DLabel* const* labels = nullptr) {
  auto* slot = reinterpret_cast<std::uint32_t*>(record + 1);
  for (const char* f = fields; *f; ++f) {
    float* fl = reinterpret_cast<float*>(slot);
    std::int32_t code = kMF3D_NoErr;
    int used = 1;
    switch (*f) {
      case 'f': code = MF3D_Float32Read(s, fl); break;
      case 'u': code = MF3D_Uns32Read(s, slot); break;
      case 'b': code = MF3D_BooleanRead(s, reinterpret_cast<std::int32_t*>(slot)); break;
      case 'e': code = MF3D_EnumRead(s, *labels++, reinterpret_cast<std::int32_t*>(slot)); break;
      case 'g': code = MF3D_FlagsRead(s, *labels++, slot); break;
      case 'p': code = MF3D_Point2DRead(s, fl), used = 2; break;
      case 'v': code = MF3D_Point3DRead(s, fl), used = 3; break;
      case 'c': code = MF3D_RGBColorRead(s, fl), used = 3; break;
      case 'q': code = MF3D_QuaternionRead(s, fl), used = 4; break;
      case 'n': code = MF3D_Matrix3x3Read(s, fl), used = 9; break;
      case 'm': code = MF3D_Matrix4x4Read(s, fl), used = 16; break;
      default: return kMF3D_ParseError;
    }
    if (code) return code;
    slot += used;
  }
  return kMF3D_NoErr;
}

inline std::int32_t FreeRecord(void* object) {
  MF3D_Free(object);
  return kMF3D_NoErr;
}

// A record of 4-byte fields only, read in the reader frame.
template <class T>
std::int32_t ReadFlat(MF3DFile* s, void** object, const char* fields, const MF3DLabel* const* labels = nullptr) {
  std::size_t slots = 0;
  for (const char* f = fields; *f; ++f) slots += *f == 'p' ? 2 : *f == 'v' || *f == 'c' ? 3 : *f == 'q' ? 4 : *f == 'n' ? 9 : *f == 'm' ? 16 : 1;
  if (sizeof(MF3DObjHeader) + 4 * slots > sizeof(T)) std::abort();  // a field list longer than its record
  auto* r = New<T>();
  if (!r) return kMF3D_OutOfMemory;
  return Finish(ReadSlots(s, &r->header, fields, labels), r, object, FreeRecord);
}

}  // namespace mf3d_frame
