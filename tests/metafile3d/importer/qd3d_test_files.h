// Helpers of the 3DMF importer tests: binary metafiles built object by
// object (big-endian), text metafiles as written, and files in a scratch
// folder.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "tests/support/scratch_folder.h"

namespace qd3d_test {

inline std::string be32(std::uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return std::string(b, 4);
}
inline std::string f32(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  return be32(v);
}
inline std::string floats(std::initializer_list<float> values) {
  std::string out;
  for (float f : values) out += f32(f);
  return out;
}
inline std::string words(std::initializer_list<std::uint32_t> values) {
  std::string out;
  for (std::uint32_t v : values) out += be32(v);
  return out;
}

// A binary object: tag, size, data.
inline std::string obj(const char (&tag)[5], const std::string& data = "") {
  return std::string(tag, 4) + be32(static_cast<std::uint32_t>(data.size())) + data;
}
inline std::string cntr(const std::string& contents) { return obj("cntr", contents); }
// A metafile header of version 1.6 without a table of contents.
inline std::string header() { return obj("3DMF", std::string("\0\1\0\6", 4) + be32(0) + std::string(8, '\0')); }
inline std::string begin_group(const char (&group)[5]) { return obj("bgng", obj(group)); }
inline std::string end_group() { return obj("endg"); }
inline std::string box() { return obj("box ", floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})); }

inline std::filesystem::path scratch_dir() {
  static const vx_test::Scratch_Folder folder("vx_qd3d_test_");
  return folder.path;
}
inline std::string write(const std::string& name, const std::string& bytes) {
  const std::filesystem::path p = scratch_dir() / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}
inline std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qd3d_test
