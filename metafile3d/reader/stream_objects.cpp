// The objects that structure a 3DMF file rather than describe geometry, and
// the records of UnknownBinary objects and of types the table lacks.
#include "metafile3d/reader/stream_objects.h"

#include <climits>
#include <cstring>
#include <memory>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/primitives.h"

// Builds and frees the records for a 3DMF file's framing objects and for data kept undecoded. A
// reader allocates a record, fills it through the primitive read calls, and stores it in the out
// parameter only on success; on failure it frees what it had built and returns the code. The
// readers also update state on the stream: container depth, the group stack, the declared user
// types and the type seed. The version global below is overwritten by each metafile header read.
// BeginGroup is the one reader here that reads further objects, so it guards itself against
// re-entry.
MF3DFileVersion gMF3D_fileVersion = {1, 0};

namespace {

template <typename T>
T* new_record() {
  // Readers rely on the record starting zeroed: after an early failure their disposers look at
  // pointers and counts that were never assigned.
  return static_cast<T*>(MF3D_Calloc(sizeof(T)));
}

void free_location(MF3DPositionReference* ref) {
  MF3D_PositionReferenceDisposer(ref);
  MF3D_Free(ref);
}

}  // namespace

std::int32_t MF3D_ObjMetafileReader(MF3DFile* s, void** object) {
  auto* m = new_record<MF3DMetafileObj>();
  if (!m) return kMF3D_OutOfMemory;
  // The form is copied because the record can be used after the stream that set it.
  m->form = s->form;
  std::int32_t code = MF3D_Uns16Read(s, &m->majorVersion);
  if (!code) {
    gMF3D_fileVersion.major = m->majorVersion;
    code = MF3D_Uns16Read(s, &m->minorVersion);
  }
  if (!code) {
    gMF3D_fileVersion.minor = m->minorVersion;
    code = MF3D_FlagsRead(s, gMF3D_MetafileFlags, &m->flags);
  }
  if (!code) {
    m->tocLocation = new_record<MF3DPositionReference>();
    code = m->tocLocation ? MF3D_RefRead(s, m->tocLocation) : kMF3D_OutOfMemory;
  }
  // The version is judged only once the whole header has been read, so a read error is reported
  // ahead of a version error. Versions 1.0 and 1.5 pass, 0.9 is too old and 2.0 too new.
  if (!code && m->majorVersion == 0) code = kMF3D_VersionTooOld;
  if (!code && m->majorVersion >= 2) code = kMF3D_VersionTooNew;
  if (code) {
    MF3D_ObjMetafileDisposer(m);
    return code;
  }
  // The seeds come from the stream, not from the header. In the text form they were gathered from
  // the tables of contents when the index was built.
  m->refSeed = s->refSeed;
  m->typeSeed = s->typeSeed;
  *object = m;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjMetafileDisposer(void* object) {
  auto* m = static_cast<MF3DMetafileObj*>(object);
  if (!m) return kMF3D_NoErr;
  free_location(m->tocLocation);
  MF3D_Free(m);
  return kMF3D_NoErr;
}

// Each container gets a record of its own, so that each carries its own
// reference information.
std::int32_t MF3D_ObjContainerReader(MF3DFile* s, void** object) {
  auto* c = new_record<MF3DContainerObj>();
  if (!c) return kMF3D_OutOfMemory;
  // Counted only after the allocation succeeds, and matched by a decrement when the container's
  // end is read.
  ++s->containerDepth;
  *object = c;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjContainerDisposer(void* object) {
  // The end-of-container object is one shared static object, not a heap record, so it must never
  // reach the free call.
  if (object != &qd3d_endcontainer_obj) MF3D_Free(object);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjEndContainerDisposer(void*) { return kMF3D_NoErr; }

namespace {

// Gives an object of a binary BeginGroup's data its place: the first is the
// group object, the first display group state the group state; the others
// are disposed.
void offer_group_part(MF3DBeginGroupObj* g, MF3DObjHeader* o) {
  // Order decides before type: a display group state that comes first becomes the group object.
  // Ownership of the object passes to this function in every branch.
  if (!g->groupObject) {
    g->groupObject = o;
  } else if (!g->groupState && o->objectType == MF3D_Tag("dgst")) {
    g->groupState = o;
  } else {
    MF3DDisposeObject(o);
  }
}

// Reads a container begun inside a BeginGroup's data to its end; objects
// directly inside it are offered to the group, deeper ones disposed.
std::int32_t read_group_container(MF3DFile* s, MF3DBeginGroupObj* g) {
  // Depth counts containers open inside the data, starting with the one already begun. For a
  // container holding A, a container with B, and C: A is offered at depth 1, B is disposed at
  // depth 2, C is offered at depth 1 again, and the last end brings depth to 0.
  std::uint64_t depth = 1;
  while (depth > 0) {
    if (s->accessors->atObjectEnd(s)) {
      if (std::int32_t code = MF3D_EndRead(s)) return code;
      --depth;
      // Undoes the increment made by the container reader when this container was opened.
      --s->containerDepth;
      continue;
    }
    MF3DObjHeader* o = nullptr;
    if (std::int32_t code = MF3D_IntReadObject(s, &o)) return code;
    // A read can succeed without an object: a Type declaration is recorded on the stream and
    // yields null.
    if (!o) continue;
    if (o->objectType == MF3D_Tag("cntr")) {
      // Only the framing matters here, so the container's own record is dropped while its contents
      // are still to be read.
      MF3DDisposeObject(o);
      ++depth;
    } else if (depth == 1) {
      offer_group_part(g, o);
    } else {
      MF3DDisposeObject(o);
    }
  }
  return kMF3D_NoErr;
}

// A binary BeginGroup reads only its own data: what follows it belongs to
// the group and reaches the caller.
std::int32_t read_binary_group(MF3DFile* s, MF3DBeginGroupObj* g) {
  while (!s->accessors->atObjectEnd(s)) {
    MF3DObjHeader* o = nullptr;
    if (std::int32_t code = MF3D_IntReadObject(s, &o)) return code;
    if (!o) continue;
    if (o->objectType == MF3D_Tag("cntr")) {
      MF3DDisposeObject(o);
      if (std::int32_t code = read_group_container(s, g)) return code;
    } else {
      offer_group_part(g, o);
    }
  }
  return kMF3D_NoErr;
}

}  // namespace

std::int32_t MF3D_ObjBeginGroupReader(MF3DFile* s, void** object) {
  // A BeginGroup inside a BeginGroup's data would let a file nest reads
  // without end.
  if (s->inBeginGroup) return kMF3D_NestedBeginGroup;
  auto* g = new_record<MF3DBeginGroupObj>();
  if (!g) return kMF3D_OutOfMemory;
  std::int32_t code;
  if (s->form == kMF3D_Text) {
    // The text form does not decode the group's contents.
    std::uint64_t close;
    code = MF3D_FindCloseParen(s, &close);
    // Stops on the closing parenthesis, not past it, because the text form's end read expects to
    // find it there.
    if (!code) s->position = close;
  } else {
    s->inBeginGroup = true;
    try {
      code = read_binary_group(s, g);
    } catch (...) {
      // A shortage among its parts unwinds: the group read so far goes.
      s->inBeginGroup = false;
      MF3D_ObjBeginGroupDisposer(g);
      throw;
    }
    s->inBeginGroup = false;
  }
  // Pushed after the contents are read, so the group is entered only if they were sound. The
  // matching pop is in the EndGroup reader.
  if (!code) code = MF3D_PushGroup(s);
  if (code) {
    MF3D_ObjBeginGroupDisposer(g);
    return code;
  }
  *object = g;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjBeginGroupDisposer(void* object) {
  auto* g = static_cast<MF3DBeginGroupObj*>(object);
  if (!g) return kMF3D_NoErr;
  MF3DDisposeObject(g->groupObject);
  MF3DDisposeObject(g->groupState);
  MF3D_Free(g);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjEndGroupReader(MF3DFile* s, void** object) {
  auto* e = new_record<MF3DEndGroupObj>();
  if (!e) return kMF3D_OutOfMemory;
  MF3D_PopGroup(s);
  *object = e;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjEndGroupDisposer(void* object) {
  MF3D_Free(object);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjReferenceReader(MF3DFile* s, void** object) {
  auto* r = new_record<MF3DReferenceObj>();
  if (!r) return kMF3D_OutOfMemory;
  // Only the ID is stored; nothing here looks up the object it refers to.
  if (std::int32_t code = MF3D_Uns32Read(s, &r->refID)) {
    MF3D_Free(r);
    return code;
  }
  *object = r;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjReferenceDisposer(void* object) {
  MF3D_Free(object);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjTableOfContentsReader(MF3DFile* s, void** object) {
  auto* t = new_record<MF3DTableOfContentsObj>();
  if (!t) return kMF3D_OutOfMemory;
  t->nextToc = new_record<MF3DPositionReference>();
  std::int32_t code = t->nextToc ? MF3D_RefRead(s, t->nextToc) : kMF3D_OutOfMemory;
  std::uint32_t count = 0;
  if (!code) code = MF3D_Uns32Read(s, &t->refSeed);
  if (!code) code = MF3D_Int32Read(s, &t->typeSeed);
  if (!code) code = MF3D_Uns32Read(s, &t->tocEntryType);
  if (!code) code = MF3D_Uns32Read(s, &t->tocEntrySize);
  if (!code) code = MF3D_Uns32Read(s, &count);
  if (!code && count > 0) {
    // A nonzero entry type adds a type to each entry's ID and location, making three values
    // instead of two. The fit check precedes the allocation, so the count read from the file is
    // not trusted for the size by itself.
    const bool typed = t->tocEntryType != 0;
    code = MF3D_CheckArrayFits(s, count, typed ? 16 : 12, typed ? 3 : 2);
    if (!code) {
      t->tocEntries = static_cast<MF3DTOCEntry*>(MF3D_Calloc(std::uint64_t{count} * sizeof(MF3DTOCEntry)));
      if (!t->tocEntries) code = kMF3D_OutOfMemory;
    }
    for (std::uint32_t i = 0; !code && i < count; ++i) {
      MF3DTOCEntry& e = t->tocEntries[i];
      // Raised before the entry is filled, so that a failure midway lets the disposer reach the
      // location of this entry too.
      t->nEntries = i + 1;
      code = MF3D_Uns32Read(s, &e.refID);
      // The seed is an exclusive upper bound: with a seed of 5, IDs 0 to 4 are accepted.
      if (!code && e.refID >= t->refSeed) code = kMF3D_BadReferenceID;
      if (!code) {
        e.objLocation = new_record<MF3DPositionReference>();
        code = e.objLocation ? MF3D_RefRead(s, e.objLocation) : kMF3D_OutOfMemory;
      }
      if (!code && typed) code = MF3D_ObjTypeRead(s, nullptr, &e.objType);
    }
  }
  if (code) {
    MF3D_ObjTableOfContentsDisposer(t);
    return code;
  }
  t->nEntries = count;
  *object = t;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjTableOfContentsDisposer(void* object) {
  auto* t = static_cast<MF3DTableOfContentsObj*>(object);
  if (!t) return kMF3D_NoErr;
  if (t->tocEntries)
    for (std::uint32_t i = 0; i < t->nEntries; ++i) free_location(t->tocEntries[i].objLocation);
  MF3D_Free(t->tocEntries);
  free_location(t->nextToc);
  MF3D_Free(t);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjTypeReader(MF3DFile* s, void** object) {
  std::int32_t number;
  if (std::int32_t code = MF3D_Int32Read(s, &number)) return code;
  // User types are negative numbers; zero and above are refused.
  if (number >= 0) return kMF3D_BadUserType;
  char* name = nullptr;
  if (std::int32_t code = MF3D_CStringRead(s, &name)) return code;
  // Freed however this ends, a shortage in the list of types included.
  const std::unique_ptr<char, void (*)(void*)> held(name, MF3D_Free);
  for (const MF3DUserType& t : s->userTypes)
    if (t.type == number) return kMF3D_BadUserType;
  s->userTypes.push_back({number, name});
  // The seed stays below every declared type; the lowest number has none.
  if (number < s->typeSeed) s->typeSeed = number == INT32_MIN ? INT32_MIN : number - 1;
  *object = nullptr;
  return kMF3D_NoErr;
}

// The Type reader hands out no object, so there is never a record to dispose.
std::int32_t MF3D_ObjTypeDisposer(void*) { return kMF3D_UnknownType; }

std::int32_t MF3D_KeepObjectData(MF3DFile* s, std::uint32_t* size, unsigned char** contents) {
  *size = 0;
  *contents = nullptr;
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t stop = s->end;
  if (s->form == kMF3D_Text) {
    if (std::int32_t code = MF3D_FindCloseParen(s, &stop)) return code;
  }
  // The comparison keeps the unsigned subtraction from wrapping. Position 40 and stop 52 give 12
  // bytes; an empty object succeeds with size 0 and null contents.
  const std::uint64_t n = stop > s->position ? stop - s->position : 0;
  // The size is returned in 32 bits, so a longer run is refused instead of being cut short.
  if (n > 0xFFFFFFFFull) return kMF3D_ParseError;
  if (n) {
    *contents = static_cast<unsigned char*>(MF3D_Malloc(n));
    if (!*contents) return kMF3D_OutOfMemory;
    std::memcpy(*contents, s->data + s->position, static_cast<std::size_t>(n));
  }
  *size = static_cast<std::uint32_t>(n);
  // Moved only after the copy succeeded; the object then stands at its end, ready for the end
  // read.
  s->position = stop;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjUnknownReader(MF3DFile* s, void** object) {
  auto* u = new_record<MF3DUnknownObj>();
  if (!u) return kMF3D_OutOfMemory;
  u->form = s->form;
  if (std::int32_t code = MF3D_KeepObjectData(s, &u->size, &u->contents)) {
    // Freeing the record alone is enough, since the call above returns an error only while the
    // contents are still null.
    MF3D_Free(u);
    return code;
  }
  *object = u;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjUnknownDisposer(void* object) {
  auto* u = static_cast<MF3DUnknownObj*>(object);
  if (!u) return kMF3D_NoErr;
  MF3D_Free(u->objectName);
  MF3D_Free(u->contents);
  MF3D_Free(u);
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjUnknownBinaryReader(MF3DFile* s, void** object) {
  auto* u = new_record<MF3DUnknownBinaryObj>();
  if (!u) return kMF3D_OutOfMemory;
  std::int32_t code = MF3D_Int32Read(s, &u->objectType);
  if (!code) code = MF3D_Uns32Read(s, &u->size);
  if (!code) code = MF3D_EnumRead(s, gMF3D_EndianEnum, &u->byteOrder);
  if (!code && u->size > 0) {
    // The size comes from the file, so it is checked before memory is requested for it. A size of
    // 0 skips this step and leaves the contents null.
    code = MF3D_CheckArrayFits(s, u->size, 1, 1);
    if (!code) {
      u->contents = static_cast<unsigned char*>(MF3D_Malloc(u->size));
      code = u->contents ? MF3D_RawDataRead(s, u->size, u->contents) : kMF3D_OutOfMemory;
    }
  }
  if (code) {
    MF3D_ObjUnknownBinaryDisposer(u);
    return code;
  }
  *object = u;
  return kMF3D_NoErr;
}

std::int32_t MF3D_ObjUnknownBinaryDisposer(void* object) {
  auto* u = static_cast<MF3DUnknownBinaryObj*>(object);
  if (!u) return kMF3D_NoErr;
  MF3D_Free(u->contents);
  MF3D_Free(u);
  return kMF3D_NoErr;
}
