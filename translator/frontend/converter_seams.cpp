// The converters of this build and the hooks of the toolkit's layers:
// Lumscript, scene evaluation, and the binary scene file, read by
// Lx_BDF_Read. Detection, import dispatch and DXF scanning go through the
// importer registry.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/dxf_scan.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/format_detection.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/import_dispatch.h"

namespace {


Format_Code determine_format(const char* path) { return Determine_Input_File_Format(path); }

int import_file(Format_Code format, const char* name) { return SetupAndCallImportConverter(format, name); }

int export_scene(const char* path) { return SetupAndCallExportConverter(path); }

int load_bdf(const char* path) {
  int status = 1;
  Lx_BDF_Read(path, &status, Lt_CMDEND);
  return status;
}

int run_script(const char* path) { return Lx_Script_Command(Lt_READ, path, Lt_CMDEND); }

void scan_dxf(const char* path) { Scan_DXF_File(path); }

bool can_export(Format_Code code) { return Export_Format_In_Build(code); }

constexpr Front_End_Converters kConverters = {determine_format, import_file, export_scene, load_bdf,
                                              run_script,       scan_dxf,    can_export};

}  // namespace

const Front_End_Converters& Default_Front_End_Converters() { return kConverters; }

void Install_Script_Callback() {
  Lx_Script_Command(Lt_CBPTR, reinterpret_cast<const void*>(Script_File_Callback), Lt_CMDEND);
}
// Every import is posed at time 0 before it is exported.
void Evaluate_Scene_At_Time_Zero() {
  LdInt zero = 0;
  Lx_Animation(Lt_CURRTIME, &zero, Lt_CMDSEP, Lt_EVALSCENE, Lt_CMDEND);
}
