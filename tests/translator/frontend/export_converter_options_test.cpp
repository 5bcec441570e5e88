// The export options of the option language: every one can be given on
// the command line and in an option file and lands in its global; the
// checks of single options; the key-resampling options reach the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fake_converters.h"
#include "frontend_test_support.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/export_converter_options.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/export_option_lists.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/option_files.h"
#include "translator/frontend/option_parser.h"

namespace {

// A message alone does not mean the program would end: a warning fills err and leaves exit_status
// at -1.
struct Outcome {
  int exit_status = -1;  // -1: parsing went on
  std::string err;       // the messages
};

// Parsing starts at position 1, past the program name. A request to exit arrives as an exception
// and is turned into a status here, so the capture of stderr is ended on both ways out and the
// next test can start its own.
Outcome parse_command_line(const std::string& option, const std::string& value) {
  Argument_Vector tokens{"vx", option, "=", value};
  Outcome r;
  std::size_t position = 1;
  testing::internal::CaptureStderr();
  try {
    Parse_Command_Options(tokens, position, Option_Source{"vx", false});
  } catch (const Front_End_Exit_Request& request) {
    r.exit_status = request.status;
  }
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

Outcome parse_option_file(const std::string& option, const std::string& value) {
  std::string text = "# export settings\n" + option + " = \"" + value + "\"\n";
  // The stream reads directly from the buffer of text, so the string must stay alive and unchanged
  // until fclose.
  FILE* file = fmemopen(text.data(), text.size(), "r");
  Outcome r;
  testing::internal::CaptureStderr();
  try {
    Read_Options_File("vx", file, "setup.ini");
  } catch (const Front_End_Exit_Request& request) {
    r.exit_status = request.status;
  }
  r.err = testing::internal::GetCapturedStderr();
  std::fclose(file);
  return r;
}

// The global of a row as text: integers, floats with "%g", texts quoted.
std::string stored(const Option_Row& row) {
  // A target has one pointer for each type of global, and the first that is set decides how the
  // value is read. Text comes last and is followed without a check, so a row with none of the
  // others must have a text global.
  const Option_Target& t = row.target;
  char buffer[64];
  if (t.u8) return std::to_string(*t.u8);
  if (t.i16) return std::to_string(*t.i16);
  if (t.i32) return std::to_string(*t.i32);
  if (t.f) {
    // "%g" keeps six significant digits and drops trailing zeros, so 3.25 stays "3.25" and the
    // longest number tested, 3.50009, still fits.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(*t.f));
    return buffer;
  }
  // The quotes tell a text from a missing one: an empty string would read as two quotes, a null
  // pointer as the bare word null.
  return *t.text ? "\"" + std::string(*t.text) + "\"" : "null";
}

// A value for the row that differs from the start value, and what the
// global then holds.
struct Trial {
  std::string value;
  std::string expected;
};

// Switches and keywords derive their trial from what the global holds now, so the globals must be
// reset before the call. An empty trial means that no value could be found for the row, and the
// caller treats that as a failure.
Trial trial_for(const Option_Row& row) {
  // Rows whose stored value is not the number given.
  static const std::pair<const char*, Trial> kSpecial[] = {
      {"out-3dmf-file-version", {"1", "10"}},   {"out-pov-file-version", {"2", "20"}},
      {"out-vrml-file-version", {"2", "20"}},   {"out-xof-file-version", {"1.0", "10"}},
      {"out-iges-polygon-output-entity", {"128", "128"}},
      {"out-iges-trimmed-output-entity", {"143", "143"}},
      {"out-lw-max-vertices-per-polygon", {"300", "300"}},
      {"out-iges-drafting-standard", {"7.5", "7"}},
  };
  // These rows are looked up before the general rule for their form, which would offer a value
  // outside their range or predict the wrong result. A file version, for example, is stored times
  // ten: "2" becomes 20.
  for (const auto& [name, trial] : kSpecial)
    if (std::strcmp(name, row.name) == 0) return trial;
  switch (row.form) {
    case Option_Form::Switch: {
      const std::string now = stored(row);
      const long word = std::stol(now);
      // A row with a bit shares its global with other switches, so the expected result is the
      // whole word with one bit changed. With a word of 7 and bit 0x2 the switch is on, the trial
      // is "off" and 7 & ~2 = 5 must remain. Without a bit the global is simply 0 or 1.
      const bool on = row.bit ? (word & row.bit) != 0 : word != 0;
      const long next = row.bit ? (on ? word & ~row.bit : word | row.bit) : (on ? 0 : 1);
      // Turning off uses "off" and turning on uses "yes", so more than one spelling of a switch is
      // tried across the rows.
      return {on ? "off" : "yes", std::to_string(next)};
    }
    case Option_Form::Number:
      return {"3.25", "3.25"};
    case Option_Form::Whole_Number:
      // The fraction is cut, not rounded: 8.9 gives 8, while rounding would give 9.
      return {"8.9", "8"};
    case Option_Form::Text:
      return {"some text", "\"some text\""};
    case Option_Form::Extension:
      return {".xyz", "\".xyz\""};
    case Option_Form::Keyword: {
      const std::string now = stored(row);
      // Words whose code equals the present value are passed over, as storing them would change
      // nothing and prove nothing.
      for (const Option_Keyword& k : row.keywords)
        if (std::to_string(k.code) != now) {
          std::string upper = k.word;
          // The cast to unsigned char is needed because toupper is undefined for negative values,
          // which a plain char may hold.
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          return {upper, std::to_string(k.code)};  // keywords in any letter case
        }
      return {};
    }
    default:
      return {};
  }
}

// The option globals belong to the whole process, not to a test. They are reset before each test
// and again after it, so settings neither leak in from earlier tests nor out to later ones.
class ExportOptions : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    Toolkit_Test::TearDown();
  }
  static void reset() {
    Set_Front_End_Defaults();
    export_test_globals::Clear_Export_Globals();
    Reset_GeomExportConverter_Variables();
    setup_file_line_number = 0;
  }
};

