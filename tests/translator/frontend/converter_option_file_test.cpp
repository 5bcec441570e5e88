// Converter option files and the reading of an entry's option arrays: the
// written layout, round trips for every importer, the reader's stopping
// rules, and unknown option words.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "frontend_test_support.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_option_slots.h"

using vx_test_support::Read_File;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

class ConverterOptionFile : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    Reset_GeomImportConverter_Variables();
  }
  void TearDown() override {
    Reset_GeomImportConverter_Variables();
    Set_Front_End_Defaults();
    Toolkit_Test::TearDown();
  }
  std::string file(const char* name) { return (dir / name).string(); }
  Scratch_Dir dir;
};

std::vector<std::string> arrays_of(Format_Code format) {
  Converter_Options options;
  Build_Import_Converter_Options(format, "f", options);
  std::vector<std::string> out;
  for (int i = 0; i < options.count; ++i)
    out.push_back(std::string(options.names[i]) + "=" +
                  (options.is_text[i] ? (options.values[i] ? Converter_Option_Text(options.values[i]) : "(null)")
                                      : std::to_string(Converter_Option_Integer(options.values[i]))));
  return out;
}

// The DXF rows below are the front end's own (its settings file); the
// DXF importer of the build keeps a file of its own globals.
TEST_F(ConverterOptionFile, LayoutOfASavedFile) {
  geom_dxf_specific_layer_name = nullptr;
  std::string path = (dir.path.string() + "//dxf.ini");
  ASSERT_EQ(Save_Converter_Options_File(2, path, kDxfSlots), 0);
  EXPECT_EQ(path, (dir / "dxf.ini").string());  // normalised in place
  EXPECT_EQ(Read_File(dir / "dxf.ini"),
            "# Default options for the DXF geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "verbose = 0\nlist_names = 0\nlist_parsing_stats = 0\nignore_off_layers = 1\nignore_frozen_layers = 1\n"
            "print_warnings = 0\nreverse_faces = 0\nnum_arc_segments = 30\nadd_end_faces = 0\nunify_normals = 0\n"
            "weld_vertices = 0\ncompute_normals = 1\nread_camera_views = 0\nsurface_creation_mode = by_layer\n"
            "object_creation_mode = by_layer\nweld_vertices_threshold = 0.001\nsmoothing_angle = 45\n"
            "line_arc_dummy_width = 0.005\nspecific_layer_name = \"\"\nfocus_in_prefix = \"foc_in\"\n"
            "focus_out_prefix = \"foc_out\"\norient_normals_outward = 0\norient_normals_inward = 0\n");

  std::string lsa = file("lsa.ini");
  ASSERT_EQ(Save_Import_Converter_Options(5, lsa), 0);
  EXPECT_EQ(Read_File(lsa),
            "# Default options for the Lightscape geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n[Preferences]\n");

  // A repeated slot is one setting, written once.
  std::string iges = file("iges.ini");
  ASSERT_EQ(Save_Import_Converter_Options(3, iges), 0);
  std::string text = Read_File(iges);
  EXPECT_EQ(text.find("minimum_circle_radius"), text.rfind("minimum_circle_radius"));
  EXPECT_TRUE(text.starts_with("# Default options for the IGES geometry import converter.\n"));

  // Select flags and an unlisted state.
  geom_3ds_import_select_flag = 0x7FFFFFFF;
  std::string tds = file("3ds.ini");
  // The front end's own file: the 3D Studio importer in the build saves its own globals.
  Save_Converter_Options_File(0, tds, Find_Import_Format(0)->settings);
  EXPECT_NE(Read_File(tds).find("select_flags = 2147483647\n"), std::string::npos);
  geom_wavefront_split_method = 9;
  std::string wave = file("wave.ini");
  // The front end's own file: the Wavefront importer in the build saves its own globals.
  Save_Converter_Options_File(8, wave, Find_Import_Format(8)->settings);
  EXPECT_EQ(Read_File(wave).find("splitting_method"), std::string::npos);
}

// Changes every setting of a format away from its default.
void change_every_setting(const Import_Format& format) {
  for (const Converter_Setting& s : format.settings) {
    const Option_Target& t = s.target;
    if (t.text)
      Set_Front_End_Text(t.text, (std::string("text of ") + s.key + " with \"quotes\" and = sign").c_str());
    else if (t.f)
      *t.f = static_cast<float>(s.default_value) + 1.25f;
    else if (!s.states.empty())
      *t.i16 = static_cast<std::int16_t>((static_cast<std::size_t>(s.default_value) + 1) % s.states.size());
    else if (t.i32)
      *t.i32 = static_cast<std::int32_t>(s.default_value) + 1001;
    else if (t.i16)
      *t.i16 = static_cast<std::int16_t>(s.default_value + 1);
    else if (t.u8)
      *t.u8 = static_cast<std::uint8_t>(s.default_value + 1);
  }
}

