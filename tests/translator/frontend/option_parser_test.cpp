// The option language: equals-sign rule, value forms and their checks,
// format keywords, unknown options and the setenv command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frontend_test_support.h"
#include "option_parse_support.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/option_parser.h"

namespace {

using vx_test_support::parse;
using vx_test_support::Parse_Result;

// Feeds lists of words to the option parser through parse() and compares the exit status, the
// captured output and the front end's global variables with what they should be. A status of -1
// means that the parser asked for no exit; 0 goes with the usage text and 1 with an error in an
// option. The results land in globals that outlive a test, so the fixture puts them back to their
// defaults and empties setenv_list both before and after a test. The converter forms are tested by
// calling Read_Option directly on rows with local targets, and the number reader at the end needs
// no fixture because it touches no globals.
class OptionParser : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    setenv_list.clear();
    setup_file_line_number = 0;
  }
  void TearDown() override {
    Set_Front_End_Defaults();
    setenv_list.clear();
    Toolkit_Test::TearDown();
  }
};

TEST_F(OptionParser, SwitchInAnyLetterCase) {
  for (const char* name : {"-quiet", "-QUIET", "-QuIeT"}) {
    for (const char* value : {"on", "YES", "On"}) {
      // Set back before each parse, so that a 1 left by the last spelling cannot pass for the work
      // of this one.
      quiet = 0;
      auto r = parse({name, "=", value});
      EXPECT_EQ(r.exit_status, -1);
      EXPECT_EQ(quiet, 1) << name << " " << value;
    }
  }
  auto r = parse({"-quiet", "=", "no"});
  EXPECT_EQ(quiet, 0);
  // The word list begins with a word before the options, at index 0, so three words read from
  // index 1 leave the position at 4, one past the end.
  EXPECT_EQ(r.position, 4u);
}

TEST_F(OptionParser, EqualsSignIsRequired) {
  auto alone = parse({"-quiet"});
  EXPECT_EQ(alone.exit_status, 1);
  EXPECT_EQ(alone.err, "Expecting '=' after the 'quiet' option.\n");
  // The word after the option is not tried as a value: a valid "on" without its equals sign gives
  // the same error as no word at all.
  auto no_equals = parse({"-quiet", "on", "file.obj"});
  EXPECT_EQ(no_equals.exit_status, 1);
  EXPECT_EQ(no_equals.err, "Expecting '=' after the 'quiet' option.\n");
}

// Running out of words after the equals sign, or after "-i", counts as a call for help: usage goes
// to standard output and the status is 0, unlike the 1 of a missing equals sign.
TEST_F(OptionParser, MissingValuePrintsUsageAndEndsWithZero) {
  auto r = parse({"-quiet", "="});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("Usage: \"vx [import options]"), std::string::npos);
  EXPECT_EQ(parse({"-i"}).exit_status, 0);
}

// The steps that are left undone until a distance is given take "off",
// their default, so that one set in an option file can be undone; a
// negative number is still no distance.
TEST_F(OptionParser, DistancesThatStartOffTakeOff) {
  // Each row pairs an option with the global it sets, so the three thresholds go through the same
  // checks.
  const struct {
    const char* name;
    float* global;
  } steps[] = {{"-weldvertices", &poly_process_weld_threshold},
               {"-weldothers", &poly_process_combine_threshold},
               {"-removedblsided", &poly_process_removedblsided_threshold}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // -1.0 is the stored mark for "off". It has to be the default too, or "off" would not bring
    // back the starting state.
    EXPECT_EQ(*step.global, -1.0f);
    EXPECT_EQ(parse({step.name, "=", "2.5"}).exit_status, -1);
    EXPECT_EQ(*step.global, 2.5f);
    for (const char* off : {"off", "OFF", "Off"}) {
      *step.global = 2.5f;
      // Read as if from a setup file, where the word must work in the same way as on the command
      // line.
      const auto r = parse({step.name, "=", off}, true);
      EXPECT_EQ(r.exit_status, -1) << r.err;
      EXPECT_EQ(*step.global, -1.0f);
    }
    // The number that stands for "off" inside the program is refused as input, so the word is the
    // way to reach it. "offf" shows that the whole word must match, not just its beginning.
    EXPECT_EQ(parse({step.name, "=", "-1"}).exit_status, 1);
    EXPECT_EQ(parse({step.name, "=", "offf"}).exit_status, 1);
  }
}

