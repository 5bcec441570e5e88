// The exporter registry: one slot per format token of Lx_Export, filled by
// the program with the exporters it was built with.
#include "toolkit/export/export_registry.h"

#include <array>

#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/notifications.h"

namespace {

// Lt_AWM is accepted and writes nothing; every other token runs its entry.
constexpr std::array<LdToken*, 24> kFormatTokens = {
    &Lt_3DSTUDIO, &Lt_ALIAS,     &Lt_COB,   &Lt_DETAILER,  &Lt_DXF,        &Lt_IGES,
    &Lt_LSLP,     &Lt_LIGHTWAVE, &Lt_CINEMA4D, &Lt_OPENFLIGHT, &Lt_OPENGL,  &Lt_POV,
    &Lt_QD3D,     &Lt_STL,       &Lt_SOFTIMAGE, &Lt_SLP,     &Lt_STRATA,    &Lt_VRML,
    &Lt_WAVEFRONT, &Lt_XOF,      &Lt_RIB,   &Lt_IMAGINE,   &Lt_RENDERWARE, &Lt_AWM,
};

std::array<LX_Exporter_Entry, kFormatTokens.size()> entries{};

// The slot of a token, or -1. Tokens are compared by identity.
int slot_of(LdToken token) {
  if (!token) return -1;
  for (std::size_t i = 0; i < kFormatTokens.size(); ++i)
    if (*kFormatTokens[i] == token) return static_cast<int>(i);
  return -1;
}

}  // namespace

int LX_Register_Exporter(LdToken format, LX_Exporter_Entry entry) {
  const int slot = slot_of(format);
  if (slot < 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_UNKNOWN_FORMAT", "LX_Register_Exporter()", LX_Token_Text(format));
    return 1;
  }
  entries[slot] = entry;
  return 0;
}

bool LX_Is_Export_Format(LdToken token) { return slot_of(token) >= 0; }

LX_Exporter_Entry LX_Exporter_Of(LdToken format) {
  const int slot = slot_of(format);
  return slot < 0 ? nullptr : entries[slot];
}

std::span<LdToken* const> LX_Export_Format_Tokens() { return kFormatTokens; }

std::int16_t lx_export_dispatch(LdToken format, const char** names, void** values, Export_Stats* stats) {
  // The abort answers of the notices are not examined: an exporter asks
  // for interrupts itself while it writes.
  LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_BEGIN, -1, -1, nullptr);
  std::int16_t result = 0;
  if (format != Lt_AWM) {
    if (LX_Exporter_Entry entry = LX_Exporter_Of(format)) {
      const int full = entry(names, values, stats);
      // Only the low 16 bits count, but a failure never reads as success.
      result = static_cast<std::int16_t>(full);
      if (full != 0 && result == 0) result = 1;
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "Lx_Export()", LX_Token_Text(format),
                      "exporter");
      result = 1;
    }
  }
  LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_END, -1, -1, nullptr);
  return result;
}
