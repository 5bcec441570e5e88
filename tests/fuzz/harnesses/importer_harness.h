// What the harnesses of the small importers share: the input written to a
// scratch file with the format's extension and imported by the importer's
// entry with the option arrays vx builds from its start-up defaults, in a
// toolkit started afresh and reset after the input. A fatal toolkit report
// (which would end vx) is turned into an abort so that the fuzzer keeps it;
// so is a status other than 0 or 1.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_io.h"
#include "translator/frontend/import_option_slots.h"

namespace importer_harness {

inline void quiet_handler(LdErrorReport* report) {
  if (report->type == LX_FATAL) std::abort();
}

// A scratch file of the process with the given extension, removed when
// the process ends.
struct Scratch_File {
  std::string path;
  explicit Scratch_File(const char* extension) {
    char name[] = "/tmp/vx-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    std::remove(name);
    path = std::string(name) + extension;
  }
  ~Scratch_File() { std::remove(path.c_str()); }
};

inline bool write_input(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

inline void import_once(Format_Code code, const std::string& path, Import_Converter_Entry entry) {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet_handler;
  Import_IO_Set_Callbacks(nullptr);
  Converter_Options options;
  if (Build_Import_Converter_Options(code, path.c_str(), options)) {
    std::int32_t status = -1;
    entry(options.names.data(), options.values.data(), &status, nullptr);
    if (status != 0 && status != 1) std::abort();
  }
  Lx_Reset();
}

// One input through the entry of format `code`, whose files end in `path`'s
// extension, with vx's defaults and, when `other_settings` is given, once
// more with the front end's settings it makes; always 0, as libFuzzer wants.
inline int Run(Format_Code code, const std::string& path, Import_Converter_Entry entry, const std::uint8_t* data,
               std::size_t size, void (*other_settings)() = nullptr) {
  if (!write_input(path, data, size)) return 0;
  Reset_GeomImportConverter_Variables();
  import_once(code, path, entry);
  if (other_settings) {
    other_settings();
    import_once(code, path, entry);
    Reset_GeomImportConverter_Variables();
  }
  return 0;
}

}  // namespace importer_harness

