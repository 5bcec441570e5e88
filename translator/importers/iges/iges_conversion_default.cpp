// Until the conversion of IGES entities into scene items is in the build,
// a file that was read is listed and then refused here: the import fails
// and leaves nothing in the scene. The conversion replaces this file.
#include "translator/importers/iges/iges_import.h"

int Recursive_Write_Output_File(std::int16_t, std::int16_t, LdToken, const char*) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "Recursive_Write_Output_File()", "IGES",
                  "conversion");
  return 1;
}
