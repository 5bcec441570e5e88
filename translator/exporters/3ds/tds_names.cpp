// Output names of the 3D Studio exporter: the short unique names made for
// objects, lights, cameras (10 characters) and materials (16 characters),
// recorded in the scene database's rename list, through which writers find
// the output name of a scene item.
#include <string>
#include <unordered_map>

#include "toolkit/scene/bdf_names.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

// The next number to try for each kind and cut name: many names that cut to
// the same characters (a long chain of "null - N" nodes) would otherwise try
// every number from 1 again, in time quadratic in their count.
std::unordered_map<std::string, unsigned> next_number;

const char* label_of(std::int16_t kind) {
  switch (kind) {
    case TDS_KIND_INSTANCE: return "Instance";
    case TDS_KIND_LIGHT: return "Light";
    case TDS_KIND_SURFACE: return "Surface";
    case TDS_KIND_CAMERA: return "Camera";
    default: return "";
  }
}

// An output name of the kind already given: the backward lookup answers
// with another text than the one asked.
bool taken(std::int16_t kind, const std::string& name) {
  return LX_BDF_TranslateName_2(kind, name.c_str()) != name.c_str();
}

}  // namespace

void LX_3DS_Names_Init() {
  LX_BDF_TranslateNameInit();
  next_number.clear();
}

const char* LX_3DS_Translate_Name(std::int16_t kind, const char* name) { return LX_BDF_TranslateName(kind, name); }

std::string lx_3ds_make_unique_name(const char* source, std::size_t limit, std::int16_t kind) {
  std::string working = source ? source : "";
  if (working == "default") working = "default#1";
  if (working.size() > limit) working.resize(limit);
  while (working.size() > 1 && working.back() == ' ') working.pop_back();

  std::string output = working;
  if (taken(kind, output)) {
    unsigned& n = next_number[std::to_string(kind) + ':' + working];
    do {
      const std::string digits = std::to_string(++n);
      std::string padded = working + std::string(20, '_');
      padded.resize(limit > digits.size() ? limit - digits.size() : 0);
      output = padded + digits;
    } while (taken(kind, output));
  }
  LX_BDF_TranslateNameAlloc(label_of(kind), kind, source ? source : "", output.c_str(), "");
  return output;
}
