// The exporters of this build: those linked into the program name
// themselves at start-up (converters_of_build.inc, included by the
// program's generated registration), and Register_Export_Converters hands
// them to the toolkit's exporter registry once the keyword tokens exist.
#include "translator/frontend/export_converters.h"

#include <string>
#include <vector>

#include "toolkit/export/export_registry.h"
#include "toolkit/runtime/lumora.h"

namespace {

struct Registered_Exporter {
  std::string token;  // keyword of the format token
  LX_Exporter_Entry entry;
};

std::vector<Registered_Exporter>& registered() {
  static std::vector<Registered_Exporter> list;
  return list;
}

}  // namespace

void VX_Register_Exporter(const char* token, LX_Exporter_Entry entry) {
  for (Registered_Exporter& r : registered())
    if (r.token == token) {
      r.entry = entry;
      return;
    }
  registered().push_back({token, entry});
}

bool Export_Converter_Named(const char* token) {
  for (const Registered_Exporter& r : registered())
    if (r.token == token) return r.entry != nullptr;
  return false;
}

void Register_Export_Converters() {
  for (const Registered_Exporter& r : registered()) LX_Register_Exporter(Lx_Inquire_Token(r.token.c_str()), r.entry);
}
