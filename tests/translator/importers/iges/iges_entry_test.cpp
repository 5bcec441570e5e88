// The IGES entry: the probe, the options (their file, their 16-bit values,
// their lasting from one import to the next), the listing and debug
// files, and imports that fail without leaving anything in the scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/translator/importers/iges/iges_test_support.h"

namespace {

using namespace iges_test;
namespace fs = std::filesystem;

// Calls the converter's entry as a host would: as a probe, with option lists, with option files
// and with output to a working folder. A probe only judges a file, while an import stores its
// options in globals, reads the file and fills the scene. Those globals outlast the call and these
// tests use the plain Iges_Test, so a test sets back what it changed before it ends; the default
// option file is compared as a whole and would show a value left behind.
TEST_F(Iges_Test, TheProbeKnowsAnIgesFile) {
  const std::string start = line("IGES", 72, 'S', 1);
  // This line and the next each break one condition: the first differs in the case of its letters,
  // the second in the section letter at column 73. Either is enough for -2, while a file that
  // cannot be opened gives -1.
  const std::string marked_only = line("Iges", 72, 'S', 1);
  const std::string unmarked = line("IGES", 72, 'X', 0);
  EXPECT_EQ(probe(ImportConverter_IGES, iges_fixture("box.igs")), 1);
  EXPECT_EQ(probe(ImportConverter_IGES, write("a.igs", start)), 1);
  EXPECT_EQ(probe(ImportConverter_IGES, write("b.igs", marked_only)), -2);
  EXPECT_EQ(probe(ImportConverter_IGES, write("c.igs", unmarked)), -2);
  EXPECT_EQ(probe(ImportConverter_IGES, write("d.igs", "IGES")), -2);
  EXPECT_EQ(probe(ImportConverter_IGES, (dir.path / "missing.igs").string()), -1);
}

TEST_F(Iges_Test, AProbeKeepsTheOptionsBeforeItAndNoneAfter) {
  const std::string path = iges_fixture("box.igs");
  // Options are taken in their order and the probe ends the list: compute_normals after it keeps
  // 1, and the unknown name is not even reported. The 1 returned is the probe's answer, not a
  // failure.
  EXPECT_EQ(import(path, {{"create_materials", 0}, {kProbeOptionName, 0, path.c_str()}, {"compute_normals", 0},
                          {"no_such_option", 1}}),
            1);
  EXPECT_EQ(iges_create_materials, 0);
  EXPECT_EQ(compute_normals, 1);
  EXPECT_EQ(vx_reports::find("ERR_GEOM_IMPORT_BAD_TOKEN"), nullptr);
  EXPECT_EQ(instances(), empty_instances);  // nothing imported
  iges_create_materials = compute_normals = 1;
}

struct Option_Line_Case {
  std::string line;
  float smoothing_angle;
  std::int16_t create_materials;  // set by the line after it
};

TEST_F(Iges_Test, AnOptionFileLineIsReadToItsHundredAndTwentySeventhCharacter) {
  const std::string pad(107, ' ');
  // The pad of 107 and the 20 characters of the option make 127. One more blank pushes the 0 of 30
  // past the limit, which leaves 3. In the last case the tail beyond the limit has no '=' and
  // would end the file if it were taken for a line of its own, so create_materials would stay 1.
  const Option_Line_Case cases[] = {
      {pad + "smoothing_angle = 30", 30.0f, 0},          // 127 characters
      {pad + " smoothing_angle = 30", 3.0f, 0},          // 128: the last one is not read
      {pad + "smoothing_angle = 30\r", 30.0f, 0},        // the line end is not counted
      {"#" + std::string(130, 'x') + "smoothing_angle = 7", 45.0f, 0},  // a comment to its end
      {"smoothing_angle = 8" + std::string(120, ' ') + "trailing words", 8.0f, 0},
  };
  std::string path = (dir.path / "long.ini").string();
  for (const Option_Line_Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    igs_smoothing_angle = 45.0f;
    iges_create_materials = 1;
    vx_test_support::Write_File(path, "[Preferences]\n" + c.line + "\ncreate_materials = 0\n");
    ASSERT_EQ(RestoreImportConvertOptions_IGES(path, nullptr), 0);
    EXPECT_EQ(igs_smoothing_angle, c.smoothing_angle);
    EXPECT_EQ(iges_create_materials, c.create_materials);
  }
  igs_smoothing_angle = 45.0f;
  iges_create_materials = 1;
}

TEST_F(Iges_Test, TheOptionFileHoldsEveryOptionAndReadsBack) {
  std::string path = (dir.path / "iges.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_IGES(path, nullptr), 0);
  // Names, order and number forms are compared exactly, even the last line, which has no blank
  // before its '='. The options must all have their defaults at this point.
  EXPECT_EQ(vx_test_support::Read_File(path),
            "# Default options for the IGES geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "compute_normals = 1\ndebug_mode = 0\nverbose = 0\nsmoothing_angle = 45\n"
            "report_unsupported_entities = 0\ncomponent_curve_tolerance = 5e-06\nminimum_circle_radius = 0.0001\n"
            "flip_axes = 1\nreport_statistics = 1\ncreate_materials = 1\niges_convert_circle_to_disc = 0\n"
            "iges_convert_closed_curves_to_faces = 0\niges_vertex_welding_threshold = 0.00015\n"
            "tesselate_during_input = 0\nperform_surface_knot_removal = 0\nperform_curve_knot_removal = 0\n"
            "surface_knot_removal_tolerance = 0.0001\ncurve_knot_removal_tolerance = 0.0001\n"
            "display_yesno_dlg_box= 1\n");
  // Blanks around a name and its value are optional, and an unknown name is passed over. The bare
  // compute_normals then ends the reading, so the create_materials after it has no effect.
  vx_test_support::Write_File(path, "[Preferences]\nsmoothing_angle=30\n  flip_axes = 0  \ndisplay_yesno_dlg_box= 0\n"
                                    "no_such_option = 4\ncompute_normals\ncreate_materials = 0\n");
  ASSERT_EQ(RestoreImportConvertOptions_IGES(path, nullptr), 0);
  EXPECT_EQ(igs_smoothing_angle, 30.0f);
  EXPECT_EQ(iges_flip_axes, 0);
  EXPECT_EQ(iges_display_yesno_dlg_box, 0);
  EXPECT_EQ(iges_create_materials, 1);  // a line without '=' ends the file
  std::string missing = (dir.path / "none.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_IGES(missing, nullptr), 1);
  igs_smoothing_angle = 45.0f;
  iges_flip_axes = iges_display_yesno_dlg_box = 1;
}

TEST_F(Iges_Test, OptionsAreSixteenBitValuesThatLastToTheNextImport) {
  const std::string path = iges_fixture("sphere.igs");
  // 65537 is 65536 + 1, so its low 16 bits are 1. The next import gives no options and must still
  // see the angle 30 and the flip turned off.
  EXPECT_EQ(import(path, {{"compute_normals", 65537}, {"smoothing_angle", 0, "30"}, {"flip_axes", 0}}), 0);
  EXPECT_EQ(compute_normals, 1);
  EXPECT_EQ(import(path), 0);
  EXPECT_EQ(igs_smoothing_angle, 30.0f);
  EXPECT_EQ(iges_flip_axes, 0);
  // An unknown option is reported, but the import goes on and returns 0.
  EXPECT_EQ(import(path, {{"no_such_option", 1}}), 0);
  EXPECT_NE(vx_reports::find("ERR_GEOM_IMPORT_BAD_TOKEN"), nullptr);
  EXPECT_EQ(import(path, {{"flip_axes", 1}, {"smoothing_angle", 0, "45"}}), 0);
}

TEST_F(Iges_Test, AFailedImportLeavesNothingInTheScene) {
  struct Case {
    const char* fixture;
    const char* message;
  } cases[] = {
      {"terminate_short.igs", "Number of Directory lines does not match that in the terminate section"},
      {"missing.igs", "cannot open the IGES file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Both stores are emptied, or a message of the case before could satisfy the search below.
    vx_reports::reports().clear();
    messages().clear();
    EXPECT_EQ(import(iges_fixture(c.fixture)), 1);
    const bool reported = said(c.message) || [&] {
      for (const auto& r : vx_reports::reports())
        if (r.text.find(c.message) != std::string::npos) return true;
      return false;
    }();
    EXPECT_TRUE(reported);
    EXPECT_EQ(instances(), empty_instances);
    EXPECT_TRUE(iges_file_info_list.empty());
  }
  // Without a file name, before any import is started: on the error stream.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_entry(ImportConverter_IGES, ""), 1);
  const char* names[] = {"compute_normals", nullptr};
  // An integer option travels in the pointer itself, not behind it, and a null name ends the list.
  // No file name is among the options, so this call must fail like the one above.
  const void* values[] = {reinterpret_cast<const void*>(std::intptr_t{1}), nullptr};
  std::int32_t status = 0;
  ImportConverter_IGES(names, values, &status, nullptr);
  EXPECT_EQ(status, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ImportConverter_IGES(): no input file name was given.\n"), std::string::npos) << err;
}

TEST_F(Iges_Test, TheListingAndDebugFilesGoToTheWorkingFolder) {
  Lx_Set_Environment("LM_WORKING_DIR", dir.path.string().c_str());
  EXPECT_EQ(import(iges_fixture("sphere.igs"), {{"verbose", 1}, {"debug_mode", 1}}), 0);
  const std::string listing = vx_test_support::Read_File(dir.path / "igesinfo.txt");
  EXPECT_NE(listing.find("Start section string: "), std::string::npos);
  EXPECT_NE(listing.find("\tEntity # 144 = Trimmed Parametric Surface\n"), std::string::npos);
  EXPECT_NE(listing.find("Directory # 27:\n"), std::string::npos);
  EXPECT_NE(vx_test_support::Read_File(dir.path / "debugigs.txt").find(" Real: "), std::string::npos);

  // Never through a symbolic link.
  fs::remove(dir.path / "igesinfo.txt");
  vx_test_support::Write_File(dir.path / "victim.txt", "keep");
  fs::create_symlink(dir.path / "victim.txt", dir.path / "igesinfo.txt");
  messages().clear();
  testing::internal::CaptureStderr();
  // The listing cannot be opened because its name is a link, yet the import goes on and returns 0;
  // only the listing is lost.
  EXPECT_EQ(import(iges_fixture("sphere.igs"), {{"verbose", 1}, {"debug_mode", 0}}), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open output information file"), std::string::npos);
  EXPECT_EQ(vx_test_support::Read_File(dir.path / "victim.txt"), "keep");
  // Options last, so the import that follows serves to turn verbose off again; debug_mode was
  // turned off by the one above.
  Lx_Set_Environment("LM_WORKING_DIR", "");
  import(iges_fixture("sphere.igs"), {{"verbose", 0}});
}

}  // namespace
