// The token readers of the elevation input layer: integers that a '-'
// ends, fixed-width reals with D exponents and blank signs, real tokens,
// words of any length, and the end of data, which yields no value.
#include <gtest/gtest.h>

#include <string>

#include "tests/translator/frontend/frontend_test_support.h"
#include "translator/importers/dem/dem_input.h"

namespace {

using vx_test_support::Write_File;

class DemInput : public ::testing::Test {
 protected:
  // Each call reopens the one shared reader on new text, so a reference from an earlier call then
  // reads the new file. EXPECT is used because ASSERT needs a function returning void.
  DEM_Input& open(const std::string& text) {
    Write_File(dir / "in.txt", text);
    in.Close();
    EXPECT_TRUE(in.Open((dir / "in.txt").string().c_str()));
    return in;
  }
  // Declared before the reader so that it is destroyed after it.
  vx_test_support::Scratch_Dir dir;
  DEM_Input in;
};

TEST_F(DemInput, IntegersEndAtBlanksAndMinusSigns) {
  // The second '-' both ends the first -32767 and starts the next number, with no blank between
  // them.
  DEM_Input& f = open("  12\t-32767-32767\n 7x -");
  long v = 0;
  const long expected[] = {12, -32767, -32767, 7, 0};  // "7x" as atol reads it, "-" alone 0
  for (long e : expected) {
    ASSERT_TRUE(DEM_Read_Integer(f, &v));
    EXPECT_EQ(v, e);
  }
  // The lone "-" at the end of the data still counted as a value; only the read after it fails.
  EXPECT_FALSE(DEM_Read_Integer(f, &v));
}

TEST_F(DemInput, FixedWidthRealsTakeDExponentsAndBlankSigns) {
  struct Case {
    std::string text;
    double value;
  };
  // Each text is 24 characters wide; in the third the blank after D stands for a plus, giving 1.5
  // * 10^2 = 150.
  const Case cases[] = {
      {"  -3.599820000000000D+05", -359982.0},
      {"   1.440180000000000E+05", 144018.0},
      {"   1.500000000000000D 02", 150.0},
      {"            0.000000D+00", 0.0},
  };
  for (const Case& c : cases) {
    DEM_Input& f = open(c.text);
    // Starts at -1 so that the 0.0 case cannot pass on a value left unwritten.
    double v = -1;
    ASSERT_TRUE(DEM_Read_Fixed_Real(f, &v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // These fields are 12 characters wide.
  const Case shorts[] = {{"0.300000E 02", 30.0}, {"3.600000D+01", 36.0}, {"1.000000E+00", 1.0}};
  for (const Case& c : shorts) {
    DEM_Input& f = open(c.text);
    double v = -1;
    ASSERT_TRUE(DEM_Read_Short_Real(f, &v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  double v = 0;
  EXPECT_FALSE(DEM_Read_Fixed_Real(open(""), &v));
}

TEST_F(DemInput, RealTokensAndWords) {
  // The real has a lower-case d and a blank exponent sign: -20.5 * 10^2 = -2050. Words come back
  // in upper case.
  DEM_Input& f = open("ULXMAP  -20.5d 2\nxdim 1e-3 +5 " + std::string(300, 'k') + "\n");
  std::string word;
  double v = 0;
  ASSERT_TRUE(DEM_Read_Word(f, &word));
  EXPECT_EQ(word, "ULXMAP");
  ASSERT_TRUE(DEM_Read_Real(f, &v));
  EXPECT_DOUBLE_EQ(v, -2050.0);
  ASSERT_TRUE(DEM_Read_Word(f, &word));
  EXPECT_EQ(word, "XDIM");
  ASSERT_TRUE(DEM_Read_Real(f, &v));
  EXPECT_DOUBLE_EQ(v, 0.001);
  ASSERT_TRUE(DEM_Read_Real(f, &v));  // a leading '+' does not fit
  EXPECT_DOUBLE_EQ(v, 0.0);
  ASSERT_TRUE(DEM_Read_Word(f, &word));  // numbers before a word are skipped
  EXPECT_EQ(word, std::string(300, 'K'));
  EXPECT_FALSE(DEM_Read_Word(f, &word));
  EXPECT_FALSE(DEM_Read_Real(f, &v));
}

TEST_F(DemInput, HeadFieldsAreReachedByOffsetAndPositionsCount) {
  std::string text(1100, ' ');
  text.replace(157, 6, "     1");
  text.replace(1050, 3, "42 ");
  DEM_Input& f = open(text);
  // The 42 at offset 1050 lies past the 1024 bytes loaded here, so the read that starts at 1000
  // has to run on from the head into the rest of the file.
  f.Load_Head(1024);
  long v = 0;
  ASSERT_TRUE(f.Seek_Head(157));
  ASSERT_TRUE(DEM_Read_Integer(f, &v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(f.Seek_Head(1000));
  EXPECT_EQ(f.Position(), 1000u);
  ASSERT_TRUE(DEM_Read_Integer(f, &v));
  EXPECT_EQ(v, 42);
  // 2000 is beyond both the head and the 1100 bytes of the file.
  EXPECT_FALSE(f.Seek_Head(2000));
}

}  // namespace
