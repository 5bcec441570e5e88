// Fuzz harness of the Wavefront material library reader: the input is the
// MTL file an OBJ file names. The OBJ file beside it is made for each
// input: it names the library and gives a triangle to each of the first
// materials the input defines ("newmtl"), so that the surfaces made from
// them are built as well. The OBJ is read by the Wavefront importer with
// its default options into a fresh scene, as vx reads it.
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "translator/importers/wavefront/wave_import.h"

namespace {

constexpr std::size_t kMostMaterials = 8;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The names after "newmtl" at the start of a line (any case, after blanks).
std::vector<std::string> material_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size() && names.size() < kMostMaterials) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (line.size() < 7) continue;
    std::string word(line.substr(0, 7));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word != "newmtl ") continue;
    line.remove_prefix(7);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    std::size_t n = 0;
    while (n < line.size() && !blank(line[n]) && line[n] != '\\' && line[n] != '\0') ++n;
    if (n) names.emplace_back(line.substr(0, n));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  obj_globals_initialized = 0;
  vx_fuzz::Write_Scratch_File("fuzz.mtl", data, size);
  std::string obj =
      "mtllib fuzz.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
  for (const std::string& name : material_names({reinterpret_cast<const char*>(data), size}))
    obj += "usemtl " + name + "\nf 1/1/1 2/2/1 3/3/1\n";
  vx_fuzz::Import_File("wave", vx_fuzz::Write_Scratch_File("fuzz.obj", reinterpret_cast<const std::uint8_t*>(obj.data()),
                                                            obj.size()));
  return 0;
}
