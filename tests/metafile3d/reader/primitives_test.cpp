// The primitive reads of the three forms over an object's data in memory.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/metafile3d/reader/mf3d_test_support.h"

namespace {

using namespace mf3d_test;

TEST(MF3DPrimitives, IntegersByForm) {
  const std::string bytes("\x01\x00\x00\x00", 4);
  struct Case {
    std::int32_t form;
    std::string data;
    std::int32_t code;
    std::uint32_t uns32;
  };
  // The same four bytes give 1 when swapped and 0x01000000 = 16777216 as big-endian. In text, an
  // unsigned read drops the sign and accepts a trailing L. The value 4294967295 is the largest
  // that fits; one more is refused, as is a number too long even for 64 bits.
  const std::vector<Case> cases = {
      {kMF3D_Swapped, bytes, 0, 1},
      {kMF3D_Binary, bytes, 0, 16777216},
      {kMF3D_Binary, bytes.substr(0, 3), kMF3D_ParseError, 0},
      {kMF3D_Text, "-42", 0, 42},
      {kMF3D_Text, "+7L", 0, 7},
      {kMF3D_Text, "4294967295", 0, 4294967295u},
      {kMF3D_Text, "4294967296", kMF3D_ParseError, 0},
      {kMF3D_Text, "1234567890123456789012345678901234567890", kMF3D_ParseError, 0},
      {kMF3D_Text, "x1", kMF3D_ParseError, 0},
  };
  for (const Case& c : cases) {
    Memory_Stream m(c.form, c.data);
    std::uint32_t v = 0;
    EXPECT_EQ(MF3D_Uns32Read(&m.file, &v), c.code) << c.data;
    EXPECT_EQ(v, c.uns32) << c.data;
    if (c.code) {
      EXPECT_EQ(m.file.position, 0u) << "a failed read leaves the position";
    }
  }
  // The signed range is not symmetric: -2147483648 is INT32_MIN and is read, while 2147483648 is
  // one above the maximum and fails.
  Memory_Stream text(kMF3D_Text, "-42 -2147483648 2147483648");
  std::int32_t i = 0;
  EXPECT_EQ(MF3D_Int32Read(&text.file, &i), 0);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(MF3D_Int32Read(&text.file, &i), 0);
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_EQ(MF3D_Int32Read(&text.file, &i), kMF3D_ParseError);

  // Swapped data has its lowest byte first. The 64-bit read takes eight bytes, so the 16-bit read
  // starts at 0x34, 0x12.
  Memory_Stream swapped(kMF3D_Swapped, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x34\x12", 10));
  std::uint64_t u64 = 0;
  std::uint16_t u16 = 0;
  EXPECT_EQ(MF3D_Uns64Read(&swapped.file, &u64), 0);
  EXPECT_EQ(u64, 0x0807060504030201ull);
  EXPECT_EQ(MF3D_Uns16Read(&swapped.file, &u16), 0);
  EXPECT_EQ(u16, 0x1234);
}

TEST(MF3DPrimitives, StringsPadOnlyWhenTheObjectEndIsAligned) {
  struct Case {
    std::string data;
    std::uint64_t end;
    std::uint64_t after;
  };
  // The string and its NUL take three bytes. When the object's end is a multiple of four, the
  // position moves on to 4, even over a padding byte that is not zero, as the x shows. With the
  // end at 5 there is no padding and it stays at 3.
  const std::vector<Case> cases = {
      {std::string("ab\0\0", 4), 4, 4},
      {std::string("ab\0\0\0", 5), 5, 3},
      {std::string("ab\0x\0\0\0\0", 8), 8, 4},
  };
  for (const Case& c : cases) {
    Memory_Stream m(kMF3D_Binary, c.data);
    m.file.end = c.end;
    char* s = nullptr;
    ASSERT_EQ(MF3D_CStringRead(&m.file, &s), 0);
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(m.file.position, c.after) << c.end;
    MF3D_Free(s);
  }
  // There is no NUL within the four bytes. The one Memory_Stream adds lies past the end and must
  // not be taken as the terminator.
  Memory_Stream missing(kMF3D_Binary, "abcd");
  char* s = nullptr;
  EXPECT_EQ(MF3D_CStringRead(&missing.file, &s), kMF3D_ParseError);

  Memory_Stream text(kMF3D_Text, "\"tab\\there \\\"q\\\"\" unquoted \"open");
  ASSERT_EQ(MF3D_CStringRead(&text.file, &s), 0);
  EXPECT_STREQ(s, "tab\there \"q\"");
  MF3D_Free(s);
  EXPECT_EQ(MF3D_CStringRead(&text.file, &s), kMF3D_StringNotQuoted);
  // The position is set by hand to the last word, which opens a quote and does not close it.
  text.file.position = text.bytes.find("\"open");
  EXPECT_EQ(MF3D_CStringRead(&text.file, &s), kMF3D_ParseError);
}

TEST(MF3DPrimitives, RawData) {
  struct Case {
    std::int32_t form;
    std::string data;
    std::uint32_t count;
    std::int32_t code;
    std::string bytes;
    std::uint64_t after;
  };
  // Binary data is padded to four bytes, so three bytes without the fourth fail. Text may split
  // the digits over several 0x words, and the read also skips the blank after them: the second
  // text case stops at 12, on the parenthesis. An odd number of digits has its own code, while a
  // missing prefix or too few bytes is a parse error.
  const std::vector<Case> cases = {
      {kMF3D_Binary, "abcd", 3, 0, "abc", 4},
      {kMF3D_Binary, "abc", 3, kMF3D_ParseError, "", 0},
      {kMF3D_Text, "0x0A0B0C", 3, 0, "\x0A\x0B\x0C", 8},
      {kMF3D_Text, "0x0a0b 0X0c )", 3, 0, "\x0A\x0B\x0C", 12},
      {kMF3D_Text, "0xABC", 2, kMF3D_OddHexDigits, "", 0},
      {kMF3D_Text, "0A0B", 2, kMF3D_ParseError, "", 0},
      {kMF3D_Text, "0x0A", 2, kMF3D_ParseError, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Memory_Stream m(c.form, c.data);
    unsigned char out[8] = {};
    EXPECT_EQ(MF3D_RawDataRead(&m.file, c.count, out), c.code);
    if (c.code == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.count), c.bytes);
      EXPECT_EQ(m.file.position, c.after);
    }
  }
}

TEST(MF3DPrimitives, TextEnumerationsAndFlags) {
  struct Case {
    const MF3DLabel* table;
    bool flags;
    const char* text;
    std::int32_t code;
    std::int32_t value;
  };
  // Labels match without regard to case, and blanks may surround the bar. Flags are combined by
  // OR, as in 16 | 1 = 17, and may be given in hexadecimal but not as a decimal number. An
  // enumeration does take a decimal number, provided the table holds that value.
  const std::vector<Case> cases = {
      {gMF3D_MetafileFlags, true, "Stream|Database", 0, 3},
      {gMF3D_MetafileFlags, true, "stream | DATABASE", 0, 3},
      {gMF3D_MetafileFlags, true, "5", kMF3D_BadLabel, 0},
      {gMF3D_MetafileFlags, true, "0x2", 0, 2},
      {gMF3D_MetafileFlags, true, "Stream|Bogus", kMF3D_BadLabel, 0},
      {gMF3D_DisplayGroupStateFlags, true, "Inline|DoNotPick", 0, 17},
      {gMF3D_EndianEnum, false, "littleendian", 0, 1},
      {gMF3D_EndianEnum, false, "1", 0, 1},
      {gMF3D_EndianEnum, false, "2", kMF3D_BadLabel, 0},
      {gMF3D_EndianEnum, false, "Middle", kMF3D_BadLabel, 0},
      {gMF3D_PixelTypeEnum, false, "ARGB32", 0, 3},
      {gMF3D_BooleanEnum, false, "True", 0, 1},
  };
  for (const Case& c : cases) {
    Memory_Stream m(kMF3D_Text, c.text);
    std::int32_t v = 0;
    std::uint32_t f = 0;
    const std::int32_t code = c.flags ? MF3D_FlagsRead(&m.file, c.table, &f) : MF3D_EnumRead(&m.file, c.table, &v);
    EXPECT_EQ(code, c.code) << c.text;
    if (!code) {
      EXPECT_EQ(c.flags ? static_cast<std::int32_t>(f) : v, c.value) << c.text;
    }
  }
}

TEST(MF3DPrimitives, TextFloatsAndColours) {
  // The number 1e-400 is too small for a float and is read as 0, not refused. The comment runs to
  // the end of its line, so 3 is the next number.
  Memory_Stream m(kMF3D_Text, "1.5e2 -.25 7. +1e-400 # a comment\n 3 0.1 0.2 0.3 0.4 ) 0.5 0.6 0.7 )");
  float f[4] = {};
  const float expected[] = {150.0f, -0.25f, 7.0f, 0.0f, 3.0f};
  for (float e : expected) {
    ASSERT_EQ(MF3D_Float32Read(&m.file, f), 0);
    EXPECT_EQ(f[0], e);
  }
  // A fourth number of a colour before the ')' is dropped.
  ASSERT_EQ(MF3D_RGBColorRead(&m.file, f), 0);
  EXPECT_EQ(f[2], 0.3f);
  EXPECT_EQ(m.bytes[m.file.position], ')');
  // The colour read stops on the parenthesis without consuming it, so the test steps over it to
  // reach the second colour. The last read then meets a parenthesis where a number should be.
  ++m.file.position;
  ASSERT_EQ(MF3D_RGBColorRead(&m.file, f), 0);
  EXPECT_EQ(f[0], 0.5f);
  EXPECT_EQ(MF3D_Float32Read(&m.file, f), kMF3D_ParseError);
}

// A word is read whole where a number stands: one the scene cannot hold
// and a malformed one are told apart from a word that is no number,
// which leaves the position where it was.
TEST(MF3DPrimitives, TextWordsThatAreNoNumbers) {
  // The value 1e39 would fit a double but not a float, and both reads refuse it, so the width
  // asked for does not change the result. The word 0x1p3 is a valid hexadecimal float in C but
  // malformed here. A lone point or minus sign has no digit and so does not count as a number.
  const struct {
    const char* text;
    std::int32_t code;
  } cases[] = {
      {"inf 1", kMF3D_NumberNotHeld},    {"-inf", kMF3D_NumberNotHeld},  {"Infinity)", kMF3D_NumberNotHeld},
      {"nan", kMF3D_NumberNotHeld},      {"NaN(123) 2", kMF3D_NumberNotHeld}, {"1e39", kMF3D_NumberNotHeld},
      {"-1e309", kMF3D_NumberNotHeld},   {"1e 3", kMF3D_MalformedNumber}, {"1e+)", kMF3D_MalformedNumber},
      {"0x1p3", kMF3D_MalformedNumber},  {"1.5x", kMF3D_MalformedNumber}, {". 7", kMF3D_ParseError},
      {"Box", kMF3D_ParseError},         {"- 1", kMF3D_ParseError},       {") 1", kMF3D_ParseError},
  };
  for (const auto& c : cases) {
    for (bool wide : {false, true}) {
      Memory_Stream m(kMF3D_Text, c.text);
      float f = 0;
      double d = 0;
      EXPECT_EQ(wide ? MF3D_Float64Read(&m.file, &d) : MF3D_Float32Read(&m.file, &f), c.code) << c.text;
      if (c.code == kMF3D_ParseError) EXPECT_EQ(m.file.position, 0u) << c.text;
    }
  }
}

TEST(MF3DPrimitives, ArraysAreCheckedAgainstTheBytesLeft) {
  Memory_Stream binary(kMF3D_Binary, std::string(24, '\0'));
  // Two elements of 12 bytes fill the 24 exactly; three would need 36.
  EXPECT_EQ(MF3D_CheckArrayFits(&binary.file, 2, 12, 3), 0);
  EXPECT_EQ(MF3D_CheckArrayFits(&binary.file, 3, 12, 3), kMF3D_ParseError);
  // Multiplied in 32 bits these two factors wrap round to 1 and would seem to fit, so the check
  // has to hold for the full product.
  EXPECT_EQ(MF3D_CheckArrayFits(&binary.file, 0xFFFFFFFFull, 0xFFFFFFFFull, 1), kMF3D_ParseError);
  Memory_Stream text(kMF3D_Text, "1 2 3 4 5 6");
  // In text the last argument is what counts: three elements of at least three characters need 9
  // of the 11 bytes, and four need 12. It is a lower bound, which can pass an array that later
  // turns out to be short of numbers.
  EXPECT_EQ(MF3D_CheckArrayFits(&text.file, 3, 12, 3), 0);
  EXPECT_EQ(MF3D_CheckArrayFits(&text.file, 4, 12, 3), kMF3D_ParseError);
}

}  // namespace
