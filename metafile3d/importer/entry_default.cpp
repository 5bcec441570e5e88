// Stand-in for the 3DMF import entry until it is built: the format is
// never recognised and an import says the importer is not available, as
// the front end's own entry for a missing importer does.
#include <cstring>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"

void ImportConverter_QD3D(const char* const* names, const void* const*, std::int32_t* status, void*) {
  if (!status) return;
  if (names && names[0] && std::strcmp(names[0], kProbeOptionName) == 0) {
    *status = -2;
    return;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "SetupAndCallImportConverter()", "3dmf", "importer");
  *status = 1;
}

int SaveImportConvertOptions_QD3D(std::string&, void*) { return 1; }
int RestoreImportConvertOptions_QD3D(std::string&, void*) { return 1; }
