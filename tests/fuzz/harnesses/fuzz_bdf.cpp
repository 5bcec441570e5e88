// Fuzz harness of the binary scene file reader: the input is the ".bdf"
// file vx is given, first probed for its header as format detection does,
// then read by Lx_BDF_Read as the front end reads it (no options) into a
// fresh scene; what was read is written again by Lx_BDF_Write (every kind
// but animation controllers) and that file read back. A kind this build has
// no codec for is read by a test codec (tests/support/bdf_test_codecs.h). A fatal report ends the process, which the fuzzer reports:
// nothing a file holds may cause one.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include "tests/support/bdf_test_codecs.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh scene, as vx makes one before each input file after the first.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  bdf_test::register_codecs(true);

  const std::string path = vx_fuzz::Fuzz_Write_Input("fuzz_bdf", "fuzz.bdf", data, size);
  const std::string copy = path + ".copy.bdf";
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
