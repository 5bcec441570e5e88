// The scratch folder of a fuzz harness process, made on first use under the
// system's temporary folder and removed at exit, and the writing of an
// input into it. Header-only and toolkit-free, so a harness that links no
// more than the reader it drives can use it as well as fuzz_support.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace vx_fuzz {

inline std::string scratch_folder_path;

// The folder; `who` names the harness in the message when it cannot be made.
inline const std::string& Fuzz_Scratch_Folder(const char* who) {
  if (scratch_folder_path.empty()) {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/vx-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "%s: no scratch folder\n", who);
      std::abort();
    }
    scratch_folder_path = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_folder_path, ignored);
    });
  }
  return scratch_folder_path;
}

// Writes the bytes as the file `name` in the folder; its path.
inline std::string Fuzz_Write_Input(const char* who, const std::string& name, const std::uint8_t* data,
                                    std::size_t size) {
  const std::string path = Fuzz_Scratch_Folder(who) + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", who, path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace vx_fuzz