// Each row is tried twice with a reset between, so the option file cannot pass on a value left by
// the command line. The trial is worked out once and serves both, since every reset brings back
// the same start value.
TEST_F(ExportOptions, EveryOptionOnTheCommandLineAndInAnOptionFile) {
  int rows = 0;
  for (const Option_Row& row : kExportConverterOptions) {
    SCOPED_TRACE(row.name);
    reset();
    const Trial trial = trial_for(row);
    // A row of a form that trial_for does not handle stops the test here instead of being skipped
    // unnoticed.
    ASSERT_FALSE(trial.value.empty());
    ++rows;
    Outcome line = parse_command_line(std::string("-") + row.name, trial.value);
    EXPECT_EQ(line.exit_status, -1) << line.err;
    EXPECT_EQ(line.err, "");
    EXPECT_EQ(stored(row), trial.expected);

    reset();
    Outcome file = parse_option_file(std::string("-") + row.name, trial.value);
    EXPECT_EQ(file.exit_status, -1) << file.err;
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(stored(row), trial.expected);
  }
  // The fixed count shows when rows are lost from the table; adding or removing an option means
  // changing it. The loop after it compares addresses, so a row of the same name found earlier in
  // another list would fail too.
  EXPECT_EQ(rows, 327);
  // Every export option is one the parser finds.
  for (const Option_Row& row : kExportConverterOptions) EXPECT_EQ(Find_Option(row.name), &row) << row.name;
}