TEST_F(OptionParser, BadValuesEndWithOne) {
  // Holds the words of one faulty option and the complete error text, with its line break. The
  // rows are grouped by the kind of check that refuses the value, with a note above each later
  // group.
  struct Case {
    Argument_Vector tokens;
    const char* message;
  } cases[] = {
      {{"-backupfiles", "=", "maybe"}, "Expecting 'on', 'off', 'yes' or 'no' for the 'backupfiles' option.\n"},
      {{"-out-line-ending", "=", "unix"}, "Expecting 'cr', 'lf' or 'crlf' for the 'out-line-ending' option.\n"},
      {{"-weldvertices", "=", "-1"},
       "The floating point number specified for option 'weldvertices' must be greater than or equal to 0.0.\n"},
      // A value that is no number, or none a float holds, whatever the check.
      {{"-nurbs-adaptive-surface-deviation", "=", "abc"},
       "The value 'abc' of option 'nurbs-adaptive-surface-deviation' is not a finite number.\n"},
      {{"-weldvertices", "=", "abc"}, "The value 'abc' of option 'weldvertices' is not a finite number.\n"},
      {{"-removedblsided", "=", "1e40"}, "The value '1e40' of option 'removedblsided' is not a finite number.\n"},
      {{"-autosmooth", "=", "inf"}, "The value 'inf' of option 'autosmooth' is not a finite number.\n"},
      {{"-nurbs-uniform-u-subdiv", "=", "many"},
       "The value 'many' of option 'nurbs-uniform-u-subdiv' is not a finite number.\n"},
      {{"-out-lw-max-vertices-per-polygon", "=", "lots"},
       "The value 'lots' of option 'out-lw-max-vertices-per-polygon' is not an integer.\n"},
      {{"-quiet", "=", "on#x"}, "Expecting 'on', 'off', 'yes' or 'no' for the 'quiet' option.\n"},
      // Checked as stored: 0.5 would be kept as 0.
      {{"-nurbs-uniform-v-subdiv", "=", "0.5"},
       "The whole number specified for option 'nurbs-uniform-v-subdiv' must be greater than 0.\n"},
      // A number with more after it is no number: not its leading part.
      {{"-weldvertices", "=", "0mm"}, "The value '0mm' of option 'weldvertices' is not a finite number.\n"},
      {{"-in-stl-vertices-threshold", "=", "0,5"},
       "The value '0,5' of option 'in-stl-vertices-threshold' is not a finite number.\n"},
      {{"-in-dxf-num-arc-segments", "=", "8 segments"},
       "The value '8 segments' of option 'in-dxf-num-arc-segments' is not a finite number.\n"},
      {{"-out-lw-max-vertices-per-polygon", "=", "2.5"},
       "The value '2.5' of option 'out-lw-max-vertices-per-polygon' is not an integer.\n"},
      // A number the global cannot hold is refused, not wrapped round.
      {{"-in-dxf-num-arc-segments", "=", "65544"},
       "The value '65544' of option 'in-dxf-num-arc-segments' must lie between 1 and 32767.\n"},
      {{"-in-dxf-num-arc-segments", "=", "-65528"},
       "The whole number specified for option 'in-dxf-num-arc-segments' must be greater than 0.\n"},
      {{"-nurbs-uniform-u-subdiv", "=", "70000"},
       "The value '70000' of option 'nurbs-uniform-u-subdiv' must lie between 1 and 32767.\n"},
      // An option that takes only some numbers names them.
      {{"-out-lw-max-vertices-per-polygon", "=", "99999999999"},
       "The value '99999999999' of option 'out-lw-max-vertices-per-polygon' must lie between 3 and 65535.\n"},
      {{"-out-lw-max-vertices-per-polygon", "=", "99999999999999999999"},
       "The value '99999999999999999999' of option 'out-lw-max-vertices-per-polygon' must lie between 3 and "
       "65535.\n"},
      {{"-out-vrml-file-version", "=", "300"}, "The value '300' of option 'out-vrml-file-version' must be 1 or 2.\n"},
      {{"-out-iges-units-type", "=", "70000"},
       "The value '70000' of option 'out-iges-units-type' must be 1, 2 or 4 to 11.\n"},
  };
  // The text is compared whole, so a second message or a setup file note after the first would
  // fail the case. On the wrapping rows: in 16 bits 65544 would become 8 (65544 - 65536), as would
  // -65528, and 70000 would become 4464, all of which would pass a check made after the narrowing.
  for (const auto& c : cases) {
    auto r = parse(c.tokens);
    EXPECT_EQ(r.exit_status, 1) << c.tokens[0];
    EXPECT_EQ(r.err, c.message);
  }
}

