// Shared steps of the type readers: the record, arrays checked against the
// object's data before they are allocated, and the release of a partly read
// record through its own disposer.
#pragma once
#include <cstdint>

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
