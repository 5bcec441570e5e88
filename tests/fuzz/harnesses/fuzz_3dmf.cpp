// Fuzz harness of the 3DMF reader library: the input is a 3DMF file (any
// form, MacBinary or not), opened, read object by object until the first
// code, and closed; the objects are kept until after the close and then
// disposed, since each owns all it holds. Seeds by
// tests/fixtures/3dmf/make_3dmf.py --seeds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "metafile3d/reader/mf3d.h"

namespace {

std::string scratch_folder;

void remove_scratch() {
  std::error_code ec;
  if (!scratch_folder.empty()) std::filesystem::remove_all(scratch_folder, ec);
}

const std::string& scratch_file() {
  static const std::string path = [] {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/vx-fuzz-3dmf-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz_3dmf: no scratch folder");
      std::abort();
    }
    scratch_folder = pattern;
    std::atexit(remove_scratch);
    return scratch_folder + "/fuzz.3dmf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratch_file();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || (size && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) {
    std::perror("fuzz_3dmf: cannot write the input");
    std::abort();
  }
  MF3DFile* stream = nullptr;
  if (MF3DOpenInputStdCFile(path.c_str(), &stream) != 0) return 0;
  std::vector<MF3DObjHeader*> objects;
  for (int i = 0; i < 100000; ++i) {
    MF3DObjHeader* object = nullptr;
    if (MF3DReadAnObject(stream, &object) != 0) break;
    objects.push_back(object);
  }
  MF3DClose(stream);
  for (MF3DObjHeader* object : objects) MF3DDisposeObject(object);
  return 0;
}
