// The fuzz harnesses' shared start-up, scene reset, scratch folder, and the
// import and export of one input through the front end as vx runs them.
#include "tests/fuzz/fuzz_support.h"

#include "tests/fuzz/fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "toolkit/export/export_registry.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/export_names.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_formats.h"
#include "translator/frontend/option_parser.h"

namespace vx_fuzz {

namespace {

bool started = false;
// Reports go to the error stream only: the front end's errors.log would
// grow by every report of every input.
void quiet_handlers() {
  quiet = 1;
  error_print_mode = 0;
}

}  // namespace

void Start() {
  if (started) return;
  started = true;
  // The start-up of vx without option files: every option at its default.
  Set_Front_End_Defaults();
  Initialize_Toolkit(false);
  Reset_GeomExportConverter_Variables();
  Reset_GeomImportConverter_Variables();
  quiet_handlers();
  Scratch_Folder();
}

void Set_Options(std::initializer_list<const char*> words) {
  Start();
  Argument_Vector tokens{"vx"};
  for (const char* word : words) tokens.emplace_back(word);
  std::size_t position = 1;
  Parse_Command_Options(tokens, position, Option_Source{"vx", false});
  if (position != tokens.size()) {
    std::fprintf(stderr, "vx fuzz harness: '%s' is no option\n", tokens[position].c_str());
    std::abort();
  }
}

void Reset_Options() {
  Start();
  Reset_GeomExportConverter_Variables();
  Reset_GeomImportConverter_Variables();
}

void Reset_Scene() {
  Start();
  Initialize_Toolkit(true);
  quiet_handlers();
  LX_Export_MakeNameUnique_Shutdown();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch_Folder(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

const std::string& Scratch_Folder() { return Fuzz_Scratch_Folder("vx fuzz harness"); }

std::string Write_Scratch_File(const std::string& name, const std::uint8_t* data, std::size_t size) {
  return Fuzz_Write_Input("vx fuzz harness", name, data, size);
}

int Import_File(const char* keyword, const std::string& path) {
  Start();
  const Format_Code format = Find_Format_Keyword(kImportFormatKeywords, keyword);
  int status = 1;
  // What an import writes where the outputs go (an image a 3DMF file holds)
  // goes into the scratch folder.
  Set_Front_End_Text(&output_directory, Scratch_Folder().c_str());
  try {
    status = SetupAndCallImportConverter(format, path.c_str());
  } catch (const Front_End_Exit_Request& request) {
    // vx ends here with this status, after its message.
    Set_Front_End_Text(&output_directory, nullptr);
    return request.status;
  }
  Set_Front_End_Text(&output_directory, nullptr);
  // A file read is posed at time 0 before vx exports it.
  if (status == 0) Evaluate_Scene_At_Time_Zero();
  return status;
}

int Import_Bytes(const char* keyword, const std::uint8_t* data, std::size_t size) {
  Reset_Scene();
  const Import_Format* format = Find_Import_Format(Find_Format_Keyword(kImportFormatKeywords, keyword));
  if (!format) {
    std::fprintf(stderr, "vx fuzz harness: no import format '%s'\n", keyword);
    std::abort();
  }
  const char* extension = format->extensions[0] ? format->extensions[0] : "";
  return Import_File(keyword, Write_Scratch_File(std::string("fuzz") + extension, data, size));
}

int Export_To_Every_Format(const char* source) {
  Start();
  struct Variant {
    const Export_Format* format;
    bool binary_stl;
  };
  std::vector<Variant> variants;
  for (const Export_Format& format : kExportFormats) {
    if (!format.token || !LX_Exporter_Of(Lx_Inquire_Token(format.token))) continue;
    variants.push_back({&format, false});
    if (format.code == Find_Format_Keyword(kExportFormatKeywords, "stl")) variants.push_back({&format, true});
  }
  int failed = 0;
  const std::string out = Scratch_Folder() + "/out";
  for (const Variant& v : variants) {
    // Each export in a folder of its own, so that no file is ever there
    // before (an existing file would ask to be replaced).
    const std::string folder = out + "/" + v.format->token + (v.binary_stl ? "-binary" : "");
    Set_Front_End_Text(&output_directory, folder.c_str());
    out_file_format = v.format->code;
    export_stl_binary_output = v.binary_stl ? 1 : 0;
    try {
      failed += SetupAndCallExportConverter(source) != 0;
    } catch (const Front_End_Exit_Request&) {
      ++failed;
    }
  }
  export_stl_binary_output = 0;
  out_file_format = FORMAT_NONE;
  Set_Front_End_Text(&output_directory, nullptr);
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  return failed;
}

}  // namespace vx_fuzz
