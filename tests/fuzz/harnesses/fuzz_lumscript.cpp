// Fuzz harness of Lumscript: the input is a command text, run through
// Lx_Script_Command in a fresh scene. Reports are dropped; a fatal one
// leaves by exception as in a host that keeps running, and the run catches
// it. The script's own output goes to a callback that drops it, and
// standard input is /dev/null, so "waitforkeypress" never waits.
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"

namespace {

void drop_report(LdErrorReport* report) {
  if (report->type == LX_FATAL) throw LX_Abort(report->label ? report->label : "", report->text ? report->text : "");
}

void drop_text(LX_Script_Callback_Record*, std::int32_t*) {}

void fresh_scene() {
  static bool started = false;
  if (!started) {
    started = true;
    if (!std::freopen("/dev/null", "r", stdin)) std::perror("fuzz_lumscript: /dev/null");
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
  Lx_Reset();
  return 0;
}
