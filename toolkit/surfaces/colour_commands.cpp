// The colour-name commands of the scene API: adding a named colour given in
// any colour model, and asking for a named colour's RGB components.
#include <cstdarg>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_names.h"

namespace {

bool ends(va_list& ap, const char* caller) {
  if (!va_arg(ap, const void*)) return true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
  return false;
}

}  // namespace

int Lx_Colorname_Add(const char* name, LdToken kind, const void* colour, ...) {
  static const char* const caller = "Lx_Colorname_Add()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, colour);
  const bool ended = ends(ap, caller);
  va_end(ap);
  if (!ended || !LX_Check_Name(caller, name, 0)) return 1;
  std::int16_t model = 0;
  if (LX_Parse_Color_Type(caller, kind, Lt_COLOR, &model)) return 1;
  LX_RGBA rgb{};
  if (LX_Parse_Color(caller, colour, &rgb, model, Lt_COLOR)) return 1;
  // LX_Parse_Color has turned the colour into RGB already.
  return alloc_typed_lookup_colour(name, 264, rgb.r, rgb.g, rgb.b) == 0 ? 0 : 1;
}

int Lx_Inquire_Colorname(const char* name, float* colour, ...) {
  static const char* const caller = "Lx_Inquire_Colorname()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, colour);
  const bool ended = ends(ap, caller);
  va_end(ap);
  if (!ended || !LX_Check_Name(caller, name, 0)) return 1;
  LX_RGBA rgb{1, 1, 1, 1};
  lookup_colour(name, &rgb);
  if (colour) {
    colour[0] = rgb.r;
    colour[1] = rgb.g;
    colour[2] = rgb.b;
  }
  return 0;
}
