/*
 * Reads whole metafiles into plain lists for the reader tests, and builds the bytes and streams
 * those tests feed in. Read_All opens a file, copies what it needs from each object before
 * disposing it, and keeps the code of every stage so that a test can check where reading ended.
 * Tags turns such a list into one line of text for comparison. Memory_Stream skips the file and
 * sets up a stream directly over a string, so the primitive reads can be called alone.
 */
#include "tests/metafile3d/reader/mf3d_test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scratch_folder.h"

namespace mf3d_test {

namespace fs = std::filesystem;

std::string Scratch(const std::string& name) {
  // The folder is created by the first call and shared by later ones in the process, so equal
  // names refer to the same file.
  static const vx_test::Scratch_Folder folder("vx-mf3d-test-");
  return (folder.path / name).string();
}

std::string Write_File(const std::string& name, const std::string& bytes) {
  const std::string path = Scratch(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Fixture(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/3dmf/" + name; }

std::string Tag_Text(std::uint32_t tag) {
  if (tag == kMF3D_UnknownTag) return "?";
  std::string t;
  for (int shift = 24; shift >= 0; shift -= 8) t.push_back(static_cast<char>((tag >> shift) & 0xFF));
  return t;
}

std::string Tags(const std::vector<Seen>& objects) {
  std::string out;
  for (const Seen& s : objects) {
    if (!out.empty()) out += ' ';
    out += Tag_Text(s.tag);
  }
  return out;
}

Read_Result Read_All(const std::string& path) {
  Read_Result r;
  MF3DFile* stream = nullptr;
  r.open = MF3DOpenInputStdCFile(path.c_str(), &stream);
  // After a failed open there is no stream to read or close, so the remaining fields keep their
  // zeros.
  if (r.open) return r;
  // The bound keeps a reader that makes no progress from hanging the test.
  for (int guard = 0; guard < 1000000; ++guard) {
    MF3DObjHeader* object = nullptr;
    r.last = MF3DReadAnObject(stream, &object);
    if (r.last) break;
    Seen seen;
    seen.tag = object->objectType;
    seen.refID = 0;
    if (object->refInfo) {
      seen.refID = object->refInfo->refID;
      if (object->refInfo->name) seen.refName = object->refInfo->name;
    }
    if (object->objectType == kMF3D_UnknownTag) {
      auto* u = reinterpret_cast<MF3DUnknownObj*>(object);
      seen.unknownType = u->objectType;
      if (u->objectName) seen.unknownName = u->objectName;
    }
    r.objects.push_back(seen);
    MF3DDisposeObject(object);
  }
  MF3DObjHeader* object = nullptr;
  r.again = MF3DReadAnObject(stream, &object);
  MF3DDisposeObject(object);
  r.close = MF3DClose(stream);
  return r;
}

Memory_Stream::Memory_Stream(std::int32_t form, std::string text) : bytes(std::move(text)) {
  const std::size_t n = bytes.size();
  // The size is taken before the NUL is added, so end excludes it. The data pointer is taken
  // afterwards because push_back may move the buffer.
  bytes.push_back('\0');
  file.form = form;
  MF3D_GetPrimitivesAccessor(form, &file.accessors);
  file.data = reinterpret_cast<const unsigned char*>(bytes.data());
  file.position = 0;
  file.end = n;
}

std::string BE32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string LE32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// The size counts the data alone, without the eight bytes of tag and size.
std::string Object(const char* tag, const std::string& data) {
  return std::string(tag, 4) + BE32(static_cast<std::uint32_t>(data.size())) + data;
}

}  // namespace mf3d_test
