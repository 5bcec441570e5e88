// Opening a 3DMF stream (what the file holds, behind a MacBinary header or
// not), reading its objects one at a time, disposing them and closing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/primitives.h"
#include "metafile3d/reader/references.h"
#include "metafile3d/reader/text_form.h"
#include "toolkit/runtime/text_rules.h"

namespace {

constexpr std::uint64_t kMacBinaryHeader = 128;
constexpr std::uint64_t kSniffBytes = 4096;

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Whether bytes look like the start of a 3DMF file of any form.
bool holds_3dmf(const unsigned char* p, std::size_t n) {
  if (n >= 4 && (be32(p) == MF3D_Tag("3DMF") || be32(p) == MF3D_Tag("FMD3"))) return true;
  std::size_t i = LX_Byte_Order_Mark_Length(std::span<const unsigned char>(p, n));
  while (i < n) {
    if (MF3D_IsTextSpace(p[i])) {
      ++i;
    } else if (p[i] == '#') {
      while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
    } else {
      break;
    }
  }
  static const char kWord[] = "3dmetafile";
  if (n - i < sizeof kWord - 1) return false;
  for (std::size_t k = 0; k + 1 < sizeof kWord; ++k)
    if (std::tolower(p[i + k]) != kWord[k]) return false;
  return true;
}

// A MacBinary header: version 0, a name of 1 to 63 characters, the two
// zero bytes of the format, and a 3DMF file of any form in its data fork.
bool macbinary_wrapped(const unsigned char* p, std::size_t n, std::uint64_t fileLength, std::uint64_t* dataLength) {
  if (n < kMacBinaryHeader + 4) return false;
  if (p[0] != 0 || p[1] < 1 || p[1] > 63 || p[74] != 0 || p[82] != 0) return false;
  if (!holds_3dmf(p + kMacBinaryHeader, n - kMacBinaryHeader)) return false;
  const std::uint32_t fork = be32(p + 83);
  *dataLength = fork > 0 && fork <= fileLength - kMacBinaryHeader ? fork : 0;
  return true;
}

void drop_data(MF3DFile* s) {
  s->data = nullptr;
  s->position = s->end = 0;
  s->marks.clear();
}

}  // namespace

std::int32_t MF3DOpenInputStdCFile(const char* path, MF3DFile** stream) {
  if (!stream) return kMF3D_NullParameter;
  *stream = nullptr;
  if (!path) return kMF3D_NullParameter;
  MF3D_ClearReferenceTracker();
  const MF3DFileSpec spec = {path, 0, 0, 0};
  return MF3DOpenInput(&spec, &gMF3D_StdCHooks, stream);
}

std::int32_t MF3DOpenInput(const MF3DFileSpec* spec, const MF3DIOHooks* hooks, MF3DFile** stream) {
  if (!stream) return kMF3D_NullParameter;
  *stream = nullptr;
  if (!spec || !hooks || !hooks->open || !hooks->read || !hooks->tell || !hooks->seek || !hooks->close)
    return kMF3D_NullParameter;

  // What the file holds: the form, and a MacBinary header in front.
  MF3DFileSpec sniffSpec = {spec->path, 0, spec->dataOffset, spec->dataLength};
  void* handle = nullptr;
  std::int32_t code = hooks->open(0, &sniffSpec, &handle);
  if (code) return code;
  std::uint64_t length = 132;
  if (hooks->length) hooks->length(handle, &length);
  std::vector<unsigned char> head;
  try {
    head.resize(length < kSniffBytes ? static_cast<std::size_t>(length) : kSniffBytes);
  } catch (...) {
    hooks->close(handle);  // a shortage leaves the file closed
    throw;
  }
  code = head.empty() ? kMF3D_EndOfFile : hooks->read(handle, head.size(), head.data());
  hooks->close(handle);
  if (code) return code;
  MF3DFileSpec dataSpec = sniffSpec;
  std::uint64_t forkLength = 0;
  std::size_t at = 0;
  if (macbinary_wrapped(head.data(), head.size(), length, &forkLength)) {
    dataSpec.dataOffset += kMacBinaryHeader;
    dataSpec.dataLength = forkLength;
    at = kMacBinaryHeader;
  }
  std::int32_t form = kMF3D_Text;
  if (head.size() >= at + 4) {
    const std::uint32_t word = be32(head.data() + at);
    if (word == MF3D_Tag("3DMF")) form = kMF3D_Binary;
    else if (word == MF3D_Tag("FMD3")) form = kMF3D_Swapped;
  }
  if (form == kMF3D_Text && head.size() >= at) {
    // The text starts after a byte-order mark.
    const std::size_t mark = LX_Byte_Order_Mark_Length(std::span<const unsigned char>(head).subspan(at));
    dataSpec.dataOffset += mark;
    if (dataSpec.dataLength > mark) dataSpec.dataLength -= mark;
  }

  const MF3DPrimitivesAccessor* accessors = nullptr;
  if ((code = MF3D_GetPrimitivesAccessor(form, &accessors))) return code;
  std::unique_ptr<MF3DFile> s(new (std::nothrow) MF3DFile);
  if (!s) return kMF3D_OutOfMemory;
  if ((code = hooks->open(form, &dataSpec, &handle))) return code;
  // Closed on every way out but the one that hands the stream over, a
  // shortage that unwinds from the preprocessing included.
  struct Open_Handle {
    const MF3DIOHooks* hooks;
    void* handle;
    ~Open_Handle() {
      if (handle) hooks->close(handle);
    }
  } open{hooks, handle};
  s->handle = handle;
  s->path = spec->path ? spec->path : "";
  s->form = form;
  s->dataOffset = dataSpec.dataOffset;
  s->hooks = *hooks;
  s->accessors = accessors;
  s->dataLength = UINT64_MAX;
  if (hooks->length) hooks->length(handle, &s->dataLength);
  code = accessors->preprocess(s.get());
  if (code) return code;
  open.handle = nullptr;
  *stream = s.release();
  return kMF3D_NoErr;
}