TEST_F(ConverterOptionFile, EveryImporterRoundTrips) {
  for (const Import_Format& format : Import_Formats()) {
    change_every_setting(format);
    std::vector<std::string> changed = arrays_of(format.code);
    std::string path = file((std::string(Import_Format_Keyword(format.code)) + ".ini").c_str());
    // The front end's own settings file: a format whose importer is in the
    // build saves and restores the importer's globals instead.
    ASSERT_EQ(Save_Converter_Options_File(format.code, path, format.settings), 0) << format.code;
    std::string first = Read_File(path);
    EXPECT_TRUE(first.starts_with(std::string("# Default options for the ") + format.file_wording +
                                  " geometry import converter.\n"));

    Reset_GeomImportConverter_Variables();
    if (!format.settings.empty()) {
      EXPECT_NE(arrays_of(format.code), changed) << format.code;
    }
    ASSERT_EQ(Restore_Converter_Options_File(path, format.settings), 0);
    EXPECT_EQ(arrays_of(format.code), changed) << format.code;
    // And written again, byte for byte.
    Save_Converter_Options_File(format.code, path, format.settings);
    EXPECT_EQ(Read_File(path), first);
  }
}

TEST_F(ConverterOptionFile, RestoringSkipsCommentsAndStopsAtAMalformedLine) {
  std::string path = file("dxf.ini");
  Write_File(path,
             "# a comment\n\n[Preferences]\n  ; \n   verbose = 1\r\n# another\n"
             "==list_names = 1\n"
             "smoothing_angle = 12.5\n"
             "surface_creation_mode = BY_ENTITY\n"
             "object_creation_mode = by_color\n"
             "specific_layer_name = Walls\n"
             "focus_in_prefix = \"\"\n"
             "no_such_key = 4\n"
             "x\n"  // one character: skipped
             "reverse_faces 1\n"  // no "=": the rest is not read
             "compute_normals = 0\n");
  ASSERT_EQ(Restore_Converter_Options_File(path, kDxfSlots), 0);
  EXPECT_EQ(geom_dxf_verbose, 1);
  EXPECT_EQ(geom_dxf_list_names, 1);
  EXPECT_EQ(geom_dxf_smoothing_angle, 12.5f);
  EXPECT_EQ(geom_dxf_surface_creation_mode, 1);  // state words keep their case
  EXPECT_EQ(geom_dxf_object_creation_mode, 3);
  EXPECT_STREQ(geom_dxf_specific_layer_name, "Walls");  // taken as written
  EXPECT_EQ(geom_dxf_focus_in_prefix, nullptr);          // two quotes: not set
  EXPECT_EQ(geom_dxf_reverse_faces, 0);
  EXPECT_EQ(geom_dxf_compute_normals, 1);  // after the bad line: unchanged

  Write_File(path, "verbose = 0\nlist_names =\nsmoothing_angle = 3\n");  // empty value also stops
  ASSERT_EQ(Restore_Converter_Options_File(path, kDxfSlots), 0);
  EXPECT_EQ(geom_dxf_verbose, 0);
  EXPECT_EQ(geom_dxf_smoothing_angle, 12.5f);

  // A byte-order mark before the first setting is no part of its key.
  Write_File(path, "\xEF\xBB\xBFverbose = 1\nsmoothing_angle = 4\n");
  ASSERT_EQ(Restore_Converter_Options_File(path, kDxfSlots), 0);
  EXPECT_EQ(geom_dxf_verbose, 1);
  EXPECT_EQ(geom_dxf_smoothing_angle, 4.0f);

  std::string missing = file("missing.ini");
  EXPECT_EQ(Restore_Converter_Options_File(missing, kDxfSlots), 1);
  std::string empty;
  EXPECT_EQ(Restore_Converter_Options_File(empty, kDxfSlots), 1);
}

