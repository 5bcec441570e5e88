// Byte order, binary and ASCII headers, strings, user data and field
// skipping of element files.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Adds nothing to the shared fixture but a suite name for these tests.
class ByteOrderHeader : public dk_test::Dk_Test {};

TEST_F(ByteOrderHeader, NumbersAreBigEndianOnDiskAndComeBackUnchanged) {
  DK_Stream s;
  const std::int16_t one = 1;
  const float three = 3.0f;
  // 0.001 has no exact binary form, so the vector is later compared bit by bit with memcmp.
  const float vector[3] = {1.5f, -2.0f, 1e-3f};
  const double d = -0.1;
  EXPECT_EQ(SI_byteswap_fwrite(&one, 2, 1, &s), 1u);
  EXPECT_EQ(SI_byteswap_fwrite(&three, 4, 1, &s), 1u);
  // The result counts items as fwrite does: three floats passed as one item of 12 bytes answer 1.
  EXPECT_EQ(SI_Vector_fwrite(vector, 12, 1, &s), 1u);
  EXPECT_EQ(SI_byteswap_fwrite(&d, 8, 1, &s), 1u);
  // Items of one byte have no order to swap.
  EXPECT_EQ(SI_byteswap_fwrite("HRCH", 1, 4, &s), 4u);  // tags go as plain characters
  ASSERT_EQ(s.bytes.size(), 2u + 4 + 12 + 8 + 4);
  // The short 1 is 00 01, and 3.0f is 0x40400000, stored high byte first.
  EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 6), (Bytes{0x00, 0x01, 0x40, 0x40, 0x00, 0x00}));
  // The caller's values stay as they were.
  EXPECT_EQ(vector[0], 1.5f);

  dk_seek(&s, 0);
  std::int16_t one_back = 0;
  float three_back = 0, vector_back[3] = {0, 0, 0};
  double d_back = 0;
  std::int32_t tag = 0;
  EXPECT_EQ(SI_byteswap_fread(&one_back, 2, 1, &s), 1u);
  EXPECT_EQ(SI_float_fread(&three_back, 4, 1, &s), 1u);
  EXPECT_EQ(SI_Vector_fread(vector_back, 12, 1, &s), 1u);
  EXPECT_EQ(SI_double_fread(&d_back, 8, 1, &s), 1u);
  // Written as four characters but read as one number, the tag becomes 0x48524348, with H in the
  // high byte.
  EXPECT_EQ(SI_byteswap_fread(&tag, 4, 1, &s), 1u);
  EXPECT_EQ(one_back, 1);
  EXPECT_EQ(three_back, 3.0f);
  EXPECT_EQ(std::memcmp(vector, vector_back, sizeof vector), 0);
  EXPECT_EQ(d_back, d);
  EXPECT_EQ(tag, 0x48524348);
  // A short read at the end: fewer items, nothing reported.
  EXPECT_EQ(SI_byteswap_fread(&tag, 4, 1, &s), 0u);
  EXPECT_TRUE(s.hitEnd);
}

TEST_F(ByteOrderHeader, DescriptorReadAnswersTheByteCount) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const unsigned char data[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  ASSERT_EQ(write(fds[1], data, sizeof data), 12);
  // Closing the write end lets a reader that asks for more see the end of the data instead of
  // waiting.
  close(fds[1]);
  std::int32_t values[3] = {0, 0, 0};
  // Twelve bytes, not three items: the descriptor call counts differently from the stream calls
  // above.
  EXPECT_EQ(SI_byteswap_read(fds[0], values, 4, 3), 12);
  close(fds[0]);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[2], 3);
}

TEST_F(ByteOrderHeader, VersionFourHeadersCarryThreePointZero) {
  DK_VERSION = 4;
  DK_Stream binary;
  EXPECT_EQ(DK_headerWriteBinary(&binary, nullptr), 1);
  // 88 bytes are 4 of magic, 4 of version and 80 of comment.
  ASSERT_EQ(binary.bytes.size(), 88u);
  // The last four bytes are 3.0f, although DK_VERSION is 4.
  EXPECT_EQ(Bytes(binary.bytes.begin(), binary.bytes.begin() + 8), (Bytes{0x53, 0x80, 0xF6, 0x34, 0x40, 0x40, 0, 0}));
  // A null comment: "No comment..." and 67 NUL bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.bytes.data() + 8)), "No comment...");
  // The text takes 13 of the 80 comment bytes, leaving 67.
  EXPECT_EQ(std::count(binary.bytes.begin() + 8 + 13, binary.bytes.end(), 0), 67);

  DK_Stream ascii;
  DK_headerWriteAscii(&ascii, "HRCH");
  EXPECT_EQ(dk_text(ascii), "HRCH: Zarudiraz 4A Zuzodera Raderedarov v3.00\n\n");
  DK_VERSION = 7;
  DK_Stream seven;
  DK_headerWriteAscii(&seven, "HRCH");
  EXPECT_EQ(dk_text(seven), "HRCH: Zarudiraz 4A Zuzodera Raderedarov v3.70\n\n");
}

