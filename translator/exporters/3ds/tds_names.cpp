// Output names of the 3D Studio exporter: the list of (kind, scene name,
// output name) of one export, and the short unique names made for objects,
// lights, cameras (10 characters) and materials (16 characters).
//
// The binary scene file core keeps a rename list of the same shape; until
// it is on this branch the exporter keeps this small one of its own.
#include <string_view>
#include <unordered_map>

#include "translator/exporters/3ds/tds_export.h"

namespace {

std::string key(std::int16_t kind, std::string_view name) {
  std::string k;
  k.reserve(name.size() + 3);
  k.push_back(static_cast<char>(kind & 0xFF));
  k.push_back(static_cast<char>((kind >> 8) & 0xFF));
  k.push_back('\0');
  k.append(name);
  return k;
}

// First record of each (kind, scene name), and every output name given.
std::unordered_map<std::string, std::string> by_source;
std::unordered_map<std::string, bool> given;

}  // namespace

void LX_3DS_Names_Init() {
  by_source.clear();
  given.clear();
}

const char* LX_3DS_Translate_Name(std::int16_t kind, const char* name) {
  if (!name) return name;
  const auto it = by_source.find(key(kind, name));
  return it == by_source.end() ? name : it->second.c_str();
}

std::string lx_3ds_make_unique_name(const char* source, std::size_t limit, std::int16_t kind) {
  std::string working = source ? source : "";
  if (working == "default") working = "default#1";
  if (working.size() > limit) working.resize(limit);
  while (working.size() > 1 && working.back() == ' ') working.pop_back();

  std::string output = working;
  for (unsigned n = 1; given.count(key(kind, output)); ++n) {
    const std::string digits = std::to_string(n);
    std::string padded = working + std::string(20, '_');
    padded.resize(limit > digits.size() ? limit - digits.size() : 0);
    output = padded + digits;
  }
  given.emplace(key(kind, output), true);
  by_source.emplace(key(kind, source ? source : ""), output);
  return output;
}