std::int32_t MF3D_IntReadObject(MF3DFile* s, MF3DObjHeader** object) {
  if (!s || !object) return kMF3D_NullParameter;
  *object = nullptr;
  const MF3DObjStuff* row = nullptr;
  std::uint32_t refID = 0, tag = 0;
  if (std::int32_t code = MF3D_BeginRead(s, &row, &refID, &tag)) return code;
  if (tag == 0 && refID == 0) return kMF3D_NoMoreObjects;
  const bool usable = refID != 0 && refID != 0xFFFFFFFFu;
  if (usable && tag == MF3D_Tag("cntr")) {
    MF3D_BeginRecording(tag, refID, s->containerDepth);
  } else if (!usable && MF3D_ReferenceTrackerMode() == 1) {
    MF3D_BeginFeeding();
    MF3D_AttachObjectToRefRoot(0, tag);
  }
  if (!row || !row->reader) {
    // An end of container stored as an object of its own carries nothing.
    s->position = s->end;
    return MF3D_EndRead(s);
  }
  void* record = nullptr;
  if (std::int32_t code = row->reader(s, &record)) return code;
  auto* obj = static_cast<MF3DObjHeader*>(record);
  if (obj) obj->refInfo = nullptr;
  try {
    if (obj && row == &gMF3D_UnknownObjStuffTable) {
      auto* unknown = static_cast<MF3DUnknownObj*>(record);
      unknown->objectType = static_cast<std::int32_t>(tag);
      MF3D_ConvertUserDefinedObjType(s, tag, &unknown->objectName);
      tag = kMF3D_UnknownTag;
    }
    if (obj) {
      obj->objectType = tag;
      if (usable && tag != MF3D_Tag("toc ")) {
        auto* info = static_cast<MF3DRefInfo*>(MF3D_Calloc(sizeof(MF3DRefInfo)));
        if (!info) {
          MF3DDisposeObject(obj);
          return kMF3D_OutOfMemory;
        }
        info->refID = refID;
        obj->refInfo = info;  // held before its name is made
        info->name = s->accessors->getRefName(s, refID);
      }
    }
  } catch (...) {
    // A shortage unwinds: the object read goes, by its own row (its type
    // may not be set yet).
    if (obj) {
      if (obj->refInfo) MF3D_Free(obj->refInfo);
      obj->refInfo = nullptr;
      row->disposer(obj);
    }
    throw;
  }
  if (tag != MF3D_Tag("cntr")) {
    if (std::int32_t code = MF3D_EndRead(s)) {
      MF3DDisposeObject(obj);
      return code;
    }
  } else if (s->form == kMF3D_Text && s->position >= s->end) {
    // The contained objects are read one by one from the file.
    drop_data(s);
  }
  *object = obj;
  return kMF3D_NoErr;
}