TEST_F(ByteOrderHeader, BinaryHeaderAcceptsTheKitsMagicRangeOnly) {
  struct Case {
    std::uint32_t magic;
    bool accepted;
  };
  // Both ends of the range are accepted, as is a value between them; the two refused values lie
  // one step outside.
  for (const Case& c : {Case{0x5380F634, true}, Case{0x5380F646, true}, Case{0x5380F640, true},
                        Case{0x5380F647, false}, Case{0x5380F633, false}}) {
    DK_Stream s;
    DK_newheaderWriteBinary(&s, c.magic, "a comment");
    // The reader returns the tag that follows the header, so the stream needs one; 0 means the
    // magic was refused.
    dk_writeTag(&s, "HRCH");
    dk_seek(&s, 0);
    float version = 0;
    char comment[80];
    const std::int32_t tag = DK_headerReadBinary(&s, &version, comment);
    EXPECT_EQ(tag, c.accepted ? DK_tag("HRCH") : 0) << std::hex << c.magic;
    if (c.accepted) {
      EXPECT_EQ(version, 3.7f);
      EXPECT_STREQ(comment, "a comment");
    }
  }
}

TEST_F(ByteOrderHeader, LaterVersionWarnsOnlyUnderVerbosityOne) {
  for (int verbosity : {0, 1, 2}) {
    DK_option.verbosity = verbosity;
    DK_Stream s;
    SI_FileChunk chunk{DK_MAGIC_HRCH, 3.8f, {}};
    SI_FileChunk_fwrite(&chunk, 88, 1, &s);
    dk_writeTag(&s, "HRCH");
    dk_seek(&s, 0);
    // Both outputs may be null; the version still reaches SI_versionInput.
    EXPECT_EQ(DK_headerReadBinary(&s, nullptr, nullptr), DK_tag("HRCH"));
    EXPECT_EQ(SI_versionInput, 3.8f);
    // Verbosity 2 is silent too, so the warning depends on the value 1 itself and not on a minimum
    // level.
    EXPECT_EQ(messages(), verbosity == 1 ? "Warning, file version 3.8 is later than DKit release version 3.7\n"
                                           "Attempt to read: An error may occur...\n"
                                         : "");
  }
}

TEST_F(ByteOrderHeader, AsciiHeaderVersionFollowsTheLastV) {
  struct Case {
    const char* text;
    std::int32_t tag;
    float version;
  };
  // In the second text the last v begins "version", which no number follows, so the result is 0.
  // The third has no v at all and gives the same.
  for (const Case& c : {Case{"MTRL: Zarudiraz 4A Zuzodera Raderedarov v2.62\n\n", DK_tag("MTRL"), 2.62f},
                        Case{"HRCH: no version here\n", DK_tag("HRCH"), 0.0f},
                        Case{"HRCH", DK_tag("HRCH"), 0.0f}}) {
    DK_Stream s{std::string(c.text)};
    // Starting at -1 shows that the reader stores 0 itself when it finds no version.
    float version = -1;
    EXPECT_EQ(DK_headerReadAscii(&s, &version), c.tag) << c.text;
    EXPECT_EQ(version, c.version) << c.text;
    EXPECT_EQ(SI_versionInput, c.version);
  }
  // A line of any length.
  DK_Stream longer{"HRCH: " + std::string(500, 'x') + " v3.5001\n"};
  float version = 0;
  DK_headerReadAscii(&longer, &version);
  EXPECT_EQ(version, 3.5001f);
}

TEST_F(ByteOrderHeader, StringsOfAnyLength) {
  DK_Stream s;
  // A null string is stored as a single zero byte and answers 0, so it reads back as an empty
  // string, not as null.
  EXPECT_EQ(DK_stringWriteBinary(&s, nullptr), 0);
  EXPECT_EQ(s.bytes, Bytes{0});
  const std::string longer(1000, 'q');
  EXPECT_EQ(DK_stringWriteBinary(&s, longer.c_str()), 1);
  dk_seek(&s, 0);
  char* empty = DK_stringReadBinary(&s);
  char* back = DK_stringReadBinary(&s);
  char* at_end = DK_stringReadBinary(&s);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(std::string(back), longer);
  // Reading at the end of a binary stream also gives an allocated empty string; the ASCII reader
  // below gives null there.
  EXPECT_STREQ(at_end, "");
  std::free(empty), std::free(back), std::free(at_end);

  // Words before an opening quote are skipped, and a string whose closing quote is missing keeps
  // what was there.
  DK_Stream ascii{std::string("junk \"\" \"a name\" \"cut")};
  char* a = DK_stringReadAscii(&ascii);
  char* b = DK_stringReadAscii(&ascii);
  char* c = DK_stringReadAscii(&ascii);
  char* d = DK_stringReadAscii(&ascii);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "a name");
  EXPECT_STREQ(c, "cut");
  EXPECT_EQ(d, nullptr);
  std::free(a), std::free(b), std::free(c);
}