// Nine options in one call, so each must consume just its own three words for the next to be
// found. The values sit at the edges of what is allowed: a plus sign and a trailing blank, the
// largest 16-bit number, an exponent, and keywords in capitals.
TEST_F(OptionParser, NumbersWholeNumbersAndKeywords) {
  auto r = parse({"-weldvertices", "=", "+0 ", "-autosmooth", "=", "200", "-nurbs-uniform-u-subdiv", "=", "32767",
                  "-nurbs-uniform-v-subdiv", "=", "1.5", "-flipnormals", "=", "OUTWARD", "-out-line-ending", "=",
                  "CRLF", "-nurbs-tesellation-method", "=", "uniform", "-out-anim-time-interval", "=",
                  "keylistextents", "-out-anim-reduction-angular-threshold", "=", "2.5e1"});
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(poly_process_weld_threshold, 0.0f);
  // 200 is accepted here: this option does not have the limit of 180 degrees that the Angle form
  // applies further down.
  EXPECT_EQ(poly_process_smoothing_angle, 200.0f);
  EXPECT_EQ(nurbs_uniform_u_subdiv, 32767);
  // A fraction is cut off before it is stored, so 1.5 becomes 1. The same cut makes 0.5 a 0, which
  // is why that value is refused above.
  EXPECT_EQ(nurbs_uniform_v_subdiv, 1);
  EXPECT_EQ(poly_process_flip_normals, 1);
  // A keyword is stored as a number of its own, here 2 for "crlf", not as text.
  EXPECT_EQ(export_line_ending, 2);
  EXPECT_EQ(nurbs_use_adaptive_subdivision, 0);
  EXPECT_EQ(export_anim_time_interval, 1);
  EXPECT_EQ(export_anim_reduction_angle, 25.0f);
}

// An unknown keyword is only reported: parsing goes on with status -1 and the global keeps its
// default of 2, whereas a bad on/off value ends the run with 1. The message shows the word in
// lower case, whatever the user typed.
TEST_F(OptionParser, UnknownKeywordKeepsTheOldValue) {
  auto r = parse({"-flipnormals", "=", "Sideways"});
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.err, "Unrecognized token 'sideways' specified for the '-flipnormals' option.\n");
  EXPECT_EQ(poly_process_flip_normals, 2);
}

// Several switches share one mask, and each may change only its own bit. 0xFFB is 0xFFF without
// bit 0x4, the rotate switch; 0xFFE has that bit back and lacks 0x1, the trans switch.
TEST_F(OptionParser, SwitchIntoOneBit) {
  parse({"-out-anim-ena-rotate-kf-resampling", "=", "off"});
  EXPECT_EQ(export_anim_channel_enables, 0xFFB);
  parse({"-out-anim-ena-trans-kf-resampling", "=", "no", "-out-anim-ena-rotate-kf-resampling", "=", "yes"});
  EXPECT_EQ(export_anim_channel_enables, 0xFFE);
}

// The format options may leave out the equals sign, which the other options tested here demand.
// Long and short names, and keywords in any letter case, lead to the same code; "lsa" for input
// and "lslp" for output both give 5.
TEST_F(OptionParser, FormatKeywords) {
  struct Case {
    Argument_Vector tokens;
    Format_Code in, out;
  } cases[] = {
      {{"-i", "dxf"}, 2, -1},   {{"-in", "=", "DXF"}, 2, -1}, {{"-I", "lm_bdf"}, 10, -1},
      {{"-o", "3ds"}, -1, 0},   {{"-out", "=", "Vrml"}, -1, 9}, {{"-i", "iges40"}, 30, -1},
      {{"-o", "cad3d"}, -1, 1}, {{"-i", "lsa", "-o", "lslp"}, 5, 5},
  };
  for (const auto& c : cases) {
    // Both sides are cleared before each case, so the -1 expected on the unused side shows that
    // reading one format does not touch the other.
    in_file_format = out_file_format = FORMAT_NONE;
    auto r = parse(c.tokens);
    EXPECT_EQ(r.exit_status, -1);
    EXPECT_EQ(in_file_format, c.in) << c.tokens[0] << " " << c.tokens.back();
    EXPECT_EQ(out_file_format, c.out) << c.tokens[0] << " " << c.tokens.back();
  }
  // Starts from a format already chosen, to show that an unknown keyword leaves it alone. Both
  // messages come from one call, so the first bad keyword does not stop the parser. The output
  // keyword is quoted in lower case, the input keyword as typed.
  out_file_format = 2;
  in_file_format = FORMAT_NONE;
  auto bad = parse({"-o", "OBJ", "-i", "Wavefront"});
  EXPECT_EQ(bad.err,
            "Unknown output file format for -o command: 'obj'\nUnknown input file format for -i command: 'Wavefront'\n");
  EXPECT_EQ(out_file_format, 2);
  EXPECT_EQ(in_file_format, FORMAT_NONE);
}

