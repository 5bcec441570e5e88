// vx with stand-in converters, for the export tests that run the program:
// every input becomes a cube object and "-o wave" writes a short listing
// through the real export driver and Lx_Export. The environment picks
// faults: VX_FAKE_EXPORT=abort|signal|fail-open, and VX_FAKE_FILE_LIMIT=bytes
// makes writes beyond that size fail.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "fake_converters.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/front_end_main.h"

namespace {

Format_Code every_file_is_ours(const char*) { return 2; }

int export_with_fake(const char* path) {
  fake_converters::Register_Fake_Exporter();
  return SetupAndCallExportConverter(path);
}

void choose_faults() {
  using fake_converters::Export_Behaviour;
  if (const char* mode = std::getenv("VX_FAKE_EXPORT")) {
    if (std::strcmp(mode, "abort") == 0) fake_converters::behaviour = Export_Behaviour::user_abort;
    if (std::strcmp(mode, "signal") == 0) fake_converters::behaviour = Export_Behaviour::signal;
    if (std::strcmp(mode, "fail-open") == 0) fake_converters::behaviour = Export_Behaviour::fail_open;
  }
  if (const char* limit = std::getenv("VX_FAKE_FILE_LIMIT")) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = static_cast<rlim_t>(std::atoll(limit));
    setrlimit(RLIMIT_FSIZE, &size);
  }
}

}  // namespace

int main(int argc, char** argv) {
  choose_faults();
  Front_End_Converters converters = Default_Front_End_Converters();
  converters.determine_format = every_file_is_ours;
  converters.import_file = fake_converters::Import_Cube;
  converters.export_scene = export_with_fake;
  return Front_End_Main(argc, argv, converters);
}
