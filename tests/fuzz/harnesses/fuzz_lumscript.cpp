// Fuzz harness of Lumscript: the input is run as a command text through
// Lx_Script_Command in a fresh scene, and then, to reach the reader of
// script files too (line pieces, comment blocks, the end of a file), as a
// script file of its own. Reports are dropped; a fatal one leaves by
// exception as in a host that keeps running, and the run catches it. The
// script's own output goes to a callback that drops it, and standard input
// is /dev/null, so "waitforkeypress" never waits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"

namespace {

bool started = false;

void drop_report(LdErrorReport* report) {
  if (report->type == LX_FATAL) throw LX_Abort(report->label ? report->label : "", report->text ? report->text : "");
}

void drop_text(LX_Script_Callback_Record*, std::int32_t*) {}

void fresh_scene() {
  if (!started) {
    started = true;
    if (!std::freopen("/dev/null", "r", stdin)) std::perror("fuzz_lumscript: /dev/null");
    // Statements write (exports, listings) below the folder a run starts
    // in: the scratch folder, never the caller's.
    std::filesystem::current_path(vx_fuzz::Fuzz_Scratch_Folder("fuzz_lumscript"));
  }
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  Lx_Set_Error_Handler(drop_report);
  Lx_Script_Command(Lt_CBPTR, reinterpret_cast<const void*>(drop_text), Lt_CMDEND);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh_scene();
  // A command text ends at its first NUL, as the C string it is.
  const std::string text(reinterpret_cast<const char*>(data), size);
  Lx_Script_Command(Lt_EXECUTE, text.c_str(), Lt_CMDEND);

  fresh_scene();
  const std::string path = vx_fuzz::Fuzz_Write_Input("fuzz_lumscript", "fuzz.scr", data, size);
  Lx_Script_Command(Lt_READ, path.c_str(), Lt_CMDEND);
  Lx_Reset();
  return 0;
}
