// Helpers of the 3DMF reader tests: scratch files, and a whole file read
// into a list of what each object was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "metafile3d/reader/mf3d.h"
#include "metafile3d/reader/primitives.h"

namespace mf3d_test {

// A scratch folder of the test binary, emptied once per run.
std::string Scratch(const std::string& name);
std::string Write_File(const std::string& name, const std::string& bytes);
std::string Read_File(const std::string& path);
std::string Fixture(const std::string& name);

struct Seen {
  std::uint32_t tag = 0;
  std::uint32_t refID = 0;  // 0 without reference information
  std::string refName;
  std::int32_t unknownType = 0;  // MF3DUnknownObj
  std::string unknownName;
};

struct Read_Result {
  std::int32_t open = 0;
  std::vector<Seen> objects;
  std::int32_t last = 0;   // the code that ended the reading
  std::int32_t again = 0;  // a read after that
  std::int32_t close = 0;
};

// Opens, reads every object (disposing each), reads once more, closes.
Read_Result Read_All(const std::string& path);
std::string Tag_Text(std::uint32_t tag);
std::string Tags(const std::vector<Seen>& objects);

// A stream over bytes in memory, for the primitive reads.
struct Memory_Stream {
  explicit Memory_Stream(std::int32_t form, std::string bytes);
  MF3DFile file;
  std::string bytes;  // ends in a NUL past `end`
};

// Big-endian and little-endian 32-bit words, for binary objects in tests.
std::string BE32(std::uint32_t v);
std::string LE32(std::uint32_t v);
// A binary object: tag, size and data.
std::string Object(const char* tag, const std::string& data);

}  // namespace mf3d_test
