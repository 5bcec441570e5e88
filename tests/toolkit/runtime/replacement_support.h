// What the tests of replaced files and of their sets share: the bytes a
// file holds, the names a folder holds, and a replacement written and
// placed as an exporter does.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/runtime/replaced_files.h"

namespace rt_test {

inline std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in `folder`, sorted, joined by blanks.
inline std::string names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

// Writes `text` as the replacement of `path` and places it.
inline bool replace(const std::string& path, const std::string& text) {
  LX_Replacement file;
  const int fd = file.Create(path);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written && file.Place("test()", path);
}

}  // namespace rt_test
