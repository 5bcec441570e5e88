// Numbers the scene cannot hold (infinite, NaN, beyond single precision),
// read by the real program from every text format: the file holding one is
// refused with a message naming its line and the number, and no output
// carries NaN or infinity. A material library or an object file an input
// names is refused the same way. The same file with a finite number in
// its place is read. One run per format: the refused copies and the
// finite one side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frontend_test_support.h"
#include "number_marks.h"
#include "tests/translator/importers/dem/dem_test_files.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

using namespace number_marks;

std::string failed(const std::string& file, long line, const std::string& word) {
  return file + "' failed: line " + std::to_string(line) + " holds the number '" + word +
         "', which is not finite or lies beyond single precision (3.4e38).";
}

struct Number_Case {
  const char* format;
  std::string name;  // the file that holds the number
  std::string text;  // kMark where it stands
  std::vector<std::string> words;
  std::string finite;  // what stands there in the file that is read
  // What vx says of the file (as named on the command line) and the word.
  std::function<std::string(const std::string&, const std::string&)> said;
  std::vector<std::pair<std::string, std::string>> beside = {};  // other files
  std::vector<std::string> options = {};                          // "-i=..."
  std::string input = {};  // the input, when `name` is a file it names
};

std::vector<Number_Case> number_cases() {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv %N% 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n";
  const std::string stl =
      "solid plate\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex %N% 0 0\n   vertex 0 1 0\n"
      "  endloop\n endfacet\nendsolid plate\n";
  const std::string nff = "p 3\n0 0 0\n1 0 0\n0 1 0\np 4\n1 0 0\n%N% 0 0\n2 1 0\n1 1 0\n";
  const std::string slp =
      "solid s\ncolor 1 0 0\nfacet\nvertex 0 0 0\nvertex %N% 0 0\nvertex 0 1 0\nendfacet\nendsolid\n";
  // The first value of a face's first corner.
  std::string dxf = fixture("dxf/drawing_lf.dxf");
  const std::size_t x = dxf.find(" 10\n", dxf.find("3DFACE")) + 4;
  dxf.replace(x, dxf.find('\n', x) - x, kMark);
  // A line's data fills its first 64 columns, whatever the number's length.
  std::string iges = fixture("iges/box.igs");
  iges = replaced(iges, "", "110,0.,20.,0.,0.,0.,0.; ", "110,0.,20.,%N%,0.,0.,0.;");
  const std::string lws =
      "LWSC\n1\n\nLoadObject cube.lwo\nObjectMotion (unnamed)\n  9\n  1\n  %N% 0 0 0 0 0 1 1 1\n  0 0 0 0 0\n"
      "EndBehavior 1\n";
  const std::string script =
      "define object sq {\n  polygon vertex -1 -1 0 1 -1 0 1 %N% 0 -1 1 0 end\n}\n"
      "add instance (sq1, sq);\nattach (childinstance = sq1);\n";
  const auto by_line = [](const std::string& text) {
    const long line = line_of(text);
    return [line](const std::string& file, const std::string& word) { return failed(file, line, word); };
  };
  dem_test_files::Usgs_Dem usgs;
  usgs.resolution = kMark;
  dem_test_files::Gtopo30 gtopo;
  gtopo.samples.assign(6, std::vector<int>(6, 100));
  const std::string hdr = replaced(gtopo.header(), "", "20.004166666667", kMark);
  const std::vector<std::pair<std::string, std::string>> gtopo_side = {
      {"t.dem", gtopo.grid()}, {"t.stx", gtopo.statistics()}, {"t.prj", gtopo.projection()}};
  return {
      {"OBJ", "t.obj", obj, {"inf", "nan", "1e39", "-1e40"}, "1.5", by_line(obj)},
      {"MTL",
       "t.mtl",
       "newmtl red\nKd 1 0 0\nnewmtl blue\nKd %N% 0 1\n",
       {"nan"},
       "0",
       [](const std::string&, const std::string& word) { return failed("t.mtl", 4, word); },
       {{"m.obj", "mtllib t.mtl\n" + with(obj, "1")}},
       {},
       "m.obj"},
      {"ASCII STL", "t.stl", stl, {"inf", "-nan", "1e39"}, "1", by_line(stl)},
      {"NFF", "t.nff", nff, {"inf", "nan", "1e39"}, "1.5", by_line(nff)},
      {"SLP", "t.slp", slp, {"inf", "nan", "1e39"}, "1", by_line(slp)},
      {"DXF", "t.dxf", dxf, {"inf", "nan", "1e39", "-1e400"}, "0.0", by_line(dxf)},
      {"IGES", "t.igs", iges, {"1.E39", "-2.E300"}, "0.", by_line(iges)},
      {"LightWave scene", "s.lws", lws, {"inf", "nan", "1e39"}, "0", by_line(lws),
       {{"cube.lwo", fixture("lightwave/cube.lwo")}}},
      {"Lightscape", "t.lsa", replaced(fixture("lsa/all_kinds.lsa"), "t\n", "  1 0 0 65280", "  %N% 0 0 65280"),
       {"inf", "nan", "1e39"}, "1",
       [](const std::string& file, const std::string& word) { return failed(file, 8, word); }},
      {"text 3DMF", "t.3dmf", replaced(fixture("3dmf/importer_text.3dmf"), "", "Translate ( 1", "Translate ( %N%"),
       {"1e39", "-1e300"}, "1",
       [](const std::string& file, const std::string& word) { return failed(file, 2, word); },
       {}, {"-i=3dmf"}},
      {"Lumscript", "s.scr", script, {"1e39", "-4e38"}, "1",
       [](const std::string&, const std::string& word) {
         return "the number '" + word + "' at line 2, column 35 is not finite or lies beyond single precision";
       },
       {}, {"-i=lm_scr"}},
      {"Imagine text object",
       "crate.tdd",
       replaced(fixture("imagine/crate.tdd"), "", "Point[1] 1 0 0", "Point[1] %N% 0 0"),
       {"1e39"},
       "1",
       [](const std::string&, const std::string& word) { return failed("crate.tdd", 14, word); },
       {{"extr_text.iob", fixture("imagine/extr_text.iob")}},
       {},
       "extr_text.iob"},
      {"USGS DEM", "t.dem", usgs.text(), {"0.900000E+39"}, "0.300000E+02",
       [](const std::string&, const std::string&) {
         return "record A gives a resolution that is not finite or lies beyond single precision (3.4e38).";
       }},
      {"GTOPO30 header", "t.hdr", hdr, {"1e39"}, "20.004166666667",
       [](const std::string&, const std::string&) {
         return "XDIM, YDIM, ULXMAP and ULYMAP must be finite numbers within single precision (3.4e38).";
       },
       gtopo_side, {}, "t.dem"},
  };
}

