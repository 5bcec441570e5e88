// Fuzz harness of the binary scene file reader: the input is the ".bdf"
// file vx is given, first probed for its header as format detection does,
// then read by Lx_BDF_Read as the front end reads it (no options) into a
// fresh scene; what was read is written again by Lx_BDF_Write (every kind
// but animation controllers) and that file read back. A kind this build has
// no codec for is read by a test codec (tests/support/bdf_test_codecs.h). A fatal report ends the process, which the fuzzer reports:
// nothing a file holds may cause one.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/bdf_test_codecs.h"
#include "toolkit/runtime/lumora.h"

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
    std::string pattern = base + "/vx-fuzz-bdf-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz_bdf: no scratch folder");
      std::abort();
    }
    scratch_folder = pattern;
    std::atexit(remove_scratch);
    return scratch_folder + "/fuzz.bdf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh scene, as vx makes one before each input file after the first.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  bdf_test::register_codecs(true);

  const std::string& path = scratch_file();
  const std::string copy = path + ".copy.bdf";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || (size && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) {
    std::perror("fuzz_bdf: cannot write the input");
    std::abort();
  }
  int status = 1;
  Lx_BDF_Read(path.c_str(), &status, Lt_VERIFYHEADER, Lt_CMDEND);
  Lx_BDF_Read(path.c_str(), &status, Lt_CMDEND);
  if (status == 0) {
    // Objects, instances, textures, surfaces, lights, cameras, options and
    // user data.
    std::int32_t mask = 0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200;
    bdf_test::options_to_write() = bdf_test::options_read();
    Lx_BDF_Write(copy.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED,
                 Lt_OFF, Lt_CMDEND);
    if (status == 0) Lx_BDF_Read(copy.c_str(), &status, Lt_CMDEND);
  }
  return 0;
}