TEST_F(ByteOrderHeader, UserDataBlockRoundTrip) {
  DK_UserData* entry = DK_userDataAllocate();
  entry->name = strdup("_tag");
  // 30 bytes fill one line of 24 and leave 6 for a second.
  entry->size = 30;
  entry->data = static_cast<unsigned char*>(std::malloc(30));
  // The first byte is below 0x10 to show that hex is padded to two digits. The rest are i * 9
  // modulo 256: byte 24 is 216, or d8, and byte 29 is 261 - 256 = 5, or 05.
  for (int i = 0; i < 30; ++i) entry->data[i] = static_cast<unsigned char>(i == 0 ? 0x0A : i * 9);
  DK_Stream s;
  DK_userDataWriteAscii(&s, entry, "  ");
  const std::string text = dk_text(s);
  EXPECT_EQ(text.substr(0, 34), "\n  userData \"_tag\"\n  size 30\n  {\n\t");
  EXPECT_EQ(text.substr(34, 3), "0a ");
  // One line of 24 bytes and one of 6, each after a tab.
  const std::size_t second = text.rfind("\n\t");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.substr(second + 2), "d8 e1 ea f3 fc 05 \n  }\n");

  dk_seek(&s, 0);
  DK_UserData* back = DK_userDataReadAscii(&s);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "_tag");
  ASSERT_EQ(back->size, 30);
  EXPECT_EQ(std::memcmp(back->data, entry->data, 30), 0);
  DK_userDataDispose(&back);
  DK_userDataDispose(&entry);
  // Disposing also clears the caller's pointer.
  EXPECT_EQ(entry, nullptr);
}

TEST_F(ByteOrderHeader, UserDataSizesTheTextCannotHoldAreEmpty) {
  // A negative size, a size far beyond the text, and a block that ends before its stated four
  // bytes and closing brace. Each must still yield an entry, with a size of at most 4.
  for (const char* text : {"\"u\" size -1 { 01 02 }", "\"u\" size 2000000000 { 01 }", "\"u\" size 4 { 01 02"}) {
    DK_Stream s{std::string(text)};
    DK_UserData* entry = DK_userDataReadAscii(&s);
    ASSERT_NE(entry, nullptr) << text;
    EXPECT_LE(entry->size, 4) << text;
    DK_userDataDispose(&entry);
  }
}

TEST_F(ByteOrderHeader, SkipFieldByTheHighByteOfTheId) {
  struct Case {
    std::uint16_t id;
    int result;
    std::size_t position;
  };
  // 2000 bytes behind a 32-bit length, then spare bytes.
  DK_Stream s;
  dk_writeI32(&s, 2000);
  // Ten spare bytes keep the expected end, 2004, apart from the end of the stream.
  s.bytes.resize(4 + 2000 + 10);
  // High byte FF means a 32-bit length follows, so the skip is 4 + 2000 bytes. Otherwise the high
  // byte is itself the length: 03 skips three bytes, while 00 answers 0 and does not move. The low
  // byte plays no part.
  for (const Case& c : {Case{0xFF1C, 1, 2004}, Case{0x0304, 1, 3}, Case{0x0005, 0, 0}, Case{0x0000, 0, 0}}) {
    dk_seek(&s, 0);
    // As a signed 16-bit number 0xFF1C is negative, so this row also covers ids with the sign bit
    // set.
    EXPECT_EQ(DK_fileSkipField(&s, static_cast<std::int16_t>(c.id)), c.result) << std::hex << c.id;
    EXPECT_EQ(dk_tell(&s), c.position) << std::hex << c.id;
  }
}

TEST_F(ByteOrderHeader, BackWrittenLengthCountsTheBytesAfterThePlaceholder) {
  DK_Stream s;
  s.bytes.resize(100);
  dk_seek(&s, 100);
  EXPECT_EQ(DK_fileMarkPlace(&s), 100);
  const unsigned char twenty[20] = {};
  dk_write(&s, twenty, 20);
  EXPECT_EQ(DK_fileBackWriteLength(&s, 100), 1);
  // The placeholder takes bytes 100 to 103 and the data 20 more. The length is patched in behind,
  // then the position returns to the end at 124 so that writing can go on.
  EXPECT_EQ(dk_tell(&s), 124u);
  EXPECT_EQ(Bytes(s.bytes.begin() + 100, s.bytes.begin() + 104), (Bytes{0, 0, 0, 20}));
}

}  // namespace
