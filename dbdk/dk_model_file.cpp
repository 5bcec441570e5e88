// ".hrc" files: choosing the form, headers, and the file around the root.
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_file.h"
#include "toolkit/runtime/text_rules.h"

std::string DK_modelFilePath(const char* path) {
  std::string p = path ? path : "";
  if (p.size() < 5 || p.compare(p.size() - 4, 4, ".hrc") != 0) p += ".hrc";
  return p;
}

namespace {

std::uint32_t mf_first_word(const DK_Stream* s) {
  if (dk_left(s) < 4) return 0;
  const unsigned char* b = dk_data(s) + s->pos;
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// A tree read from data that couldn't be followed in step is no tree.
DK_Model* mf_checked(DK_Stream* s, DK_Model* root) {
  if (root && s->failed) DK_modelDispose(&root);
  return root;
}

DK_Model* mf_with_path(DK_Model* root, const std::string& path) {
  if (root) root->fileName = dk_strdup(path.c_str());
  return root;
}

}  // namespace

DK_Model* DK_modelReadAsciiStream(DK_Stream* s) {
  if (!s) return nullptr;
  if (DK_headerReadAscii(s, nullptr) != DK_tag("HRCH")) return nullptr;
  std::string word;
  if (!dk_readWord(s, &word) || word != "model") return nullptr;
  return mf_checked(s, DK_modelReadAscii(s, nullptr));
}

DK_Model* DK_fdmodelReadBinaryFile(DK_Stream* s) {
  if (!s) return nullptr;
  std::uint32_t magic = mf_first_word(s);
  if (magic < DK_MAGIC_HRCH || magic > DK_MAGIC_LAST) return nullptr;
  std::int32_t tag = DK_headerReadBinary(s, nullptr, nullptr);
  // A file that ends before its header does, or before its hierarchy
  // begins, is cut short there.
  if (s->hitEnd) {
    DK_streamNoteCut("its header");
    return nullptr;
  }
  DK_Prototype* proto = nullptr;
  DK_Model* root = nullptr;
  {
    const DK_Prototype_Guard guard{&proto};
    if (tag == DK_tag("PROT")) {
      proto = DK_prototypeRead(s);
      tag = 0;
      dk_readI32(s, &tag);
    }
    if (s->hitEnd) {
      DK_streamNoteCut("its prototype, before its hierarchy");
      return nullptr;
    }
    if (tag == DK_tag("HRCH") && !dk_ended(s)) root = DK_modelReadBinary(s, nullptr, proto);
  }
  // Nor is one whose file ends before its last node does: nothing says
  // which part of it could stand without the rest. A read that ran into
  // the end is the cut, whatever was made of the bytes before it.
  if (s->hitEnd) {
    DK_streamNoteCut("its hierarchy");
    DK_modelDispose(&root);
  }
  return mf_checked(s, root);
}

DK_Model* DK_modelReadStream(DK_Stream* s) {
  if (!s) return nullptr;
  const std::uint32_t magic = mf_first_word(s);
  if (magic == static_cast<std::uint32_t>(DK_tag("HRCH"))) return DK_modelReadAsciiStream(s);
  if (magic == DK_MAGIC_HRCH) return DK_fdmodelReadBinaryFile(s);
  if (LX_Is_UTF16_Text(std::span<const unsigned char>(dk_data(s) + s->pos, dk_left(s))))
    DK_streamNoteReadFailure(kLX_UTF16_Cause);
  return nullptr;
}

namespace {

// Reads the file in place through its mapping, or loaded when it can't be
// mapped; null when it can't be read.
// A tree that holds a number the scene cannot hold is none either.
DK_Model* mf_held(DK_Model* root) {
  if (DK_streamTakeNumberNotHeld()) DK_modelDispose(&root);
  return root;
}

DK_Model* mf_read(const std::string& path, DK_Model* (*read)(DK_Stream*)) {
  DK_streamTakeNumberNotHeld();
  DK_StreamMap map(path.c_str());
  if (map.mapped()) {
    DK_Model* root = mf_held(read(map.stream()));
    // A file that changed under the reader gave no tree of its own.
    if (map.changed()) DK_modelDispose(&root);
    return mf_with_path(root, path);
  }
  DK_Stream s;
  if (!DK_streamLoad(path.c_str(), &s)) return nullptr;
  return mf_with_path(mf_held(read(&s)), path);
}

}  // namespace

DK_Model* DK_modelReadFile(const char* path) { return mf_read(DK_modelFilePath(path), DK_modelReadStream); }

DK_Model* DK_modelReadAsciiFile(const char* path) {
  return path ? mf_read(path, DK_modelReadAsciiStream) : nullptr;
}

DK_Model* DK_modelReadBinaryFile(const char* path) {
  return path ? mf_read(path, DK_fdmodelReadBinaryFile) : nullptr;
}

int DK_modelWriteAsciiStream(DK_Stream* s, const DK_Model* root) {
  if (!s || !root) return 0;
  DK_headerWriteAscii(s, "HRCH");
  const int ok = DK_modelWriteAscii(s, root, "");
  // A write that reached the stream's limit was cut short.
  return ok && dk_tell(s) < s->writeLimit ? 1 : 0;
}

int DK_fdmodelWriteBinaryFile(DK_Stream* s, const DK_Model* root) {
  if (!s || !root) return 0;
  DK_headerWriteBinary(s, nullptr);
  DK_Prototype* proto = nullptr;
  const DK_Prototype_Guard guard{&proto};
  if (!DK_prototypeInitModel(&proto, 1)) return 0;
  DK_prototypeWrite(s, proto);
  dk_writeTag(s, "HRCH");
  const int ok = DK_modelWriteBinary(s, root, proto, 0);
  return ok && dk_tell(s) < s->writeLimit ? 1 : 0;
}

namespace {

// Written as it is made (a large mesh never sits whole in memory).
int mf_save(const char* path, const DK_Model* root, int (*write)(DK_Stream*, const DK_Model*)) {
  if (!path || !root) return 0;
  DK_StreamFile file(path);
  if (!file.opened() || !write(file.stream(), root)) return 0;
  return file.commit() ? 1 : 0;
}

}  // namespace

int DK_modelWriteAsciiFile(const char* path, const DK_Model* root) {
  return mf_save(path, root, DK_modelWriteAsciiStream);
}

int DK_modelWriteBinaryFile(const char* path, const DK_Model* root) {
  return mf_save(path, root, DK_fdmodelWriteBinaryFile);
}

int DK_modelWriteOpenFile(std::FILE* sink, const DK_Model* root, int mode) {
  if (!sink || !root || (mode != 0 && mode != 1)) return 0;
  DK_StreamFile file(sink);
  if (!(mode == 0 ? DK_modelWriteAsciiStream : DK_fdmodelWriteBinaryFile)(file.stream(), root)) return 0;
  return file.commit() ? 1 : 0;
}

int DK_modelWriteFile(const char* path, const DK_Model* root, int mode) {
  if (mode != 0 && mode != 1) return 0;
  const std::string p = DK_modelFilePath(path);
  return mode == 0 ? DK_modelWriteAsciiFile(p.c_str(), root) : DK_modelWriteBinaryFile(p.c_str(), root);
}
