// The once-per-import report of a toolkit call missing from this build.
#include "translator/importers/common/unavailable_calls.h"

#include "toolkit/runtime/lumora.h"

// Reports an unavailable toolkit call once per import: Report keeps one bit per call in `reported`
// and takes the name shown in the message from this lookup.
const char* Import_Missing_Call_Name(Import_Missing_Call call) {
  switch (call) {
    case Import_Missing_Call::Background: return "Lx_Background";
    case Import_Missing_Call::Transform: return "Lx_Transform";
    case Import_Missing_Call::Texture_Layer: return "Lx_Surface(Lt_TEXTURE)";
  }
  return "?";
}

void Import_Missing_Calls::Report(Import_Missing_Call call, const char* caller) {
  const auto bit = static_cast<std::uint32_t>(call);
  // With Background already reported (1), Texture_Layer (4) passes and leaves 5; its next report
  // stops here.
  if (reported & bit) return;
  reported |= bit;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", caller, "toolkit call",
                  Import_Missing_Call_Name(call));
}