// The lines of an OBJ that carry numbers: points and the box of its header.
bool carries_no_infinity(const std::string& obj) {
  for (std::size_t at = 0; at < obj.size();) {
    std::size_t end = obj.find('\n', at);
    end = end == std::string::npos ? obj.size() : end;
    const std::string line = obj.substr(at, end - at);
    if ((line.rfind("v", 0) == 0 || line.find("Bounding box") != std::string::npos) &&
        (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos))
      return false;
    at = end + 1;
  }
  return true;
}

TEST(VxTextNumbers, ANumberTheSceneCannotHoldRefusesItsFileByLine) {
  vx_test_support::Scratch_Dir dir;
  for (const Number_Case& c : number_cases()) {
    SCOPED_TRACE(c.format);
    // An input's copies go side by side in one run; a file an input names
    // has a run of its own for each word.
    const bool named = !c.input.empty();
    std::vector<std::string> runs = named ? c.words : std::vector<std::string>{""};
    runs.push_back("finite");
    for (const std::string& run_word : runs) {
      const fs::path folder = dir / (std::string(c.format) + "/" + std::to_string(&run_word - runs.data()));
      fs::create_directories(folder);
      vx_test_support::Write_Empty_Option_Files(folder);
      for (const auto& [name, content] : c.beside) Write_File(folder / name, content);
      std::vector<std::string> arguments = c.options;
      arguments.insert(arguments.end(), {"-o=wave", "-od=out"});
      std::vector<std::pair<std::string, std::string>> refused;  // file, word
      const bool finite = run_word == "finite";
      if (named) {
        Write_File(folder / c.name, with(c.text, finite ? c.finite : run_word));
        if (!finite) refused.emplace_back(c.name, run_word);
        arguments.push_back(c.input);
      } else if (finite) {
        Write_File(folder / c.name, with(c.text, c.finite));
        arguments.push_back(c.name);
      } else {
        for (std::size_t i = 0; i < c.words.size(); ++i) {
          const std::string copy = std::to_string(i) + c.name;
          Write_File(folder / copy, with(c.text, c.words[i]));
          arguments.push_back(copy);
          refused.emplace_back(copy, c.words[i]);
        }
      }
      const auto run = vx_test_support::Run_Vx(
          arguments, folder, {"LM_SEARCHPATH_DEFAULT=" + folder.string(), "LM_SEARCHPATH_OBJECTS=."});
      const std::string printed = run.out + run.err;
      SCOPED_TRACE(run_word + "\n" + printed);
      for (const auto& [file, word] : refused) EXPECT_NE(printed.find(c.said(file, word)), std::string::npos) << word;
      // A library refused leaves its OBJ read; any other refusal, no output
      // (a script with errors still writes its scene, without the statement).
      const bool read = finite || c.format == std::string("MTL");
      EXPECT_EQ(run.status, read ? 0 : 1);
      const fs::path out = folder / "out";
      if (!read && c.format != std::string("Lumscript")) EXPECT_FALSE(fs::exists(out));
      if (read) {
        const std::string stem = fs::path(named ? c.input : c.name).stem().string();
        ASSERT_TRUE(fs::exists(out / (stem + ".obj")));
        const std::string obj = Read_File(out / (stem + ".obj"));
        EXPECT_NE(obj.find("\nf "), std::string::npos) << obj;
      }
      if (fs::exists(out))
        for (const auto& entry : fs::directory_iterator(out))
          if (entry.path().extension() == ".obj") EXPECT_TRUE(carries_no_infinity(Read_File(entry.path())));
    }
  }
}

}  // namespace
