// The Export_IO text writers and the file header: number formats, names,
// matrices, tabs, the line-ending choice and the header block with an
// injected clock and bounding box.
#include "export_io_test_support.h"
#include "translator/frontend/export_io.h"

using namespace export_io_test;

namespace {

// Runs each text writer inside Written and compares the whole output, with \n as line end because
// the fixture sets style 1. The first test takes the option text to a code, ignoring case and
// giving -1 for unknown text, and then the code to line_ending_style, where -1 falls back to 1 and
// 0x102 keeps only its low byte, 2. The header tests pass fixed facts, from july_1998 or built in
// place, so that date and box are known; the last one passes none and checks only what does not
// depend on the clock.
TEST_F(Export_IO_Test, LineEndingCodesOfTheOptionAndOfTheSetup) {
  EXPECT_EQ(Export_IO_Line_Ending_Code("cr"), 0);
  EXPECT_EQ(Export_IO_Line_Ending_Code("LF"), 1);
  EXPECT_EQ(Export_IO_Line_Ending_Code("CrLf"), 2);
  EXPECT_EQ(Export_IO_Line_Ending_Code("crlf "), -1);
  EXPECT_EQ(Export_IO_Line_Ending_Code(""), -1);

  struct Case {
    std::int16_t code;
    std::uint8_t style;
    const char* text;
  } cases[] = {{0, 0, "x\r"}, {1, 1, "x\n"}, {2, 2, "x\r\n"}, {-1, 1, "x\n"}, {3, 3, "x"}, {0x102, 2, "x\r\n"}};
  for (const Case& c : cases) {
    Export_IO_SetupLineEndingType(c.code);
    EXPECT_EQ(line_ending_style, c.style) << c.code;
    EXPECT_EQ(Written([](Export_IO_File& f) { Export_IO_Output_ASCII_String(f, "x", 1, 0); }), c.text) << c.code;
  }
}

TEST_F(Export_IO_Test, VectorsInThePlainAndTheFixedFormats) {
  // The _2 writer gives 0.0, 1.0 and -1.0 for those values, %f for others, and a space after each
  // number that stays before the line end. The plain writer uses %g with no trailing space. In
  // both, 5e-7 becomes zero, and -3e-7 below loses its sign too.
  const LdVector v{5e-7f, 1.0f, -1.0f};
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Vector_2(f, "normal", v, 1); }),
            "normal 0.0 1.0 -1.0 \n");
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Vector(f, "vertex", v, 1); }), "vertex 0 1 -1\n");
  const LdVector w{0.5f, -2.25f, -3e-7f};
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Vector_2(f, "p", w, 0); }),
            "p 0.500000 -2.250000 0.0 ");
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Vector(f, "p", w, 0); }), "p 0.5 -2.25 0");
  // 1e-6f is not cut to zero, though as a float it lies slightly below 1e-6. 123456.7 shows the
  // six digits of %g, and an empty name still leaves its space.
  const LdVector big{1e20f, 123456.7f, 1e-6f};
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Vector(f, "", big, 0); }),
            " 1e+20 123457 1e-06");
}

TEST_F(Export_IO_Test, ColoursAreScaledInSinglePrecision) {
  const LdColor c{1.0f, 0.5f, 0.1f};
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Color(f, "rgb", c, 255.0f, 1); }),
            "rgb 255 127.5 25.5\n");
  char expected[64];
  // The expected values divide once, while the writer multiplies by an already rounded 1.0f / 3.
  // The six digits of %g hide that difference.
  std::snprintf(expected, sizeof expected, "c %g %g %g", 1.0f / 3, 0.5f / 3, 0.1f / 3);
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_Color(f, "c", c, 1.0f / 3, 0); }), expected);
}

TEST_F(Export_IO_Test, NamesKeepOnlyLettersAndDigitsAtAnyLength) {
  EXPECT_EQ(Written([](Export_IO_File& f) { Export_IO_Output_ASCII_String(f, "Box 1.2/a", 0, 0); }), "Box_1_2_a");
  // The first flag asks for a line end, the second for quotes around the name; the quotes are not
  // replaced like those inside it.
  EXPECT_EQ(Written([](Export_IO_File& f) { Export_IO_Output_ASCII_String(f, "Box 1.2/a", 1, 1); }),
            "\"Box_1_2_a\"\n");
  EXPECT_EQ(Written([](Export_IO_File& f) { Export_IO_Output_ASCII_String(f, "", 0, 1); }), "\"\"");
  // Replacement works byte by byte: the accented letter has two bytes in UTF-8 and gives two
  // underscores, and the space and # after it make four.
  EXPECT_EQ(Export_IO_Legal_Name("caf\xc3\xa9 #2\t\"x\""), "caf____2__x_");
  // 5301 characters, which a writer with a small fixed buffer would cut.
  const std::string long_name = std::string(300, 'a') + "." + std::string(5000, 'b');
  EXPECT_EQ(Written([&](Export_IO_File& f) { Export_IO_Output_ASCII_String(f, long_name.c_str(), 0, 0); }),
            std::string(300, 'a') + "_" + std::string(5000, 'b'));
}