// The checks of single options: message, and what is stored.
TEST_F(ExportOptions, ChecksOfSingleOptions) {
  // A case ends in one of three ways: accepted with no message, warned about with parsing going on
  // (exit_status -1), or refused with status 1. After a warning the global may hold the value
  // given or a replacement, so it is checked in every case.
  struct Case {
    const char* option;
    const char* value;
    const char* message;  // "" for none
    const char* global;   // what the option's global holds afterwards
    int exit_status = -1;
  };
  // Some warnings keep the odd value: units type 12 is stored as 12. Others replace it: a vertex
  // limit of 2 becomes 65535, and POV version 4 becomes 20, although the refused 70000 shows a
  // start value of 30. Versions lose their fraction before the multiplication by ten, so 2.5 gives
  // 20, not 25. A bit depth of 264 would be a valid-looking 8 in its low 8 bits (264 - 256), so it
  // must be refused before it is narrowed.
  const Case cases[] = {
      {"out-iges-units-type", "3", "Option 'out-iges-units-type' requires an argument between 1 and 11, not including 3.",
       "3"},
      {"out-iges-units-type", "12", "Option 'out-iges-units-type' requires an argument between 1 and 11, not including 3.",
       "12"},
      {"out-iges-units-type", "0", "'out-iges-units-type'", "0", 1},
      {"out-iges-version", "11", "", "11"},
      {"out-iges-drafting-standard", "8", "Option 'out-iges-drafting-standard' requires an argument between 0 and 7.",
       "8"},
      {"out-iges-polygon-output-entity", "107", "Expecting 106 or 128 for the 'export_iges_polygon_output_entity' option.",
       "107"},
      {"out-iges-trimmed-output-entity", "144", "", "144"},
      {"out-lw-max-vertices-per-polygon", "2",
       "The 'out-lw-max-vertices-per-polygon' argument of 2 must lie between 3 and 65535.", "65535"},
      {"out-lw-max-vertices-per-polygon", "65536",
       "The 'out-lw-max-vertices-per-polygon' argument of 65536 must lie between 3 and 65535.", "65535"},
      {"out-lw-max-vertices-per-polygon", "3", "", "3"},
      {"out-lw-texture-bit-depth", "16", "Expecting 2, 4, 8, or 24 for the 'out-lw-texture-bit-depth' option.", "16"},
      // Refused rather than kept to its low 8 bits, naming the depths taken.
      {"out-lw-texture-bit-depth", "264", "The value '264' of option 'out-lw-texture-bit-depth' must be 2, 4, 8 or 24.",
       "24", 1},
      {"out-true-autofacet-angle", "70000",
       "The value '70000' of option 'out-true-autofacet-angle' must lie between 0 and 32767.", "40", 1},
      {"out-true-autofacet-angle", "32767.5", "", "32767"},
      {"out-lslp-texture-bitmap-depth", "12", "Expecting 2, 4, 8, or 24 for the 'out-lslp-texture-bit-depth' option.",
       "12"},
      {"out-rw-texture-bit-depth", "8", "", "8"},
      {"out-rw-texture-bit-depth", "12", "Expecting 2, 4, 8, or 24 for the 'out-rw-texture-bit-depth' option.", "12"},
      {"out-3dmf-file-version", "1.9", "", "10"},
      {"out-3dmf-file-version", "2", "The 'out-3dmf-file-version' must either be set to 1.", "10"},
      {"out-pov-file-version", "2.5", "", "20"},
      {"out-pov-file-version", "3", "", "30"},
      {"out-pov-file-version", "4", "The 'out-pov-file-version' must either be set to 2 or 3.", "20"},
      {"out-vrml-file-version", "2.0", "", "20"},
      {"out-vrml-file-version", "3", "The 'out-vrml-file-version' must either be set to 1 or 2.", "10"},
      {"out-vrml-file-version", "300", "The value '300' of option 'out-vrml-file-version' must be 1 or 2.", "10", 1},
      {"out-pov-file-version", "70000", "The value '70000' of option 'out-pov-file-version' must be 2 or 3.", "30", 1},
      {"out-xof-file-version", "1", "", "10"},
      {"out-xof-file-version", "2", "The 'out-xof-file-version' must either be set to 1.0.", "10"},
      {"out-soft-time-scale-factor", "4", "", "4"},
      {"out-soft-bump-map-intensity-multiplier", "-2", "", "-2"},
      {"out-soft-phong-multiplier", "0", "'out-soft-phong-multiplier'", "1", 1},  // the start value stays
      {"out-soft-file-format-version", "3.50009", "", "3.50009"},
      {"out-dxf-entity-type", "3DFACE", "", "1"},
      {"out-dxf-layer-mode", "by-layer",
       "Expecting 'by-object-name', 'by-surface-name' or 'one-layer' for the 'out-dxf-layer-mode' option.", "0"},
      {"out-lslp-master-units", "parsecs",
       "Unrecognized token 'parsecs' specified for the '-out-lslp-master-units' option.", "0"},
      {"out-lslp-convert-file-extension-string", "bmp",
       "The bitmap file extension of option '-out-lslp-convert-file-extension-string' must begin with a period, such "
       "as \".bmp\".",
       "\".tif\""},
      {"out-lslp-convert-file-extension-string", ".bmp", "", "\".bmp\""},
      {"out-lslp-convert-file-extension-string", "", "", "null"},
      {"out-lw-bitmap-file-extention", "iff",
       "The bitmap file extension of option '-out-lw-bitmap-file-extension' must begin with a period, such as "
       "\".bmp\".",
       "\".iff\""},
      {"out-lw-bitmaps-output-directory-mode", "nowhere",
       "Unrecognized token 'nowhere' specified for the '-out-lw-bitmaps-dest-directory-mode' option.", "0"},
      {"out-true-maximum-scale-option", "2", "", "2"},
      {"out-true-maximum-scale-option", "userdefined", "", "3"},
      {"out-rw-texturemode-foreshorten", "no", "", "5"},  // bit 0x2 only
      {"out-wave-line-length", "40", "'out-wave-line-length'", "78", 1},  // a switch
      {"out-3dmf-output-vertex-colors", "maybe", "'out-3dmf-otuput-vertex-colors'", "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " = " + c.value);
    // Each case needs the start values, both to stand apart from the one before and because a
    // refused option is expected to leave its start value in place.
    reset();
    // The lookup takes the bare name, while the command line below needs the leading dash.
    const Option_Row* row = Find_Option(c.option);
    ASSERT_NE(row, nullptr);
    Outcome r = parse_command_line(std::string("-") + c.option, c.value);
    EXPECT_EQ(r.exit_status, c.exit_status);
    // An empty text is found in any string, so a case without a message needs its own check that
    // nothing at all was printed.
    if (*c.message)
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    EXPECT_EQ(stored(*row), c.global);
  }
}

TEST_F(ExportOptions, MessagesFromAnOptionFileNameTheFileAndLine) {
  // Version 9 draws a warning, not an exit. The whole output is compared, so the place must follow
  // the message just once.
  Outcome r = parse_option_file("-out-pov-file-version", "9");
  EXPECT_EQ(r.err,
            "The 'out-pov-file-version' must either be set to 2 or 3.\nFound near line 2 of setup file 'setup.ini'.\n");
}

// The animation options of the command line reach the scene record with
// every export, for the exporters' resampling to read.
TEST_F(ExportOptions, KeyResamplingSettingsReachTheScene) {
  vx_test_support::Scratch_Dir dir;
  // The export runs for real up to the exporter, so the output path is pointed into the scratch
  // directory.
  Set_Front_End_Text(&cwd_directory, dir.path.c_str());
  fake_converters::Register_Recorder_For_Every_Format();
  Argument_Vector tokens{"vx",  "-out-anim-resamplekeyframes",          "=", "off",
                         "-out-anim-ena-scale-kf-resampling",            "=", "off",
                         "-out-anim-time-interval",                      "=", "keylistextents",
                         "-out-anim-reduce-keys",                        "=", "no",
                         "-out-anim-reduction-distance-threshold",       "=", "0.125",
                         "-out-anim-reduction-angular-threshold",        "=", "2.5",
                         "-o",                                           "=", "vrml"};
  std::size_t position = 1;
  Parse_Command_Options(tokens, position, Option_Source{"vx", false});
  ASSERT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  EXPECT_EQ(curr_scene->export_resample, 0);
  // 4095 has the twelve low bits set. Turning off the resampling of scale keys clears bit 0x2
  // alone, which leaves 4093.
  EXPECT_EQ(curr_scene->export_channel_mask, 4095 & ~0x2);
  EXPECT_EQ(curr_scene->export_resample_mode, Lt_KEYLISTEXTENTS);
  EXPECT_EQ(curr_scene->export_reduce_keys, 0);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_distance, 0.125f);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_angle, 2.5f);
}