// Blanks and tabs are trimmed from both ends while the space inside the name stays. A value of
// blanks alone trims to nothing and resets the option to a null pointer, which is how a stored
// name is taken back.
TEST_F(OptionParser, TextOptionsStoreAndClear) {
  parse({"-of", "=", "  out file.3ds \t", "-id", "=", "in"});
  ASSERT_NE(output_filename, nullptr);
  EXPECT_STREQ(output_filename, "out file.3ds");
  EXPECT_STREQ(input_directory, "in");
  parse({"-of", "=", "   "});
  EXPECT_EQ(output_filename, nullptr);
}

TEST_F(OptionParser, UnknownOptionIsReportedAndTheOptionsEndAtTheNextWord) {
  auto r = parse({"-bogus", "=", "1", "-o", "dxf"});
  // An unknown option is no fatal error, but the "-o dxf" behind it is not read as an option,
  // because the option list has already ended at the "=".
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.err, "Unknown option argument: '-bogus'.\n");
  EXPECT_EQ(r.position, 2u);  // the "=" is taken for the first file name
  // A setup file has no file names to follow its options, so the word that would begin them is
  // itself reported. Reading ends there too: the "1" after it draws no message.
  auto file = parse({"-Bogus", "=", "1"}, true);
  EXPECT_EQ(file.err,
            "Unknown option argument: '-bogus'.\nFound near line 0 of setup file 'setup.ini'.\n"
            "Unknown command option: '='\nFound near line 0 of setup file 'setup.ini'.\n");
}

// Setting one variable twice leaves the later value in the toolkit, while setenv_list keeps an
// entry for both commands in the order given.
TEST_F(OptionParser, SetenvSetsTheToolkitVariableAndRecordsIt) {
  auto r = parse({"setenv", "LM_VX_TEST", "=", "first", "setenv", "LM_VX_TEST", "=", "second value"});
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.out, "");
  const char* value = nullptr;
  Lx_Inquire_Environment("LM_VX_TEST", &value);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "second value");
  ASSERT_EQ(setenv_list.size(), 2u);
  EXPECT_EQ(setenv_list[0].value, "first");
  EXPECT_EQ(setenv_list[1].value, "second value");
}

TEST_F(OptionParser, SetenvSyntaxErrors) {
  // A name may not begin with a digit. The refused word is not consumed, so it comes up again as
  // an unknown command, which accounts for the second message.
  auto digit = parse({"setenv", "9abc", "=", "v"}, true);
  EXPECT_EQ(digit.err,
            "Syntax error. Expecting an environment variable name for the first option of the 'setenv' command.\n"
            "Found near line 0 of setup file 'setup.ini'.\n"
            "Unknown command option: '9abc'\nFound near line 0 of setup file 'setup.ini'.\n");
  EXPECT_TRUE(setenv_list.empty());
  auto blank = parse({"setenv", "NAME", "=", "  "});
  EXPECT_EQ(blank.err, "Syntax error. Expecting quoted string argument for 'setenv' command.\n");
  // Index 4 is the blank value itself: it is left unread, and the options end there.
  EXPECT_EQ(blank.position, 4u);
  // As with the dash options, words that run out give usage and 0, while a word standing where the
  // equals sign belongs gives an error and 1.
  EXPECT_EQ(parse({"setenv", "NAME"}).exit_status, 0);  // usage
  EXPECT_EQ(parse({"setenv", "NAME", "value"}).exit_status, 1);
  // Only the lower-case word is the command.
  EXPECT_EQ(parse({"SETENV", "NAME", "=", "v"}, true).err,
            "Unknown command option: 'SETENV'\nFound near line 0 of setup file 'setup.ini'.\n");
}

