// The scene of tests/fixtures/publication/make_mapped_quads.py, quads that
// map every kind of image a writer meets (one it converts, one copied as
// it stands, one that cannot be decoded), made by it in a folder of their
// own.
#pragma once
#include <filesystem>

#include "frontend_test_support.h"

namespace vx_test_support {

// maps/quads.obj, its MTL and its images below `folder`: the script's run.
inline Run_Result Make_Mapped_Quads(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "maps");
  return Run_Program("/usr/bin/python3", {MAKE_MAPPED_QUADS, (folder / "maps").string()}, folder);
}

}  // namespace vx_test_support
