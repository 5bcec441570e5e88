// Coverage-guided fuzzing of the trueSpace importer: every input is written
// to a scratch file and imported by ImportConverter_Caligari with the
// option arrays vx builds from its start-up defaults, in a toolkit started
// afresh and reset after the input. A fatal toolkit report (which would end
// vx) is turned into an abort so that the fuzzer keeps it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_io.h"
#include "translator/frontend/import_option_slots.h"
#include "translator/importers/truespace/cob_import.h"

namespace {

void quiet_handler(LdErrorReport* report) {
  if (report->type == LX_FATAL) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vx_fuzz::Fuzz_Write_Input("fuzz_truespace", "input.cob", data, size);
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet_handler;
  Import_IO_Set_Callbacks(nullptr);
  Reset_GeomImportConverter_Variables();
  Converter_Options options;
  if (Build_Import_Converter_Options(kCobFormat, path.c_str(), options)) {
    std::int32_t status = -1;
    ImportConverter_Caligari(options.names.data(), options.values.data(), &status, nullptr);
    if (status != 0 && status != 1) std::abort();
  }
  Lx_Reset();
  return 0;
}
