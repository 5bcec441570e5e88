// Where a script's files go: a frame, a depth map and a shadow map (written
// when the scene renders), a listing and an export (written at once)
// named in a script land below the script's own folder, relative to the
// folder in force when the statement named them (the script's, or the
// one a "chdir" chose), whichever folder vx runs from and wherever a
// later "chdir" moves; a name that leads out of the script's folder (a
// "chdir" up or through a link out, a folder that is a link out) is refused
// and nothing is written outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file below `root`, relative to it, but the error log vx keeps in
// the folder it runs in.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().filename() != "errors.log")
      found.insert(fs::relative(it->path(), root).string());
  }
  return found;
}

// A triangle over a lit ground, rendered small into the three files, and
// listed and exported; `before` and `after` stand before and after the
// statements that name the files.
std::string script(const std::string& before, const std::string& names, const std::string& after) {
  return "camera cam (lookfrom = (0, 6, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
         "define object ground { polygon vertex -4 0 4 4 0 4 4 0 -4 -4 0 -4 end }\n"
         "define object tri { polygon vertex -1 1 0 1 1 0 0 2 0 end }\n"
         "add instance (g1, ground);\nattach (childinstance = g1);\n"
         "add instance (t1, tri);\nattach (childinstance = t1);\n"
         "option (confirm (shadowmaps = off));\n" +
         before + "light lamp (model = spot, shinefrom = (-3, 6, 3), shineat = (0, 0, 0), cutoff = 40, delta = 5, "
                  "shadowtype = shadowmap, shadowmap default (enabled = on, shadowmapsize = 64, "
                  "useglobalvalues = off, shadowmapfilename = \"" + names + "lamp.smp\"));\n"
         "outputdriver w (file = (tiff, \"" + names + "frame.tif\"));\n"
         "list filename \"" + names + "list.txt\";\n"
         "export (wavefront, filename = \"" + names + "m.obj\");\n"
         "option (renderlevel = zbuffer, resolution = (16, 12), "
         "zbuffer (depthmap (filename = \"" + names + "depth.zbf\", enabled = on)));\n" +
         after + "show;\nflush (shadowmaps, light = lamp);\nquit;\n";
}

TEST(VxScriptOutputs, EveryFileLandsBelowTheScriptsFolderOrIsRefused) {
  struct Case {
    const char* what;
    std::string before, names, after;
    const char* lands;  // the folder below the script's that takes the three files; null: refused
  } const cases[] = {
      {"named in the script's folder", "", "", "", ""},
      {"named below it", "", "renders/", "", "renders/"},
      {"named after a chdir down", "chdir (\"renders\");\n", "", "", "renders/"},
      {"named after a chdir through a link to a folder inside", "chdir (\"inner\");\n", "", "", "renders/"},
      {"named after a chdir up", "chdir (\"..\");\n", "", "", nullptr},
      {"named after a chdir through a link out", "chdir (\"away\");\n", "", "", nullptr},
      {"named in a folder that is a link out", "", "away/", "", nullptr},
      {"rendered after a chdir down", "", "", "chdir (\"renders\");\n", ""},
      {"rendered after a chdir up", "", "", "chdir (\"..\");\n", ""},
      {"rendered after a chdir through a link out", "", "", "chdir (\"away\");\n", ""},
  };
  // The script in D, run from D, from the folder above it and from a
  // folder beside it; "outside" is where the link out leads.
  const char* const from[] = {"D", ".", "S"};
  const char* const script_name[] = {"s.scr", "D/s.scr", "../D/s.scr"};
  const std::size_t runs_per_case = std::size(from);
  Scratch_Dir dir;
  const std::size_t n = std::size(cases) * runs_per_case;
  std::vector<fs::path> roots(n);
  std::vector<std::set<std::string>> before(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i / runs_per_case];
    roots[i] = dir / std::to_string(i);
    fs::create_directories(roots[i] / "D" / "renders");
    fs::create_directories(roots[i] / "S");
    fs::create_directories(roots[i] / "outside");
    fs::create_directory_symlink("renders", roots[i] / "D" / "inner");
    fs::create_directory_symlink("../outside", roots[i] / "D" / "away");
    Write_File(roots[i] / "D" / "s.scr", script(c.before, c.names, c.after));
    vx_test_support::Write_Empty_Option_Files(roots[i] / from[i % runs_per_case]);
    before[i] = files_below(roots[i]);
  }
  const auto runs = vx_test::Run_Together(n, [&](std::size_t i) {
    const fs::path folder = roots[i] / from[i % runs_per_case];
    return Run_Vx({"-i=lm_scr", "-o=stl", script_name[i % runs_per_case]}, folder,
                  {"LM_SEARCHPATH_DEFAULT=" + folder.string()});
  });
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i / runs_per_case];
    SCOPED_TRACE(std::string(c.what) + ", run from " + from[i % runs_per_case]);
    const auto& r = runs[i];
    std::set<std::string> expected = before[i];
    if (c.lands)
      for (const char* file : {"frame.tif", "depth.zbf", "lamp.smp", "list.txt", "m.obj", "m.mtl"})
        expected.insert("D/" + std::string(c.lands) + file);
    EXPECT_EQ(files_below(roots[i]), expected) << r.out << r.err;
    if (!c.lands) {
      EXPECT_TRUE(contains(r.err, "a script may only write below its own folder")) << r.err;
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_FALSE(contains(r.out + r.err, "a script may only write below its own folder")) << r.out << r.err;
    }
  }
}

// The NURBS kit's dump ("list splinecraft") writes one file per patch under
// fixed names: each is judged where it leads, so a link in the script's
// folder at the second patch's name writes nothing outside.
TEST(VxScriptOutputs, EachFileOfTheSplineDumpIsJudgedWhereItLeads) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  fs::create_directories(dir / "D");
  fs::create_symlink("../outside", dir / "D/obj2_sur");
  const std::string patch =
      "nurbpatch(numuctrlpnts = 2, numvctrlpnts = 2, uorder = 2, vorder = 2, uknots = (0, 0, 1, 1), "
      "vknots = (0, 0, 1, 1), vertices = ((0,0,0), (1,0,0), (0,1,0), (1,1,0)));";
  Write_File(dir / "D/s.scr", "define object a { " + patch + " }\ndefine object b { " + patch +
                                  " }\nlist splinecraft;\n");
  const auto r = Run_Vx({"-i=lm_scr", "-o=stl", "s.scr"}, dir / "D");
  EXPECT_TRUE(fs::exists(dir / "D/obj1_sur")) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir / "outside")) << r.out << r.err;
  EXPECT_TRUE(contains(r.out + r.err, "'obj2_sur' is refused")) << r.out << r.err;
}

}  // namespace