namespace {

// Counts the groups and containers a resolution opens; it is done once
// the referenced object is complete (or its external file exhausted).
void note_resolution(MF3DFile* s, std::uint32_t tag) {
  if (s->resolutionDepth == 0) return;
  if (tag == MF3D_Tag("cntr") || tag == MF3D_Tag("bgng")) ++s->resolutionDepth;
  else if (tag == MF3D_Tag("endc") || tag == MF3D_Tag("endg")) --s->resolutionDepth;
  if (s->resolutionDepth <= 1) s->resolutionDone = true;
}

std::int32_t read_own(MF3DFile* s, MF3DObjHeader** object);

}  // namespace

std::int32_t MF3DReadAnObject(MF3DFile* s, MF3DObjHeader** object) {
  if (!s || !object) return kMF3D_NullParameter;
  *object = nullptr;
  // While a resolution is pushed its stream reads; when it is done (or
  // fails) it is popped, and a resolution that handed out nothing at its
  // end lets this stream go on.
  while (MF3DFile* child = s->child) {
    // A finished resolution is kept while the Reference it handed out is
    // resolved under it (below), so that a chain of References that comes
    // back to one being resolved is refused instead of read for ever.
    std::int32_t code = child->resolutionDone && !child->child ? kMF3D_NoErr : MF3DReadAnObject(child, object);
    if (code == kMF3D_NoErr && *object && child->resolutionDone && (*object)->objectType == MF3D_Tag("rfrn"))
      return code;
    if (code == kMF3D_NoErr && !child->resolutionDone) return code;
    if (code == kMF3D_NoMoreObjects && child->resolutionKind == 2) code = kMF3D_NoErr;
    const std::int32_t popped = MF3D_PopResolution(child);
    if (!code) code = popped;
    if (code) {
      if (*object) MF3DDisposeObject(*object);
      *object = nullptr;
      return code;
    }
    if (*object) return kMF3D_NoErr;
  }
  // A finished resolution whose last Reference was resolved has no more.
  if (s->resolutionDone) return kMF3D_NoErr;
  const std::int32_t code = read_own(s, object);
  if (code == kMF3D_NoMoreObjects && s->resolutionDepth) s->resolutionDone = true;
  return code;
}

namespace {

std::int32_t read_own(MF3DFile* s, MF3DObjHeader** object) {
  if (s->data) {
    if (MF3D_EndRead(s) == kMF3D_NoErr) {
      // The innermost open object was a container.
      if (s->containerDepth == 0) return kMF3D_NoOpenContainer;
      --s->containerDepth;
      MF3D_NoteContainerEnd(s);
      *object = &qd3d_endcontainer_obj.header;
      note_resolution(s, MF3D_Tag("endc"));
      return kMF3D_NoErr;
    }
    if (s->form == kMF3D_Text) {
      drop_data(s);
      return kMF3D_ParseError;
    }
  }
  for (;;) {
    MF3DObjHeader* obj = nullptr;
    if (std::int32_t code = MF3D_IntReadObject(s, &obj)) {
      drop_data(s);
      return code;
    }
    if (!obj) continue;  // a type declaration
    if (obj->objectType == MF3D_Tag("toc ")) {
      MF3DDisposeObject(obj);
      continue;
    }
    *object = obj;
    note_resolution(s, obj->objectType);
    return kMF3D_NoErr;
  }
}

}  // namespace

std::int32_t MF3DDisposeObject(MF3DObjHeader* object) {
  if (!object || object == &qd3d_endcontainer_obj.header) return kMF3D_NoErr;
  const MF3DObjStuff* row = nullptr;
  if (MF3D_FindObjectFromType(object->objectType, &row) != kMF3D_NoErr) return kMF3D_UnknownType;
  if (object->refInfo) {
    MF3D_Free(object->refInfo->name);
    MF3D_Free(object->refInfo);
    object->refInfo = nullptr;
  }
  return row->disposer(object);
}

std::int32_t MF3DClose(MF3DFile* s) {
  if (!s) return kMF3D_NoErr;
  s->userTypes.clear();
  MF3D_DisposeGroup(s);
  if (s->resumePosition.high == 0 && s->resumePosition.low == 0) s->accessors->postprocess(s);
  std::int32_t result = kMF3D_NoErr;
  if (s->child) result = MF3D_PopResolution(s->child);
  if (s->data) {
    drop_data(s);
    if (!result) result = kMF3D_DataStillOpen;
  }
  MF3D_FreeReferenceLists();
  const std::int32_t closed = s->hooks.close(s->handle);
  if (!result) result = closed;
  delete s;
  return result;
}

