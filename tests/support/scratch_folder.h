// A test program's scratch folder: the temporary folder's <prefix><pid>,
// emptied when made and removed when the program ends (keep it in a
// function-local static).
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vx_test {

struct Scratch_Folder {
  std::filesystem::path path;
  explicit Scratch_Folder(const std::string& prefix)
      : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Scratch_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;
};

}  // namespace vx_test
