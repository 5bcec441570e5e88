// Fuzz harness of the message-file reader: the input is a message file,
// named by LM_ERRMSG_FILENAMES, through which a text of many conversions,
// one of a single conversion and a key no text is built in for are
// reported, each twice (the second from the file as read).
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  const std::string path = vx_fuzz::Write_Scratch_File("fuzz.msg", data, size);
  Lx_Set_Environment("LM_ERRMSG_FILENAMES", path.c_str());
  for (int twice = 0; twice < 2; ++twice) {
    Lx_Report_Error(LX_WARNING, "ERR_FILE_CUT_SHORT", "fuzz()", "kind", "path", "byte 1", "inside", "kept");
    Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "fuzz()");
    Lx_Report_Error(LX_WARNING, "ERR_FUZZ_NO_SUCH_KEY", "fuzz()");
  }
  return 0;
}