TEST_F(ConverterOptionFile, ValuesTheirOptionsRefuseAreNotRestored) {
  // VistaPro's file through the front end's own table.
  std::string path = file("vpro.ini");
  Write_File(path, "skip_factor = 0\nsub_grid_size = -4\nheight_scaling_factor = 0\ntexture_2d_u_repeat = 2\n");
  ASSERT_EQ(Restore_Converter_Options_File(path, kVistaProSlots), 0);
  EXPECT_EQ(geom_vpro_skip_factor, 2);
  EXPECT_EQ(geom_vpro_grid_size, 30);
  EXPECT_EQ(geom_vpro_y_scaling_factor, 1.0f);
  EXPECT_EQ(geom_vpro_2d_texture_u_repeat, 2.0f);

  Write_File(path, "num_arc_segments = -3\nsmoothing_angle = 200\nweld_vertices_threshold = 0\n");
  ASSERT_EQ(Restore_Converter_Options_File(path, kDxfSlots), 0);
  EXPECT_EQ(geom_dxf_num_arc_segments, 30);
  EXPECT_EQ(geom_dxf_smoothing_angle, 45.0f);
  EXPECT_EQ(geom_dxf_weld_vertices_threshold, 0.0f);

  // Nor a number wrapped round into the global (65544 held as 8), nor a
  // number with more after it.
  for (const char* arcs : {"65544", "-65528", "8 segments", "8.5"}) {
    Write_File(path, std::string("num_arc_segments = ") + arcs + "\nsmoothing_angle = 0,5\n");
    ASSERT_EQ(Restore_Converter_Options_File(path, kDxfSlots), 0);
    EXPECT_EQ(geom_dxf_num_arc_segments, 30) << arcs;
    EXPECT_EQ(geom_dxf_smoothing_angle, 45.0f);
  }
}

TEST_F(ConverterOptionFile, AFileThatCannotBeWrittenIsReported) {
  auto last_key = [] {
    LdLastError* last = nullptr;
    Lx_Inquire_Last_Error(&last);
    return std::string(last && last->key ? last->key : "");
  };
  std::string path = file("no/such/dir/dxf.ini");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Save_Import_Converter_Options(2, path), 1);
  EXPECT_EQ(last_key(), "OUTERR_FILE_OPEN_WRITE");
  std::string empty;
  EXPECT_EQ(Save_Import_Converter_Options(16, empty), 1);
  EXPECT_EQ(last_key(), "OUTERR_FILE_OPEN_WRITE");
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// An importer's own reading of its arrays.
std::int16_t own_switch = 0;
float own_number = 0;
char* own_text = nullptr;
std::int16_t own_state = 0;
constexpr const char* kOwnStates[] = {"first", "second"};
constexpr Converter_Setting kOwnSettings[] = {
    Setting_Switch("flag", &own_switch, 0),
    Setting_Number("size", &own_number, 1.0),
    Setting_Text("label", &own_text, nullptr),
    Setting_State("mode", &own_state, kOwnStates, 0),
};

TEST_F(ConverterOptionFile, AnEntryReadsItsArraysAndReportsUnknownWordsOnce) {
  Converter_Options options;
  options.Add_Text("filename", "part.dat");
  options.Add_Integer("flag", 1);
  options.Add_Owned_Text("size", "2.5");
  options.Add_Text("label", "Walls");
  options.Add_Text("mode", "second");
  options.Add_Integer("bogus", 3);
  options.Add_Integer("bogus", 4);
  options.Add_Text("mode", "third");
  testing::internal::CaptureStderr();
  Converter_Request request =
      Read_Converter_Options(options.names.data(), options.values.data(), kOwnSettings, "ImportConverter_Own()");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(request.filename, "part.dat");
  EXPECT_FALSE(request.probe);
  EXPECT_EQ(own_switch, 1);
  EXPECT_EQ(own_number, 2.5f);
  EXPECT_STREQ(own_text, "Walls");
  EXPECT_EQ(own_state, 1);  // "third" is refused and the setting kept
  const std::string bad_token = "ImportConverter_Own(): 'bogus' is not an option of this import converter";
  EXPECT_NE(err.find(bad_token), std::string::npos);
  EXPECT_EQ(err.find(bad_token), err.rfind(bad_token));  // once
  EXPECT_NE(err.find("'third' is not a value the option 'mode' takes"), std::string::npos);
  Set_Front_End_Text(&own_text, nullptr);

  const char* names[] = {"validate_header_2", nullptr};
  const void* values[] = {"x.dat", nullptr};
  request = Read_Converter_Options(names, values, kOwnSettings, "ImportConverter_Own()");
  EXPECT_TRUE(request.probe);
  EXPECT_STREQ(request.filename, "x.dat");
}

TEST(ConverterOptionsArrays, NeverFillTheLastSlot) {
  Converter_Options options;
  int added = 0;
  while (options.Add_Owned_Text("n", "v")) ++added;
  EXPECT_EQ(added, Converter_Options::kSlots - 1);
  EXPECT_EQ(options.names.back(), nullptr);
  EXPECT_FALSE(options.Add_Integer("n", 1));
}

}  // namespace
