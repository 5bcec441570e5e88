// Fuzz harness of the elevation-model importer. The input is the ".dem"
// file vx is given; a GTOPO30 grid brings its side files along: after the
// grid come the .hdr, .stx and .prj texts, each after a line "#####"
// (tests/fixtures/dem/make_dem_fixtures.py writes such seeds). The file is
// read with the default options, then with every sample kept, one object
// and triangles.
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n#####\n";
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t at = input.find(kSeparator, start);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(start, at - start));
    start = at + kSeparator.size();
  }
  parts.push_back(input.substr(start));
  // A scene reset empties the scratch folder: the files are written after it.
  auto import_all = [&parts] {
    vx_fuzz::Reset_Scene();
    const char* side[] = {"fuzz.hdr", "fuzz.stx", "fuzz.prj"};
    for (int i = 0; i < 3; ++i) {
      const std::string_view text = i + 1 < static_cast<int>(parts.size()) ? parts[i + 1] : std::string_view();
      vx_fuzz::Write_Scratch_File(side[i], reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    const std::string grid = vx_fuzz::Write_Scratch_File(
        "fuzz.dem", reinterpret_cast<const std::uint8_t*>(parts[0].data()), parts[0].size());
    vx_fuzz::Import_File("dem", grid);
  };
  import_all();
  vx_fuzz::Set_Options({"-in-dem-skip-factor", "=", "1", "-in-dem-create-one-object", "=", "on",
                        "-in-dem-triangulate-data", "=", "on", "-in-dem-sub-grid-size", "=", "5"});
  import_all();
  vx_fuzz::Reset_Options();
  return 0;
}
