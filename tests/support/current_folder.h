// A current folder for the lifetime of an object, given back at its end.
#pragma once
#include <filesystem>
#include <system_error>

namespace vx_test_support {

struct Current_Directory {
  std::filesystem::path previous;
  explicit Current_Directory(const std::filesystem::path& directory) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~Current_Directory() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
  }
  Current_Directory(const Current_Directory&) = delete;
  Current_Directory& operator=(const Current_Directory&) = delete;
};

}  // namespace vx_test_support
