// Colour quantisation is not in this build yet: the call reports so, and
// the colour-mapped writers fall back to a fixed palette.
#include "toolkit/images/quantizer.h"

#include "toolkit/runtime/api/lx_report.h"

int LX_Quantize_Image(const unsigned char*, std::size_t, int, unsigned char*, unsigned char*) {
  Lx_Report_Error(LX_WARNING, "ERR_NOT_IN_BUILD", "LX_Quantize_Image()", "colour quantisation");
  return 0;
}
