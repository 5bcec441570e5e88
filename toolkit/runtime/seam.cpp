// The report of a seam that nobody filled.
#include "toolkit/runtime/seam.h"

#include "toolkit/runtime/api/lx_report.h"

void LX_Report_Not_In_Build(const char* caller, const char* what) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", caller, what);
}