// A threshold of 0 never reaches the scene: the option refuses it, and so
// does Lx_Export when a program hands it one; the export still runs.
TEST_F(ExportOptions, ADistanceThresholdOfZero) {
  // First the option itself: a threshold must be above 0, and 0 is refused while parsing.
  Outcome r = parse_command_line("-out-anim-reduction-distance-threshold", "0");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("'out-anim-reduction-distance-threshold' must be greater than 0.0"), std::string::npos);

  vx_test_support::Scratch_Dir dir;
  Set_Front_End_Text(&cwd_directory, dir.path.c_str());
  fake_converters::Register_Recorder_For_Every_Format();
  fake_converters::received = {};
  // The record gets a value of its own beforehand, so that a threshold left alone (0.5) can be
  // told from one overwritten with 0.
  curr_scene->export_reduce_distance = 0.5f;
  // Writing the globals directly goes round the option's check, so the zero gets as far as the
  // export call.
  export_anim_reduction_distance = 0.0f;  // as a program's own settings could hold it
  export_anim_reduction_angle = 7.0f;
  // 9 is the code of the VRML format.
  out_file_format = 9;
  std::vector<std::string> keys;
  // Reports are dropped; the test judges by the return value, the number of exporter calls and the
  // scene record. The lambda captures nothing, as it must to serve as a plain function pointer.
  Lv_Error_Handler = [](LdErrorReport*) {};
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  // The refused setting does not stop the export: the exporter is still called once.
  EXPECT_EQ(fake_converters::received.calls, 1);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_distance, 0.5f);  // kept
  // The angle comes after the distance, and the refusal ends the storing of settings there. The 7
  // given above therefore never arrives, and the record still shows 5.
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_angle, 5.0f);     // after the refused value: not stored
}

}  // namespace
