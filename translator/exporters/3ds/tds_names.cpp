// Output names of the 3D Studio exporter: the short unique names made for
// objects, lights, cameras (10 characters) and materials (16 characters),
// recorded in the scene database's rename list, through which writers find
// the output name of a scene item.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "toolkit/scene/bdf_names.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

// Where the search for a free numbered name goes on, for each kind, count
// of digits and the characters before them: every number below gave a name
// already taken (and names stay taken). Names whose cut forms share those
// characters share the place, so that neither many names cut to the same
// ten letters nor many such groups numbered alike (a long chain of
// "null - N..." nodes) search again through numbers another name took.
std::unordered_map<std::string, std::uint64_t> next_number;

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
    // The first number n from 1 whose name is free: the working name with
    // twenty underscores, cut so that n's digits fit the limit, then n.
    const std::string padded = working + std::string(20, '_');
    std::uint64_t first = 1;
    for (std::size_t digits = 1; digits <= 19; ++digits, first *= 10) {
      const std::string prefix = padded.substr(0, limit > digits ? limit - digits : 0);
      std::uint64_t& n = next_number[std::to_string(kind) + ':' + std::to_string(digits) + ':' + prefix];
      n = std::max(n, first);
      char text[24];
      for (; n < first * 10; ++n) {
        const auto end = std::to_chars(text, text + sizeof text, n).ptr;
        output.assign(prefix).append(text, end);
        if (!taken(kind, output)) break;
      }
      if (n < first * 10) break;
    }
  }
  LX_BDF_TranslateNameAlloc(label_of(kind), kind, source ? source : "", output.c_str(), "");
  return output;
}
