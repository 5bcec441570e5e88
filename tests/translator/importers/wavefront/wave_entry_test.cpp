// The Wavefront importer's entry and options: probes, defaults, option
// values it refuses, the option file round trip, and a file it cannot open.
#include <fstream>
#include <sstream>

#include "tests/translator/importers/wavefront/wave_test_support.h"

namespace wave_test {
namespace {

// The tests drive the importer through its entry, its option functions or the fixture's import
// helpers, then check the returned status, the toolkit's reports, the scene and the obj_ option
// variables. Those variables are global, so a test that needs the defaults clears
// obj_globals_initialized before wave_init_import_variables, which otherwise leaves them alone. A
// status of 0 is success, even with options refused, and 1 is failure.
class Wave_Entry : public Wave_Test {};

TEST_F(Wave_Entry, AProbeAnswersZeroAndOpensNothing) {
  const char* names[] = {"validate_header_2", nullptr};
  const void* values[] = {"/no/such/file.obj", nullptr};
  // Starts at a value the entry is not expected to give, so the 0 below proves that the probe
  // wrote its answer.
  std::int32_t status = -7;
  ImportConverter_Wavefront(names, values, &status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(toolkit_reports().empty());
}

TEST_F(Wave_Entry, DefaultsApplyWithoutOptions) {
  // With the flag at 0 the next call sets the defaults, replacing the 3 planted here.
  obj_globals_initialized = 0;
  obj_splitting_method = 3;
  wave_init_import_variables();
  EXPECT_EQ(obj_doing_normal_smoothing, 1);
  EXPECT_FLOAT_EQ(obj_smoothing_angle, 45.0f);
  EXPECT_EQ(obj_splitting_method, WAVE_SPLIT_BY_GROUP);
  EXPECT_EQ(obj_surface_name_src, WAVE_SURFACE_MATERIAL_ELSE_GROUP);
  EXPECT_EQ(obj_print_statistics, 1);
  EXPECT_EQ(obj_print_warnings, 0);
  EXPECT_EQ(obj_flip_y_axis_up, 0);
  // Set once per process: a second call changes nothing.
  obj_splitting_method = 4;
  wave_init_import_variables();
  EXPECT_EQ(obj_splitting_method, 4);
}

TEST_F(Wave_Entry, RefusedValuesAndUnknownNamesAreReportedAndTheImportGoesOn) {
  // A known mode set beforehand shows that the refused word leaves the setting as it was, while
  // the valid angle in the same list still takes effect.
  obj_splitting_method = WAVE_SPLIT_BY_MATERIAL;
  ASSERT_EQ(import("x.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
                   {{"splitting_method", "split_by_layer"}, {"smoothing_angle", "30"}}, {{"no_such_option", 1}}),
            0);
  EXPECT_EQ(obj_splitting_method, WAVE_SPLIT_BY_MATERIAL);
  EXPECT_FLOAT_EQ(obj_smoothing_angle, 30.0f);
  int bad_data = 0, bad_token = 0;
  // Each comparison adds 0 or 1, so the totals demand exactly one report of each key: one value
  // refused, one name unknown, and none for the angle.
  for (const auto& r : toolkit_reports()) {
    bad_data += r.key == "ERR_GEOM_IMPORT_BAD_DATA";
    bad_token += r.key == "ERR_GEOM_IMPORT_BAD_TOKEN";
  }
  EXPECT_EQ(bad_data, 1);
  EXPECT_EQ(bad_token, 1);
  EXPECT_NE(mesh_of("x"), nullptr);
}

TEST_F(Wave_Entry, AFileThatCannotBeOpenedFails) {
  EXPECT_EQ(import_existing(file("absent.obj").string()), 1);
  ASSERT_FALSE(toolkit_reports().empty());
  EXPECT_EQ(toolkit_reports().back().key, "ERR_FILE_OPEN_READ");
  EXPECT_NE(toolkit_reports().back().text.find("Wavefront"), std::string::npos);
}

TEST_F(Wave_Entry, OptionFileRoundTrip) {
  obj_display_yesno_dlg_box = 0;
  obj_splitting_method = WAVE_SPLIT_BY_SMOOTHING;
  obj_surface_name_src = WAVE_SURFACE_OBJECT;
  obj_mat_specular_scale = 0.25f;
  obj_print_warnings = 1;
  std::string path = file("wave.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_Wavefront(path, nullptr), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The whole text is compared, so the order of the settings, their number format and the words
  // for keyword values all count; a setting added to the file needs its line here.
  EXPECT_EQ(text.str(),
            "# Default options for the Wavefront geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "do_normal_smoothing = 1\nprint_statistics = 0\nprint_warnings = 1\nread_nurb_patches = 1\n"
            "flip_y_axis_up = 0\nsmoothing_angle = 45\ncompute_averaged_normals = 1\n"
            "make_material_names_unique = 1\nread_material_file = 1\nread_material_texturemap_info = 1\n"
            "ambient_scale_factor = 1\ndiffuse_scale_factor = 1\ndisplay_yesno_dlg_box = 0\n"
            "specular_scale_factor = 0.25\nsurface_name_source = use_object_name\n"
            "splitting_method = split_by_smoothing_number\n");

  // Back to the defaults first: otherwise the variables would still hold the saved values and the
  // checks would pass even if nothing were restored.
  obj_globals_initialized = 0;
  wave_init_import_variables();
  ASSERT_EQ(RestoreImportConvertOptions_Wavefront(path, nullptr), 0);
  EXPECT_EQ(obj_display_yesno_dlg_box, 0);
  EXPECT_EQ(obj_splitting_method, WAVE_SPLIT_BY_SMOOTHING);
  EXPECT_EQ(obj_surface_name_src, WAVE_SURFACE_OBJECT);
  EXPECT_FLOAT_EQ(obj_mat_specular_scale, 0.25f);

  // Another word for a keyword setting leaves it as it was.
  write_file(path, "[Preferences]\nsurface_name_source = use_layer_name\nprint_warnings = 0\n");
  // The unknown word does not fail the restore or stop it: print_warnings, on the line after,
  // still goes from 1 to 0.
  ASSERT_EQ(RestoreImportConvertOptions_Wavefront(path, nullptr), 0);
  EXPECT_EQ(obj_surface_name_src, WAVE_SURFACE_OBJECT);
  EXPECT_EQ(obj_print_warnings, 0);
  // The option file's own setting is not an option of the entry.
  for (const Converter_Setting& s : WAVE_Entry_Settings()) EXPECT_STRNE(s.key, "display_yesno_dlg_box");
  EXPECT_EQ(WAVE_Entry_Settings().size() + 1, WAVE_Option_File_Settings().size());
}

TEST_F(Wave_Entry, AnEmptyFileImportsNothingAndSucceeds) {
  ASSERT_EQ(import("empty.obj", ""), 0);
  EXPECT_EQ(object("empty"), nullptr);
  // A vertex that no face uses makes no object, and this too counts as success.
  ASSERT_EQ(import("nofaces.obj", "v 1 2 3\n# only a vertex\n"), 0);
  EXPECT_EQ(object("nofaces"), nullptr);
}

}  // namespace
}  // namespace wave_test
