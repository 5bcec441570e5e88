// The binary and byte-swapped forms: primitive reads from the open object's
// bytes, object framing (a tag, a size and the data, nested objects decoded
// in place) and the pass that merges the tables of contents at open.
#include <cstring>
#include <memory>
#include <unordered_set>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/primitives.h"
#include "toolkit/runtime/number_rule.h"

namespace {

// Assembles n bytes into an integer, most significant byte first, or least significant first when
// kSwap is set. Bytes 00 00 01 02 give 258 unswapped; the swapped form stores 258 as 02 01 00 00.
// Going byte by byte makes the result independent of the host's byte order and of p's alignment.
template <bool kSwap>
std::uint64_t load(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  if (kSwap) {
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  } else {
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  }
  return v;
}

// Position is compared with end first so that end - position cannot wrap. On failure neither the
// position nor *p changes, and a stream with no open object (data null) fails too.
std::int32_t take(MF3DFile* s, std::uint64_t n, const unsigned char** p) {
  if (!s->data || s->position > s->end || s->end - s->position < n) return kMF3D_ParseError;
  *p = s->data + s->position;
  s->position += n;
  return kMF3D_NoErr;
}

// No alignment is applied: a one-byte value moves the position by one. The cast keeps the low
// bits, so byte FF read as int8 gives -1.
template <bool kSwap, typename T>
std::int32_t read_int(MF3DFile* s, T* v) {
  const unsigned char* p;
  if (std::int32_t code = take(s, sizeof(T), &p)) return code;
  *v = static_cast<T>(load<kSwap>(p, sizeof(T)));
  return kMF3D_NoErr;
}

template <bool kSwap>
std::int32_t read_u8(MF3DFile* s, std::uint8_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_u16(MF3DFile* s, std::uint16_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_u32(MF3DFile* s, std::uint32_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_u64(MF3DFile* s, std::uint64_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_i8(MF3DFile* s, std::int8_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_i16(MF3DFile* s, std::int16_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_i32(MF3DFile* s, std::int32_t* v) { return read_int<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_i64(MF3DFile* s, std::int64_t* v) { return read_int<kSwap>(s, v); }

// A number the scene cannot hold (LX_Number_Held), read from data[at]:
// noted with the byte of the file it stands at, and the read ends.
std::int32_t not_held(MF3DFile* s, std::uint64_t at, double value) {
  s->notHeldValue = value;
  s->notHeldAt = s->dataOffset + s->dataFilePosition + at;
  return kMF3D_NumberNotHeld;
}

template <bool kSwap>
std::int32_t read_f32(MF3DFile* s, float* v) {
  // Kept before the read, which moves the position past the number, because not_held reports where
  // the number starts.
  const std::uint64_t at = s->position;
  std::uint32_t bits;
  if (std::int32_t code = read_u32<kSwap>(s, &bits)) return code;
  // Copies the bit pattern without converting it: 3F800000 becomes 1.0. A refused number has still
  // been stored in *v.
  std::memcpy(v, &bits, 4);
  if (!LX_Number_Held(*v)) [[unlikely]]
    return not_held(s, at, *v);
  return kMF3D_NoErr;
}

template <bool kSwap>
std::int32_t read_f64(MF3DFile* s, double* v) {
  const std::uint64_t at = s->position;
  std::uint64_t bits;
  if (std::int32_t code = read_u64<kSwap>(s, &bits)) return code;
  std::memcpy(v, &bits, 8);
  if (!LX_Number_Held(*v)) [[unlikely]]
    return not_held(s, at, *v);
  return kMF3D_NoErr;
}

// The terminator must lie inside the open object, so the search stops at end and a string without
// one is a parse error. The copy belongs to the caller.
std::int32_t read_cstring(MF3DFile* s, char** out) {
  if (!s->data || s->position >= s->end) return kMF3D_ParseError;
  const unsigned char* start = s->data + s->position;
  const void* nul = std::memchr(start, 0, static_cast<std::size_t>(s->end - s->position));
  if (!nul) return kMF3D_ParseError;
  const std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - start);
  char* text = MF3D_DuplicateText(reinterpret_cast<const char*>(start), n);
  if (!text) return kMF3D_OutOfMemory;
  s->position += n + 1;
  // Strings are padded to 4 bytes when the object's end is a multiple of 4: "abcd" at 0 leaves the
  // position at 5, rounded to 8. The rounding cannot pass end, itself a multiple of 4.
  if (s->end % 4 == 0) s->position = (s->position + 3) & ~std::uint64_t{3};
  *out = text;
  return kMF3D_NoErr;
}

// Raw data is padded to a multiple of 4, and the padding must be present: a count of 5 takes 8
// bytes and copies 5. The sum is made in 64 bits so that a count near the 32-bit limit does not
// wrap.
std::int32_t read_raw(MF3DFile* s, std::uint32_t count, unsigned char* out) {
  const std::uint64_t pad = count % 4 ? 4 - count % 4 : 0;
  const unsigned char* p;
  if (std::int32_t code = take(s, std::uint64_t{count} + pad, &p)) return code;
  if (count) std::memcpy(out, p, count);
  return kMF3D_NoErr;
}

template <bool kSwap>
std::int32_t read_enum(MF3DFile* s, const MF3DLabel*, std::int32_t* v) { return read_i32<kSwap>(s, v); }
template <bool kSwap>
std::int32_t read_flags(MF3DFile* s, const MF3DLabel*, std::uint32_t* v) { return read_u32<kSwap>(s, v); }

template <bool kSwap>
std::int32_t read_objtype(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* tag) {
  if (std::int32_t code = read_u32<kSwap>(s, tag)) return code;
  if (row) MF3D_FindObjectFromType(*tag, row);
  return kMF3D_NoErr;
}

template <bool kSwap>
std::int32_t read_ref(MF3DFile* s, MF3DPositionReference* ref) {
  std::uint64_t v;
  if (std::int32_t code = read_u64<kSwap>(s, &v)) return code;
  // Stored as read; a position has to go through MF3D_NormalizePosition before it is used for a
  // seek, as MF3D_PreprocessBinaryFile does.
  ref->position = MF3D_MakePosition(v);
  ref->label = nullptr;
  return kMF3D_NoErr;
}

// Opens the next object. Inside an open object the header comes from the loaded bytes and the
// child becomes a narrower window on the same buffer; at top level the header comes through the
// hooks and the data is then loaded. end_read undoes one such step.
template <bool kSwap>
std::int32_t begin_read(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* refID, std::uint32_t* tag) {
  std::uint64_t objPos;
  std::uint32_t t, size;
  if (s->data) {
    objPos = s->dataFilePosition + s->position;
    const unsigned char* p;
    if (std::int32_t code = take(s, 8, &p)) return code;
    t = static_cast<std::uint32_t>(load<kSwap>(p, 4));
    size = static_cast<std::uint32_t>(load<kSwap>(p + 4, 4));
  } else {
    if (std::int32_t code = MF3D_TellData(s, &objPos)) return code;
    const std::uint64_t left = s->dataLength > objPos ? s->dataLength - objPos : 0;
    if (left == 0) return kMF3D_NoMoreObjects;
    // Zeroed so that a tail shorter than 8 bytes can still be judged: zeros count as padding,
    // while a nonzero tag in a cut header is an end-of-file error.
    unsigned char head[8] = {};
    const std::uint64_t n = left < 8 ? left : 8;
    if (std::int32_t code = s->hooks.read(s->handle, n, head)) return code;
    t = static_cast<std::uint32_t>(load<kSwap>(head, 4));
    if (t == 0) {
      // Zero padding after the last object (a MacBinary data fork padded
      // to its block size): the end of the objects, also when read again.
      MF3D_SeekData(s, objPos);
      *row = nullptr;
      *refID = 0;
      *tag = 0;
      return kMF3D_NoErr;
    }
    if (n < 8) return kMF3D_EndOfFile;
    size = static_cast<std::uint32_t>(load<kSwap>(head + 4, 4));
  }
  if (t == MF3D_Tag("imcc") && size == 16) s->skipColorAlpha = true;
  MF3D_FindObjectFromType(t, row);
  *refID = MF3D_GetBinaryRefID(s, objPos);
  *tag = t;
  s->currentTag = t;
  if (s->data) {
    // take has left position at or before end, so the subtraction cannot wrap. The parent's end is
    // saved on marks before end shrinks to the child's.
    if (size > s->end - s->position) return kMF3D_ObjectPastParent;
    s->marks.push_back(s->end);
    s->end = s->position + size;
    return kMF3D_NoErr;
  }
  if (std::int32_t code = MF3D_LoadTopLevel(s, size, false)) return code;
  // File position of the data's first byte, past the 8-byte header. An object at 24 gives 32, so a
  // child at buffer position 16 is looked up at 48.
  s->dataFilePosition = objPos + 8;
  return kMF3D_NoErr;
}

// Up to three bytes of padding count as consumed when end is a multiple of 4: with end 12,
// position 9 is at the end and position 8 is not.
bool binary_at_end(MF3DFile* s) {
  if (!s->data) return true;
  std::uint64_t p = s->position;
  if (s->end % 4 == 0) p = (p + 3) & ~std::uint64_t{3};
  return p == s->end;
}

// An object closes only when its data has been consumed, padding aside; otherwise the state stays
// as it was. For a child, the position moves to its end and the parent's end comes back from
// marks.
std::int32_t end_read(MF3DFile* s) {
  if (!s->data) return kMF3D_ReadSizeMismatch;
  if (!binary_at_end(s)) return kMF3D_ReadSizeMismatch;
  if (!s->marks.empty()) {
    s->position = s->end;
    s->end = s->marks.back();
    s->marks.pop_back();
  } else {
    // A null data pointer is what tells begin_read that the next object is at top level.
    s->data = nullptr;
    s->position = s->end = 0;
  }
  return kMF3D_NoErr;
}

char* no_ref_name(MF3DFile*, std::uint32_t) { return nullptr; }

template <bool kSwap>
constexpr MF3DPrimitivesAccessor make_table() {
  // Filled by position, so the order must follow the fields of MF3DPrimitivesAccessor. Functions
  // without kSwap do not depend on byte order and serve both tables.
  return {read_u8<kSwap>,   read_u16<kSwap>,   read_u32<kSwap>,     read_u64<kSwap>,   read_i8<kSwap>,
          read_i16<kSwap>,  read_i32<kSwap>,   read_i64<kSwap>,     read_f32<kSwap>,   read_f64<kSwap>,
          read_cstring,     read_raw,          read_enum<kSwap>,    read_flags<kSwap>, begin_read<kSwap>,
          end_read,         read_objtype<kSwap>, read_ref<kSwap>,   MF3D_PreprocessBinaryFile,
          no_ref_name,      MF3D_PostprocessBinaryFile, binary_at_end};
}

}  // namespace

const MF3DPrimitivesAccessor gMF3D_BinaryAccessor = make_table<false>();
const MF3DPrimitivesAccessor gMF3D_SwappedAccessor = make_table<true>();

// Returns 0 for an object that no table of contents lists.
std::uint32_t MF3D_GetBinaryRefID(const MF3DFile* stream, std::uint64_t position) {
  if (stream->refByPosition.empty()) return 0;
  auto it = stream->refByPosition.find(position);
  return it == stream->refByPosition.end() ? 0 : it->second;
}

std::int32_t MF3D_PreprocessBinaryFile(MF3DFile* s) {
  s->refTable.clear();
  s->refByPosition.clear();
  s->objectAtID.clear();
  s->refSeed = 1;
  s->typeSeed = -1;
  MF3DObjHeader* object = nullptr;
  std::int32_t code = MF3D_IntReadObject(s, &object);
  if (code) return code == kMF3D_NoMoreObjects ? kMF3D_ParseError : code;
  if (!object || (object->objectType != MF3D_Tag("3DMF") && object->objectType != MF3D_Tag("FMD3"))) {
    MF3DDisposeObject(object);
    return kMF3D_ParseError;
  }
  auto* header = reinterpret_cast<MF3DMetafileObj*>(object);
  // 0 stands for no further table and ends the loop below. It is worked out before the header is
  // disposed, since tocLocation is reached through the header.
  std::uint64_t next = header->tocLocation ? MF3D_PositionValue(MF3D_NormalizePosition(header->tocLocation->position)) : 0;
  MF3DDisposeObject(object);
  std::unordered_set<std::uint64_t> visited;
  struct Object_Disposer {
    void operator()(MF3DObjHeader* o) const { MF3DDisposeObject(o); }
  };
  while (next != 0) {
    // A chain that comes back to a table already read would never end.
    if (!visited.insert(next).second) return kMF3D_ParseError;
    // A table named past the data's end: the file is cut before it.
    if (next > s->dataLength) return kMF3D_EndOfFile;
    if ((code = MF3D_SeekData(s, next))) return code;
    object = nullptr;
    if ((code = MF3D_IntReadObject(s, &object))) return code == kMF3D_NoMoreObjects ? kMF3D_ParseError : code;
    if (!object || object->objectType != MF3D_Tag("toc ")) {
      MF3DDisposeObject(object);
      return kMF3D_ParseError;
    }
    // Held while the tables grow: a shortage there unwinds.
    const std::unique_ptr<MF3DObjHeader, Object_Disposer> held(object);
    auto* toc = reinterpret_cast<MF3DTableOfContentsObj*>(object);
    // The seeds end as the highest refSeed and the lowest typeSeed of the chain: tables with 5, -3
    // and 9, -2 leave 9 and -3.
    if (toc->refSeed > s->refSeed) s->refSeed = toc->refSeed;
    if (toc->typeSeed < s->typeSeed) s->typeSeed = toc->typeSeed;
    for (std::uint32_t i = 0; i < toc->nEntries; ++i) {
      const MF3DTOCEntry& e = toc->tocEntries[i];
      const MF3DPosition where = MF3D_NormalizePosition(e.objLocation->position);
      s->refTable.push_back({e.refID, where, {}});
      s->refByPosition.emplace(MF3D_PositionValue(where), e.refID);
      s->objectAtID.emplace(e.refID, MF3D_PositionValue(where));
    }
    next = toc->nextToc ? MF3D_PositionValue(MF3D_NormalizePosition(toc->nextToc->position)) : 0;
  }
  // Back to the start, so that the reading proper meets the header object again.
  return MF3D_SeekData(s, 0);
}

std::int32_t MF3D_PostprocessBinaryFile(MF3DFile* s) {
  s->refTable.clear();
  s->refByPosition.clear();
  s->objectAtID.clear();
  return kMF3D_NoErr;
}
