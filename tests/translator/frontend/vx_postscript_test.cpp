// The PostScript device through the real vx program: Ghostscript renders
// the file it writes to the drawing the raster device makes of the same
// wireframe, and a file that cannot be made is reported and left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A square and a triangle with slanted sides, drawn in wireframe into the
// file the output statement names.
std::string wire_scene(const std::string& output) {
  return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
         "define object sq { polygon vertex -4 -3 0 -1 -3 0 -1 1 0 -4 1 0 end }\n"
         "define object tri { polygon vertex 0 -4 0 4.5 -2 0 1.5 4 0 end }\n"
         "add instance (sq1, sq);\nattach (childinstance = sq1);\n"
         "add instance (tri1, tri);\nattach (childinstance = tri1);\n" +
         output + "option (resolution = (64, 48));\nwire;\nshow;\nquit;\n";
}

vx_test_support::Run_Result run_vx(const vx_test_support::Scratch_Dir& dir, const std::string& script,
                                   std::vector<std::string> environment = {}) {
  vx_test_support::Write_File(dir / "w.scr", script);
  environment.push_back("LM_SEARCHPATH_DEFAULT=" + dir.path.string());
  return vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "w.scr"}, dir.path, environment);
}

// Which pixels hold a line, rows from the top.
using Drawing = std::vector<bool>;

Drawing lines_of(const std::string& grey, bool dark_lines) {
  Drawing d(grey.size());
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const int v = static_cast<unsigned char>(grey[i]);
    d[i] = dark_lines ? v < 128 : v >= 128;
  }
  return d;
}

// Every line pixel of a lies within one pixel of a line pixel of b.
int strays(const Drawing& a, const Drawing& b) {
  int count = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!a[y * kWidth + x]) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < kWidth && v < kHeight && b[v * kWidth + u];
        }
      if (!near) ++count;
    }
  return count;
}

// The grey bytes of an image as ImageMagick reads it, rows from the top.
std::string grey_pixels(const vx_test_support::Scratch_Dir& dir, const std::string& file) {
  return vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", "gray:-"}, dir.path).out;
}

int count_of(const Drawing& d) {
  int n = 0;
  for (bool b : d) n += b;
  return n;
}

TEST(VxPostScript, GhostscriptDrawsWhatTheRasterDeviceDraws) {
  vx_test_support::Scratch_Dir dir;
  const auto raster = run_vx(dir, wire_scene("outputdriver w (file = (tiff, \"wire.tif\"));\n"));
  ASSERT_EQ(raster.status, 0) << raster.out << raster.err;
  const auto ps = run_vx(dir, wire_scene("outputdriver ps (file = (postscript, \"wire.ps\"));\n"));
  ASSERT_EQ(ps.status, 0) << ps.out << ps.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "wire.ps"));
  EXPECT_FALSE(std::filesystem::exists(dir / "wire.ps.part"));
  const std::string text = vx_test_support::Read_File(dir / "wire.ps");
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u) << "the prologue opens the file";
  EXPECT_TRUE(contains(text, "\n64 48 lxpage\n"));
  EXPECT_TRUE(text.size() > 6 && text.substr(text.size() - 6) == "%%EOF\n");

  const auto gs = vx_test_support::Run_Program(
      "/usr/bin/gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-g64x48", "-r72",
                      "-sOutputFile=wire.pgm", "wire.ps"},
      dir.path);
  ASSERT_EQ(gs.status, 0) << gs.out << gs.err;
  const std::string paper = grey_pixels(dir, "wire.pgm"), screen = grey_pixels(dir, "wire.tif");
  ASSERT_EQ(paper.size(), static_cast<std::size_t>(kWidth * kHeight));
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(kWidth * kHeight));

  const Drawing from_ps = lines_of(paper, true);       // black lines on white paper
  const Drawing from_raster = lines_of(screen, false);  // white lines on black
  // Seven edges of some 20 pixels each.
  EXPECT_GT(count_of(from_raster), 100);
  EXPECT_GT(count_of(from_ps), 100);
  EXPECT_EQ(strays(from_raster, from_ps), 0) << "raster pixels with no PostScript line beside them";
  EXPECT_EQ(strays(from_ps, from_raster), 0) << "PostScript pixels with no raster line beside them";
}

// A prologue of the user's own, named by LM_PS_PROLOGUE_FILE, heads the file.
TEST(VxPostScript, ThePrologueVariableNamesThePrologue) {
  vx_test_support::Scratch_Dir dir;
  std::filesystem::create_directory(dir / "runtime");
  const std::string shipped = vx_test_support::Read_File(
      std::filesystem::path(vx_test_support::Vx_Program()).parent_path() / "runtime" / "lups.pro");
  ASSERT_FALSE(shipped.empty());
  vx_test_support::Write_File(dir / "runtime" / "mine.pro", "%!PS-Adobe-3.0\n% mine\n" + shipped.substr(15));
  const auto r = run_vx(dir, wire_scene("outputdriver ps (file = (postscript, \"wire.ps\"));\n"),
                        {"LM_PS_PROLOGUE_FILE=mine.pro"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(vx_test_support::Read_File(dir / "wire.ps").rfind("%!PS-Adobe-3.0\n% mine\n", 0), 0u);
}

// A file that cannot be made or written fails the run with a message and
// leaves neither the file nor its temporary behind.
TEST(VxPostScript, AFileThatCannotBeWrittenIsReportedAndLeftOut) {
  struct Case {
    std::string name;
    std::vector<std::string> environment;
    std::string in_the_way;  // a folder made where a file would go
    std::string message;
    std::string file = "wire.ps";  // the file the script names
  };
  const Case cases[] = {
      {"no prologue", {"LM_PS_PROLOGUE_FILE=missing.pro"}, "", "missing.pro"},
      {"no trailer", {"LM_PS_TRAILER_FILE=missing.tra"}, "", "missing.tra"},
      {"temporary cannot be made", {}, "", "gone/wire.ps", "gone/wire.ps"},
      {"target cannot be replaced", {}, "wire.ps", "wire.ps"},
  };
  for (const Case& c : cases) {
    vx_test_support::Scratch_Dir dir;
    if (!c.in_the_way.empty()) std::filesystem::create_directory(dir / c.in_the_way);
    const auto r =
        run_vx(dir, wire_scene("outputdriver ps (file = (postscript, \"" + c.file + "\"));\n"), c.environment);
    EXPECT_NE(r.status, 0) << c.name << r.out << r.err;
    EXPECT_TRUE(contains(r.out + r.err, c.message)) << c.name << r.out << r.err;
    for (const std::string file : {"wire.ps", "wire.ps.part"}) {
      if (file != c.in_the_way) {
        EXPECT_FALSE(std::filesystem::exists(dir / file)) << c.name << " " << file;
      }
    }
    if (!c.in_the_way.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / c.in_the_way)) << c.name;
    }
  }
}

// A PostScript file named like the script being read is refused, and the
// script is left as it was.
TEST(VxPostScript, AFileNamedLikeTheInputIsRefused) {
  vx_test_support::Scratch_Dir dir;
  const std::string script = wire_scene("outputdriver ps (file = (postscript, \"w.scr\"));\n");
  const auto r = run_vx(dir, script);
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out + r.err, "w.scr")) << r.out << r.err;
  EXPECT_EQ(vx_test_support::Read_File(dir / "w.scr"), script);
  EXPECT_FALSE(std::filesystem::exists(dir / "w.scr.part"));
}

}  // namespace
