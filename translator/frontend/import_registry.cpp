// The importer registry of this build: every format code starts with an
// entry that says its importer is not available, and the importers linked
// into the program put theirs in at start-up (converters_of_build.inc,
// included by the program's generated registration).
#include "translator/frontend/import_registry.h"

#include <cstring>
#include <utility>

#include "toolkit/runtime/lumora.h"

namespace {

bool is_probe(const char* const* names) { return names && names[0] && std::strcmp(names[0], kProbeOptionName) == 0; }

template <Format_Code Code>
void unavailable_entry(const char* const* names, const void* const*, std::int32_t* status, void*) {
  if (!status) return;
  if (is_probe(names)) {
    *status = -2;  // never this importer's file
    return;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "SetupAndCallImportConverter()",
                  Import_Format_Keyword(Code), "importer");
  *status = 1;
}

// Without its importer a format still keeps the settings the front end
// hands it in its option file.
template <Format_Code Code>
int front_end_settings_save(std::string& path, void*) {
  const Import_Format* format = Find_Import_Format(Code);
  if (!format) return 1;
  return Save_Converter_Options_File(Code, path, format->settings);
}

template <Format_Code Code>
int front_end_settings_restore(std::string& path, void*) {
  const Import_Format* format = Find_Import_Format(Code);
  if (!format) return 1;
  return Restore_Converter_Options_File(path, format->settings);
}

template <std::size_t... Codes>
constexpr std::array<Import_Converter, kFormatCodeLimit> unavailable_converters(std::index_sequence<Codes...>) {
  return {Import_Converter{unavailable_entry<Format_Code(Codes)>, front_end_settings_save<Format_Code(Codes)>,
                           front_end_settings_restore<Format_Code(Codes)>}...};
}

// The binary scene file's header check: 0 when the file has the header.
int verify_bdf_header(const char* path) {
  int status = 1;
  Lx_BDF_Read(path, &status, Lt_VERIFYHEADER, Lt_CMDEND);
  return status;
}

constexpr std::array<Import_Converter, kFormatCodeLimit> kUnavailable =
    unavailable_converters(std::make_index_sequence<kFormatCodeLimit>());

Import_Registry& registry_of_build() {
  static Import_Registry registry{kUnavailable, verify_bdf_header};
  return registry;
}

}  // namespace

void VX_Register_Importer(Format_Code code, const Import_Converter& converter) {
  if (code >= 0 && code < kFormatCodeLimit) registry_of_build().converters[static_cast<std::size_t>(code)] = converter;
}

const Import_Registry& Default_Import_Registry() { return registry_of_build(); }

bool Import_Format_In_Build(Format_Code code) {
  if (code == FORMAT_LM_BDF || code == FORMAT_LM_SCR) return true;
  const Import_Converter* converter = registry_of_build().find(code);
  return converter && converter->entry != kUnavailable[static_cast<std::size_t>(code)].entry;
}

int Save_Import_Converter_Options(Format_Code format, std::string& path, const Import_Registry& registry) {
  const Import_Converter* converter = registry.find(format);
  return converter && converter->save ? converter->save(path, nullptr) : 1;
}

int Restore_Import_Converter_Options(Format_Code format, std::string& path, const Import_Registry& registry) {
  const Import_Converter* converter = registry.find(format);
  return converter && converter->restore ? converter->restore(path, nullptr) : 1;
}