TEST_F(Export_IO_Test, MatrixRowsAreIndentedAndSmallElementsWrittenAsZero) {
  // Starts as all zeros. Elements near zero are written as 0.0, and -1e-7 loses its sign, while
  // the others use %g, so 2 appears without a decimal point.
  LdMatrix m{};
  m[0][0] = 1;
  m[0][1] = 5e-7f;
  m[1][1] = -0.5f;
  m[2][2] = 2;
  m[3][0] = 10;
  m[3][1] = -1e-7f;
  m[3][2] = 0.25f;
  m[3][3] = 1;
  std::int64_t column = -1;
  EXPECT_EQ(Written([&](Export_IO_File& f) {
              Export_IO_ShowMatrixToFile(f, m, 2);
              column = Export_IO_Put_Tabs(f, 3);
            }),
            "\t\t1 0.0 0.0 0.0 \n"
            "\t\t0.0 -0.5 0.0 0.0 \n"
            "\t\t0.0 0.0 2 0.0 \n"
            "\t\t10 0.0 0.25 1 \n"
            "\t\t\t");
  // Three tabs of 8 columns. Only the tabs of this call count, not what the matrix wrote before.
  EXPECT_EQ(column, 24);
  EXPECT_EQ(Written([&](Export_IO_File& f) { EXPECT_EQ(Export_IO_Put_Tabs(f, 0), 0); }), "");
  // A nesting level deeper than 16 bits hold.
  EXPECT_EQ(Written([&](Export_IO_File& f) { EXPECT_EQ(Export_IO_Put_Tabs(f, 40000), 320000); }),
            std::string(40000, '\t'));
}

// 4 July 1998, 13:05:09, a scene from (-1, 0, -1) to (1, 2, 1).
Export_IO_Header_Facts july_1998() {
  Export_IO_Header_Facts facts{};
  // Hour, minute, second, day, then the month counted from 0 and the year from 1900, so 6 is July
  // and 98 is 1998.
  facts.when = {13, 5, 9, 4, 6, 98};
  facts.minimum = {-1, 0, -1};
  facts.maximum = {1, 2, 1};
  return facts;
}

TEST_F(Export_IO_Test, TheHeaderNamesFormatFileDateAndBoundingBox) {
  EXPECT_EQ(Written([](Export_IO_File& f) {
              Export_IO_OutputFileHeader(f, "#", "Wavefront OBJ", "out.obj", july_1998());
            }),
            "#\n"
            "# Wavefront OBJ file: out.obj\n"
            "#\n"
            "# This file was converted by the Vertexa geometry converter of Tessaly.\n"
            "# Date/time of export: 07/04/1998 13:05:09\n"
            "#\n"
            "# Bounding box of geometry = (-1,0,-1) to (1,2,1).\n"
            "\n");
  line_ending_style = 2;
  const std::string crlf = Written([](Export_IO_File& f) {
    Export_IO_OutputFileHeader(f, "//", "OpenGL C source", "scene.c", july_1998());
  });
  const std::string head = "//\r\n// OpenGL C source file: scene.c\r\n//\r\n";
  EXPECT_EQ(crlf.substr(0, head.size()), head);
  // Both the last comment line and the empty line after it must end in CR LF.
  EXPECT_EQ(crlf.substr(crlf.size() - 5), ".\r\n\r\n");
}

TEST_F(Export_IO_Test, TheHeaderYearAndTheBoxLimits) {
  // The year is printed as 1900 plus the field, so 100 gives 2000 and not 100 or 00. The box
  // depends here on the minimum alone: -999000 and 999000 still show it, -999001 does not, while
  // the maximum is the same huge value in all four cases.
  struct Case {
    std::int16_t years_since_1900;
    float min_x;
    const char* date;
    bool box_shown;
  } cases[] = {{99, -999000.0f, "12/31/1999 23:59:58", true},
               {100, 999000.0f, "12/31/2000 23:59:58", true},
               {123, -999001.0f, "12/31/2023 23:59:58", false},
               {200, -3.4028235e38f, "12/31/2100 23:59:58", false}};
  for (const Case& c : cases) {
    Export_IO_Header_Facts facts{};
    facts.when = {23, 59, 58, 31, 11, c.years_since_1900};
    facts.minimum = {c.min_x, 0, 0};
    facts.maximum = {3.4028235e38f, 0, 0};
    const std::string out =
        Written([&](Export_IO_File& f) { Export_IO_OutputFileHeader(f, ";", "DXF", "a.dxf", facts); });
    // The bare comment line after the date is there with or without a box.
    EXPECT_NE(out.find(std::string("; Date/time of export: ") + c.date + "\n;\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Bounding box") != std::string::npos, c.box_shown) << out;
    // Without a box the block ends in one empty line, as with one.
    EXPECT_EQ(out.substr(out.size() - 4), c.box_shown ? ").\n\n" : "\n;\n\n") << out;
  }
}

TEST_F(Export_IO_Test, TheHeaderOfAnEmptySceneHasNoBox) {
  // With no facts passed, the date comes from outside the test, so only its label is checked. The
  // scene is empty, so the block must end right after the bare comment line.
  const std::string out = Written([](Export_IO_File& f) { Export_IO_OutputFileHeader(f, "#", "STL", "a.stl"); });
  EXPECT_EQ(out.find("Bounding box"), std::string::npos);
  EXPECT_NE(out.find("# Date/time of export: "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\n#\n\n");
}

}  // namespace