std::int32_t MF3DNumberNotHeld(MF3DFile* s, std::string* word, std::uint64_t* line) {
  if (!s || !word || !line) return kMF3D_NullParameter;
  *word = s->notHeldWord;
  *line = 1;
  drop_data(s);
  if (std::int32_t code = MF3D_SeekData(s, 0)) return code;
  std::vector<unsigned char> block(std::size_t{1} << 16);
  bool after_cr = false;
  for (std::uint64_t at = 0; at < s->notHeldAt;) {
    const std::uint64_t n = std::min<std::uint64_t>(block.size(), s->notHeldAt - at);
    if (std::int32_t code = s->hooks.read(s->handle, n, block.data())) return code;
    for (std::uint64_t k = 0; k < n; ++k) {
      const unsigned char c = block[k];
      if (c == '\r' || (c == '\n' && !after_cr)) ++*line;
      after_cr = c == '\r';
    }
    at += n;
  }
  return kMF3D_NoErr;
}

std::int32_t MF3DNumberNotHeldAt(MF3DFile* s, double* value, std::uint64_t* byte) {
  if (!s || !value || !byte) return kMF3D_NullParameter;
  if (s->form == kMF3D_Text) return kMF3D_BadForm;
  *value = s->notHeldValue;
  *byte = s->notHeldAt;
  return kMF3D_NoErr;
}

std::int32_t MF3DTellPosition(MF3DFile* s, MF3DPosition* position) {
  if (!s || !position) return kMF3D_NullParameter;
  return s->hooks.tell(s->handle, position);
}

std::int32_t MF3DSeekPosition(MF3DFile* s, std::uint32_t high, std::uint32_t low) {
  if (!s) return kMF3D_NullParameter;
  return s->hooks.seek(s->handle, high, low);
}

std::int32_t MF3D_TellData(MF3DFile* s, std::uint64_t* position) {
  MF3DPosition p;
  if (std::int32_t code = s->hooks.tell(s->handle, &p)) return code;
  *position = MF3D_PositionValue(p);
  return kMF3D_NoErr;
}

std::int32_t MF3D_SeekData(MF3DFile* s, std::uint64_t position) {
  const MF3DPosition p = MF3D_MakePosition(position);
  return s->hooks.seek(s->handle, p.high, p.low);
}

std::int32_t MF3D_LoadTopLevel(MF3DFile* s, std::uint64_t size, bool terminate) {
  std::uint64_t at;
  if (std::int32_t code = MF3D_TellData(s, &at)) return code;
  const std::uint64_t left = s->dataLength > at ? s->dataLength - at : 0;
  // Refused before anything is allocated for it.
  if (size > left) return kMF3D_EndOfFile;
  // At least one byte, so that an empty object's data is not null (null
  // data means no object is open).
  const std::uint64_t need = size + (terminate || size == 0 ? 1 : 0);
  if (need > SIZE_MAX) return kMF3D_OutOfMemory;
  // A buffer grown for one large object is not kept for the small ones.
  if (s->buffer.size() > (std::size_t{1} << 20) && need < 8096) std::vector<unsigned char>().swap(s->buffer);
  if (s->buffer.size() < need) {
    try {
      s->buffer.resize(static_cast<std::size_t>(need));
    } catch (const std::bad_alloc&) {
      return kMF3D_OutOfMemory;
    }
  }
  drop_data(s);
  if (size) {
    if (std::int32_t code = s->hooks.read(s->handle, size, s->buffer.data())) return code;
  }
  if (terminate) s->buffer[static_cast<std::size_t>(size)] = 0;
  s->data = s->buffer.data();
  s->position = 0;
  s->end = size;
  return kMF3D_NoErr;
}

void MF3D_InitGroup(MF3DFile* s) { s->groupMarks = 0; }

std::int32_t MF3D_PushGroup(MF3DFile* s) {
  ++s->groupMarks;
  return kMF3D_NoErr;
}

std::int32_t MF3D_PopGroup(MF3DFile* s) {
  if (s->groupMarks > 0) --s->groupMarks;
  return kMF3D_NoErr;
}

std::int32_t MF3D_DisposeGroup(MF3DFile* s) {
  const bool any = s->groupMarks > 0;
  s->groupMarks = 0;
  return any ? kMF3D_DataStillOpen : kMF3D_NoErr;
}
