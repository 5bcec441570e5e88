// The "in-" options: names, select-flag bits, keywords, numbers checked as
// they are stored, and the option that takes no value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend_test_support.h"
#include "option_parse_support.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_formats.h"
#include "translator/frontend/import_option_rows.h"
#include "translator/frontend/import_option_slots.h"
#include "translator/frontend/option_parser.h"

namespace {

using vx_test_support::parse;
using vx_test_support::Parse_Result;

// The parser writes its results into global variables, so every test starts from the defaults and
// puts them back when it ends. The resets run inside the base fixture's span: after its SetUp and
// before its TearDown.
class ImportOptions : public vx_test_support::Toolkit_Test {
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
};

TEST(ImportOptionRows, NamedByAnImportKeywordAndFindable) {
  for (const Option_Row& row : kImportOptions) {
    std::string name = row.name;
    ASSERT_TRUE(name.starts_with("in-")) << name;
    // The keyword runs from after "in-" to the next hyphen: for "in-3ds-read-lights" the hyphen is
    // found at 6, so three characters, "3ds", are taken. With no further hyphen the count is huge
    // and substr stops at the end of the name.
    std::string keyword = name.substr(3, name.find('-', 3) - 3);
    bool known = false;
    for (const Format_Keyword& k : kImportFormatKeywords) known = known || keyword == k.keyword;
    EXPECT_TRUE(known) << name;
    // Addresses are compared, so a lookup that lands on another row of the same name fails here.
    EXPECT_EQ(Find_Option(row.name), &row);
  }
}

TEST_F(ImportOptions, SelectFlagSwitchesSetOrClearOneBit) {
  // 498 is 0x1F2, in which both 0x10 and 0x100 are set. The later expectations are built on this
  // value, hence the assertion that stops the test.
  ASSERT_EQ(geom_3ds_import_select_flag, 498);
  parse({"-in-3ds-read-lights", "=", "off"});
  EXPECT_EQ(geom_3ds_import_select_flag, 498 & ~0x10);
  parse({"-in-3ds-read-other", "=", "YES", "-in-sspro-read-cameras", "=", "on", "-in-3dmf-read-geometry", "=", "on"});
  // Bit 0x100 was set already, so switching it on leaves 482, the value after 0x10 was cleared.
  // Setting a bit must not toggle it, and the earlier "off" must survive a second parse.
  EXPECT_EQ(geom_3ds_import_select_flag, (498 & ~0x10) | 0x100);
  EXPECT_EQ(geom_sspro_import_select_flag, 0x80);
  EXPECT_EQ(geom_sspro_import_select_flag_given, 1);
  EXPECT_EQ(geom_3dmf_import_select_flag, 0x2);
  EXPECT_EQ(geom_3dmf_import_select_flag_given, 1);
}

TEST_F(ImportOptions, ValuesAcceptedAndStored) {
  auto r = parse({"-in-dxf-weld-vertices-threshold", "=", "0", "-in-dxf-num-arc-segments", "=", "7.9",
                  "-in-dem-skip-factor", "=", "4", "-in-vpro-sub-grid-size", "=", "50", "-in-wave-split-method", "=",
                  "BY-OBJECT-NAME", "-in-sspro-bezier-subdivisions", "=", "12", "-in-stl-smoothing-angle", "=", "180",
                  "-in-dem-create-one-object", "=", "on", "-in-soft-load_nurb-surfaces", "=", "off"});
  // A status of -1 means that parsing returned without an exit request; together with the limits 0
  // and 180 this shows that both ends are accepted.
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(geom_dxf_weld_vertices_threshold, 0.0f);
  // The fraction is cut off, not rounded: 7.9 is stored as 7.
  EXPECT_EQ(geom_dxf_num_arc_segments, 7);
  EXPECT_EQ(geom_dem_skip_factor, 4);
  EXPECT_EQ(geom_vpro_grid_size, 50);
  // The keyword was given in capitals, so its match ignores case.
  EXPECT_EQ(geom_wavefront_split_method, 5);
  EXPECT_EQ(geom_sspro_import_bezier_subdiv, 12);
  EXPECT_EQ(geom_stl_smoothing_angle, 180.0f);
  EXPECT_EQ(geom_dem_output_one_object_only, 1);
  EXPECT_EQ(geom_soft_load_nurb_surfaces, 0);

  // A directory is set first, so that the null pointer below can come only from the empty value.
  Set_Front_End_Text(&geom_lw_newtek_directory, "/newtek");
  parse({"-in-lw-newtek-root-directory", "=", ""});
  EXPECT_EQ(geom_lw_newtek_directory, nullptr);
}

TEST_F(ImportOptions, RefusedNumbersEndWithOneAndAreNotStored) {
  struct Case {
    Argument_Vector tokens;
    const char* message;
  } cases[] = {
      {{"-in-dxf-smoothing-angle", "=", "181"},
       "The smoothing angle specified for option 'in-dxf-smoothing-angle' must lie between 0 and 180 degrees.\n"},
      {{"-in-wave-ambient-color-scale", "=", "0"},
       "The floating point number specified for option 'in-wave-ambient-color-scale' must be greater than 0.0.\n"},
      {{"-in-dem-skip-factor", "=", "0"},
       "The whole number specified for option 'in-dem-skip-factor' must be greater than 0.\n"},
      {{"-in-vpro-skip-factor", "=", "0.5"},
       "The whole number specified for option 'in-vpro-skip-factor' must be greater than 0.\n"},
      {{"-in-dxf-num-arc-segments", "=", "-3"},
       "The whole number specified for option 'in-dxf-num-arc-segments' must be greater than 0.\n"},
      {{"-in-dem-sub-grid-size", "=", "none"},
       "The value 'none' of option 'in-dem-sub-grid-size' is not a finite number.\n"},
      {{"-in-dxf-num-arc-segments", "=", "65536"},  // not wrapped round to 0
       "The value '65536' of option 'in-dxf-num-arc-segments' must lie between 1 and 32767.\n"},
      {{"-nurbs-uniform-u-subdiv", "=", "0.5"},
       "The whole number specified for option 'nurbs-uniform-u-subdiv' must be greater than 0.\n"},
  };
  // The cases share one set of globals with no reset between them, which lets the checks after the
  // loop see whether a refused number was stored. Which message appears depends on the value: -3
  // fails the test against zero, while 65536 passes it and meets the upper limit. 0.5 is refused
  // like 0, since a whole number loses its fraction.
  for (const auto& c : cases) {
    auto r = parse(c.tokens);
    // parse takes its tokens by value and puts "vx" in front of its own copy, so element 0 here is
    // still the option's name.
    EXPECT_EQ(r.exit_status, 1) << c.tokens[0];
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(geom_dem_skip_factor, 3);
  EXPECT_EQ(geom_vpro_skip_factor, 2);
  EXPECT_EQ(geom_dxf_num_arc_segments, 30);
  EXPECT_EQ(geom_dxf_smoothing_angle, 45.0f);
  EXPECT_EQ(nurbs_uniform_u_subdiv, 7);
}

TEST_F(ImportOptions, MessagesThatKeepOrReplaceTheValue) {
  // All three options go through one parse: an unrecognized token prints its message and parsing
  // goes on, so the third option must still take effect. The message shows the word in lower case,
  // 'sideways' for "Sideways".
  auto r = parse({"-in-sspro-bezier-subdivisions", "=", "-5", "-in-wave-split-method", "=", "Sideways",
                  "-in-3dmf-texture-dest-directory-type", "=", "use-specific-directory"});
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.err,
            "Unrecognized token '-5' specified for the 'in-sspro-bezier-subdivisions' option.\n"
            "Unrecognized token 'sideways' specified for the 'in-wave-split-method' option.\n");
  EXPECT_EQ(geom_sspro_import_bezier_subdiv, 6);
  EXPECT_EQ(geom_wavefront_split_method, 1);
  EXPECT_EQ(geom_3dmf_texture_directory_dst, 2);

  // A wrong word for an on/off option is treated more strictly than the unrecognized tokens above:
  // it ends parsing with status 1.
  auto bad = parse({"-in-true-remove-dbl-sided-polygons", "=", "maybe"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.err, "Expecting 'on', 'off', 'yes' or 'no' for the 'in-true-remove_dbl_sided_polygons' option.\n");
}

TEST_F(ImportOptions, ScanFileTakesNoValue) {
  auto r = parse({"-in-dxf-scan-file", "a.dxf"});
  EXPECT_EQ(scan_dxf_files, 1);
  // With "vx" at 0 and the option at 1, the position stops at 2.
  EXPECT_EQ(r.position, 2u);  // the file name is left for the file loop

  // The flag is cleared so that the second parse has to set it again, and the line number is set
  // by hand because no file is being read here.
  scan_dxf_files = 0;
  setup_file_line_number = 4;
  auto in_file = parse({"-in-dxf-scan-file", "=", "on"}, true);
  EXPECT_EQ(scan_dxf_files, 1);
  // As the option takes no value, the "=" is read as the next option and reported. The "on" behind
  // it brings no second message.
  EXPECT_EQ(in_file.err, "Unknown command option: '='\nFound near line 4 of setup file 'setup.ini'.\n");
}

}  // namespace