// The forms that only converter options use, read through rows of a test's own.
TEST_F(OptionParser, FormsOfConverterOptions) {
  // Targets of different widths, one for each row below. The width matters: the limits in the
  // range message for a byte, 0 to 255, come from what it can hold.
  float angle = 0;
  char* extension = nullptr;
  std::int16_t flag = 0;
  std::int32_t count = 0;
  std::uint8_t small = 0;
  const Option_Row angle_row{.name = "in-x-angle", .form = Option_Form::Angle, .target = {.f = &angle}};
  // The message field replaces the row's name in the error text, so the expected text says
  // "out-x-extension" although the row is called "out-x-ext".
  const Option_Row ext_row{.name = "out-x-ext", .form = Option_Form::Extension, .target = {.text = &extension},
                           .message = "out-x-extension"};
  // A row of form None takes no value from the words; it stores its fixed number, here 1, as soon
  // as the option is met.
  const Option_Row none_row{.name = "in-x-scan", .form = Option_Form::None, .target = {.i16 = &flag}, .fixed = 1};
  const Option_Row int_row{.name = "in-x-count", .form = Option_Form::Integer, .target = {.i32 = &count}};
  const Option_Row byte_row{.name = "in-x-byte", .form = Option_Form::Whole_Number, .target = {.u8 = &small},
                            .check = Number_Check::At_Least_Zero};
  // Runs one row without the table lookup. "-x" fills the option's own slot at index 0, where
  // Read_Option expects the position to stand, and the words of the test follow it.
  auto read = [](const Option_Row& row, Argument_Vector tokens) {
    Parse_Result r;
    tokens.insert(tokens.begin(), "-x");
    std::size_t position = 0;
    testing::internal::CaptureStderr();
    // The exit request must be caught before the capture is collected; if it escaped, standard
    // error would stay captured and the next capture would fail.
    try {
      Read_Option(row, tokens, position, Option_Source{"vx", false});
    } catch (const Front_End_Exit_Request& request) {
      r.exit_status = request.status;
    }
    r.err = testing::internal::GetCapturedStderr();
    r.position = position;
    return r;
  };
  EXPECT_EQ(read(angle_row, {"=", "179.5"}).exit_status, -1);
  EXPECT_EQ(angle, 179.5f);
  EXPECT_EQ(read(angle_row, {"=", "180.5"}).err,
            "The smoothing angle specified for option 'in-x-angle' must lie between 0 and 180 degrees.\n");
  // A nan compares false with both limits, so a plain test for "below 0 or above 180" would let it
  // through; it has to be refused as well.
  EXPECT_EQ(read(angle_row, {"=", "nan"}).exit_status, 1);

  EXPECT_EQ(read(ext_row, {"=", "bmp"}).err,
            "The bitmap file extension of option '-out-x-extension' must begin with a period, such as \".bmp\".\n");
  EXPECT_EQ(extension, nullptr);
  read(ext_row, {"=", ".bmp"});
  EXPECT_STREQ(extension, ".bmp");
  read(ext_row, {"=", ""});
  EXPECT_EQ(extension, nullptr);

  auto none = read(none_row, {"next"});
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(none.position, 0u);  // consumes nothing after the option

  read(int_row, {"=", " -42 "});
  EXPECT_EQ(count, -42);
  EXPECT_EQ(read(int_row, {"=", " -43xyz"}).exit_status, 1);
  // The failed read before this must not store the leading -43: the target changes only once the
  // whole value has been accepted.
  EXPECT_EQ(count, -42);
  read(byte_row, {"=", "255"});
  EXPECT_EQ(small, 255);
  // 280 would wrap to 24 in a byte. It is refused before storing, so the 255 read just before
  // survives.
  EXPECT_EQ(read(byte_row, {"=", "280"}).err, "The value '280' of option 'in-x-byte' must lie between 0 and 255.\n");
  EXPECT_EQ(small, 255);
}

// Unlike option values, which must be numbers from end to end, this reader takes what it can from
// the front and ignores the rest: "  +2.5mm" gives 2.5. Text with no number gives 0.0, so a caller
// cannot tell it from a real zero.
TEST(ReadLeadingNumber, ReadsTheLongestNumericPrefix) {
  EXPECT_EQ(Read_Leading_Number("  +2.5mm"), 2.5);
  EXPECT_EQ(Read_Leading_Number("-3"), -3.0);
  EXPECT_EQ(Read_Leading_Number("abc"), 0.0);
  EXPECT_EQ(Read_Leading_Number(""), 0.0);
  // 1e300 fits a double but not a float, so the narrowing gives infinity instead of some finite
  // number, and a check for finite values can then catch it.
  EXPECT_TRUE(std::isinf(Narrow_To_Float(Read_Leading_Number("1e300"))));
}

}  // namespace
