// The converters of this build and the hooks of the layers still to come
// (format detection, import dispatch, the binary scene
// file, Lumscript, the Import I/O callbacks, scene evaluation). Until each
// lands, its entry reports that it is not available and fails.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/front_end_main.h"

namespace {

const char* keyword_of(std::span<const Format_Keyword> table, Format_Code code) {
  for (const auto& row : table)
    if (row.code == code) return row.keyword;
  return "unknown";
}

void not_available(const char* caller, const char* what, const char* kind) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", caller, what, kind);
}

Format_Code determine_format(const char*) { return FORMAT_NONE; }

int import_file(Format_Code format, const char*) {
  not_available("SetupAndCallImportConverter()", keyword_of(kImportFormatKeywords, format), "importer");
  return 1;
}

int export_scene(const char* path) { return SetupAndCallExportConverter(path); }

int load_bdf(const char*) {
  not_available("Lx_BDF_Read()", "binary scene file", "reader");
  return 1;
}

int run_script(const char*) {
  not_available("Lx_Script_Command()", "Lumscript", "interpreter");
  return -1;
}

void scan_dxf(const char*) { not_available("Scan_DXF_File()", "DXF", "scanner"); }

constexpr Front_End_Converters kConverters = {determine_format, import_file, export_scene,
                                              load_bdf,         run_script,  scan_dxf};

}  // namespace

const Front_End_Converters& Default_Front_End_Converters() { return kConverters; }

// Import converter defaults arrive with the importers' option lists.
void Reset_GeomImportConverter_Variables() {}
// The script output callback arrives with Lumscript.
void Install_Script_Callback() {}
// Evaluation at time 0 arrives with the animation system.
void Evaluate_Scene_At_Time_Zero() {}
