// Element file headers of the database, wire colour pairs and matrix
// copies, the shader dictionary, and the console request.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_maths.h"
#include "dbdk/dk_request.h"
#include "dbdk/dk_udf_dict.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks the binary and text headers of element files, wire colours, the shader dictionary and the
// console request. Headers are written to and read from in-memory streams, so a test can look at
// the bytes, the stream position and the global SI_versionInput after each call. Requests are
// answered from temporary files that stand in for the keyboard and the screen. Several tests
// change globals such as DK_VERSION or the current file name, and they set these before the call
// that reads them.
class DbFile : public dk_test::Dk_Test {};
class Request : public dk_test::Dk_Test {
 protected:
  void TearDown() override {
    // The file name is global and appears in the text of a request, so it must not carry over to
    // the next test.
    SI_dBWorkFname.clear();
    Dk_Test::TearDown();
  }
  // The answer to a request typed as `typed`, and what was shown.
  int ask(const std::string& typed, int code, int defaultAnswer, std::string* shown = nullptr) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fputs(typed.c_str(), in);
    // Moves back to the start; otherwise the request would begin at the end of what was just
    // written and see no input.
    std::rewind(in);
    const int answer = SI_dbMRequest2On(in, out, code, 0, 0, defaultAnswer);
    if (shown) {
      // A C stream needs repositioning between writing and reading, and the output has to be read
      // from its first byte anyway.
      std::rewind(out);
      shown->clear();
      // c is an int so that EOF stays distinct from a byte of value 255.
      for (int c; (c = std::fgetc(out)) != EOF;) shown->push_back(static_cast<char>(c));
    }
    std::fclose(in);
    std::fclose(out);
    return answer;
  }
};

// Packs four characters with the first in the highest byte: "SREL" gives 0x5352454C. The unsigned
// cast keeps a character above 127 from spreading its sign into the other bytes.
std::int32_t tag_of(const char* t) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(t[i]);
  return static_cast<std::int32_t>(v);
}

std::vector<unsigned char> header_bytes(std::uint32_t magic, float version) {
  DK_Stream s;
  // Zeroed, so the comment field is empty until a test writes into the bytes.
  SI_FileChunk chunk{};
  chunk.magic = magic;
  chunk.version = version;
  SI_FileChunk_fwrite(&chunk, sizeof chunk, 1, &s);
  dk_writeI16(&s, 0);
  return s.bytes;
}

TEST_F(DbFile, BinaryHeadersByMagic) {
  const struct {
    std::uint32_t magic;
    bool accepted;
  } cases[] = {{0x5380F634, true},  {0x5380F645, true},  {0x5380F646, true}, {0x5380F63A, true},
               {0x5380F633, false}, {0x5380F647, false}, {0, false}};
  for (const auto& c : cases) {
    // Both start values differ from 3.0 and from -1, so the checks can tell a written value from
    // an untouched one. A rejected header sets version to -1 but leaves SI_versionInput alone.
    SI_versionInput = 1.5f;
    const auto bytes = header_bytes(c.magic, 3.0f);
    DK_Stream s(bytes.data(), bytes.size());
    float version = 7.0f;
    const std::int32_t got = SI_dbfileReadBinHeader(&s, &version, nullptr);
    if (c.accepted) {
      EXPECT_EQ(got, static_cast<std::int32_t>(c.magic)) << std::hex << c.magic;
      EXPECT_EQ(version, 3.0f);
      EXPECT_EQ(SI_versionInput, 3.0f);
      EXPECT_EQ(dk_tell(&s), 88u);
    } else {
      EXPECT_EQ(got, -1) << std::hex << c.magic;
      EXPECT_EQ(version, -1.0f);
      EXPECT_EQ(SI_versionInput, 1.5f);
      // After a rejection the stream is back at the start and not marked as ended, so a caller can
      // try another format on it.
      EXPECT_EQ(dk_tell(&s), 0u);
      EXPECT_FALSE(dk_ended(&s));
    }
  }
  // Too short for a header: rewound.
  DK_Stream shortFile(std::string("SSET3.7\n"));
  EXPECT_EQ(SI_dbfileReadBinHeader(&shortFile, nullptr, nullptr), -1);
  EXPECT_EQ(dk_tell(&shortFile), 0u);
  // A newer file is read all the same; its comment comes out.
  DK_VERSION = 7;
  DK_Stream written;
  EXPECT_EQ(SI_dbfileWriteBinHeader(&written, 2.6f, DK_MAGIC_CAMERA), 1);
  EXPECT_EQ(written.bytes.size(), 88u);
  char comment[80];
  auto newer = header_bytes(DK_MAGIC_LIGHT, 3.71f);
  // The comment starts at byte 8, behind four bytes of magic and four of version.
  std::memcpy(newer.data() + 8, "hello", 5);
  DK_Stream n(newer.data(), newer.size());
  EXPECT_EQ(SI_dbfileReadBinHeader(&n, nullptr, comment), static_cast<std::int32_t>(DK_MAGIC_LIGHT));
  EXPECT_EQ(std::string(comment, 5), "hello");
  EXPECT_EQ(SI_versionInput, 3.71f);
}

TEST_F(DbFile, BinaryHeaderWritesTheTableVersion) {
  for (int index : {1, 7}) {
    DK_VERSION = index;
    DK_Stream s;
    // The 9.5 is ignored: the version written is the entry of DK_versionTable that DK_VERSION
    // selects. Two indices show that it follows the table.
    SI_dbfileWriteBinHeader(&s, 9.5f, DK_MAGIC_LIGHT);
    ASSERT_EQ(s.bytes.size(), 88u);
    dk_seek(&s, 0);
    float version = 0.0f;
    char comment[80];
    EXPECT_EQ(SI_dbfileReadBinHeader(&s, &version, comment), static_cast<std::int32_t>(DK_MAGIC_LIGHT));
    EXPECT_EQ(version, DK_versionTable[index]);
    EXPECT_STREQ(comment, "No comment...");
  }
}

TEST_F(DbFile, TextHeaders) {
  // A null tag marks a text that must be refused: an unlisted tag, lower case, too few characters
  // or nothing at all. Accepted versions may end at a space, at a newline or at the end of the
  // data, and "1" needs no decimal point.
  const struct {
    const char* text;
    const char* tag;
    float version;
  } cases[] = {{"SDSC2.65\n", "SDSC", 2.65f},
               {"SSET3.7 rest", "SSET", 3.7f},
               {"SREL3.4909\n", "SREL", 3.4909f},
               {"SWAV1", "SWAV", 1.0f},
               {"SCHN3.0\n", "SCHN", 3.0f},
               {"SDRV3.0", "SDRV", 3.0f},
               {"SFLK3.0", "SFLK", 3.0f},
               {"SEXP3.7\n", nullptr, 0},
               {"sset3.7", nullptr, 0},
               {"SSE", nullptr, 0},
               {"", nullptr, 0}};
  for (const auto& c : cases) {
    SI_versionInput = 1.25f;
    DK_Stream s{std::string(c.text)};
    float version = 0.0f;
    const std::int32_t got = SI_dbfileReadAscHeader(&s, &version, nullptr);
    if (c.tag) {
      EXPECT_EQ(got, tag_of(c.tag)) << c.text;
      EXPECT_EQ(version, c.version) << c.text;
      EXPECT_EQ(SI_versionInput, c.version) << c.text;
    } else {
      EXPECT_EQ(got, -1) << c.text;
      EXPECT_EQ(version, -1.0f);
      EXPECT_EQ(SI_versionInput, 1.25f) << c.text;  // kept
      EXPECT_EQ(dk_tell(&s), 0u) << c.text;
    }
  }
  // Written and read back: the tag and the version line.
  for (float v : {3.7f, 3.4909f, 2.62f}) {
    DK_Stream s;
    const int n = SI_dbfileWriteAscHeader(&s, v, "SREL");
    char line[32];
    // %g prints at most six significant digits, so 3.7f appears as 3.7 and not as 3.7000000477.
    // That short text still reads back to the same float, which allows the exact comparison below.
    std::snprintf(line, sizeof line, "%g\n", static_cast<double>(v));
    EXPECT_EQ(dk_text(s), std::string("SREL") + line);
    // The result counts the version line with its newline but not the tag: "3.7\n" gives 4.
    EXPECT_EQ(n, static_cast<int>(std::string(line).size()));
    dk_seek(&s, 0);
    float back = 0.0f;
    EXPECT_EQ(SI_dbfileReadAscHeader(&s, &back, nullptr), DK_tag("SREL"));
    EXPECT_EQ(back, v);
  }
}

TEST_F(DbFile, WireColourPairs) {
  const struct {
    // The way back is index + 64 * row + 42. Wire 10 is index -32 in row 0, since -32 + 42 = 10.
    // Wire 600 does not return to itself: -18 + 64 + 42 = 88, which is 600 - 512.
    int wire, index, row, back;
  } cases[] = {{42, 0, 0, 42}, {106, 0, 1, 106}, {10, -32, 0, 10}, {600, -18, 1, 88}, {490, 0, 7, 490}};
  for (const auto& c : cases) {
    // The second argument chooses the half of the pair: 1 gives the index, 0 the row.
    EXPECT_EQ(SI_mapWireToIndexColour(c.wire, 1), c.index) << c.wire;
    EXPECT_EQ(SI_mapWireToIndexColour(c.wire, 0), c.row) << c.wire;
    EXPECT_EQ(SI_mapIndexToWireColour(c.index, c.row), c.back) << c.wire;
  }
  for (int wire = 1; wire <= 511; ++wire)
    ASSERT_EQ(SI_mapIndexToWireColour(SI_mapWireToIndexColour(wire, 1), SI_mapWireToIndexColour(wire, 0)), wire);
  EXPECT_EQ(SI_mapIndexToWireColour(0, 0), 42);
  // The sum is 2129897, and its low 16 bits are 32745: the result wraps instead of being clamped.
  EXPECT_EQ(SI_mapIndexToWireColour(32767, 32767), static_cast<short>((32767 + 64 * 32767 + 42) & 0xFFFF));
  float source[16], target[16] = {};
  // Multiples of 0.5 are exact in a float, and no two are equal, so a swapped or skipped element
  // shows.
  for (int i = 0; i < 16; ++i) source[i] = static_cast<float>(i) * 0.5f;
  SI_matrixCopy(source, target);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(target[i], source[i]);
}

TEST_F(DbFile, ShaderDictionaryGrowsByOneSlot) {
  // The dictionary is global, so the test starts from an empty one to make the counts and slots
  // below absolute.
  SI_udfDictionaryReset();
  SI_UdfEntry* a = SI_udfAllocate();
  EXPECT_EQ(si_numUdf, 1);
  SI_UdfEntry* b = SI_udfAllocate();
  SI_UdfEntry* c = SI_udfAllocate();
  EXPECT_EQ(si_numUdf, 3);
  EXPECT_EQ(si_udfList[0], a);
  EXPECT_EQ(si_udfList[1], b);
  EXPECT_EQ(si_udfList[2], c);
  EXPECT_EQ(b->active, 0);
  EXPECT_EQ(b->name, nullptr);
  // Releasing leaves a hole: the slot becomes null, the later entries keep their places and the
  // count stays 3. The pointer b must not be used after this.
  SI_udfRelease(b);
  EXPECT_EQ(si_udfList[1], nullptr);
  EXPECT_EQ(SI_udfAllocate(), si_udfList[1]);  // the empty slot is reused
  EXPECT_EQ(si_numUdf, 3);
  SI_udfDictionaryReset();
  EXPECT_EQ(si_numUdf, 0);
}

TEST_F(Request, AnswersByTheFirstCharacter) {
  // The letter o answers 1, c answers 0 and a answers 2; an empty line or the end of input takes
  // the default. Anything else, capitals included, asks again: "O\nc\n" skips the O and answers 0
  // from the c.
  const struct {
    const char* typed;
    int defaultAnswer, want;
  } cases[] = {{"\n", 0, 0},    {"\n", 1, 1},  {"o\n", 0, 1}, {"c\n", 1, 0}, {"ok\n", 0, 1},  {"O\nc\n", 1, 0},
               {"x\n\n", 2, 2}, {"a\n", 0, 2}, {"", 1, 1},    {"O", 0, 0},   {"Q\nO\n", 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(ask(c.typed, 154, c.defaultAnswer), c.want) << c.typed;
  // A request of two buttons has no third key.
  EXPECT_EQ(ask("a\no\n", 3, 0), 1);
}

TEST_F(Request, ShowsTheRequestAndItsPrompt) {
  // Holds an escape sequence that would set a terminal's title. The request shows the two control
  // characters as question marks, so the terminal does not act on them.
  SI_dBWorkFname = "MODELS/cube\x1b]0;title\x07.1-0";
  std::string shown;
  ask("\n", SI_REQUEST_SHARE_NO_WRITE, 1, &shown);
  EXPECT_EQ(shown,
            "\nMODELS/cube?]0;title?.1-0 ..cannot be overwritten in SHARE (Missing write permission... Skip?\n"
            "Skip [c], \x1b[1;4mSkip All\x1b[m [o] or Cancel All [a] ? > ");
  // Z is no key, so the prompt is repeated, and the empty line then takes the default. The
  // default, 2 here, is the choice shown bold and underlined.
  ask("Z\n\n", SI_REQUEST_SHARE_NOT_WRITABLE, 2, &shown);
  EXPECT_NE(shown.find("..is a shared file, but the SHARE isn't writable or couldn't be created... Skip?"),
            std::string::npos);
  const std::string prompt = "Skip [c], Skip All [o] or \x1b[1;4mCancel All\x1b[m [a] ? > ";
  // The first and the last occurrence lie exactly one prompt length apart, so nothing is printed
  // between them.
  EXPECT_EQ(shown.find(prompt), shown.rfind(prompt) - prompt.size());  // asked twice, in a row
  ask("\n", 1, 0, &shown);
  EXPECT_EQ(shown, "\n  \n\x1b[1;4mCancel\x1b[m [c] or Ok [o] ? > ");
  // No one to ask: the default answer at once.
  EXPECT_EQ(SI_dbMRequest2On(nullptr, nullptr, 154, 0, 0, 1), 1);
}

// Standard input that is no terminal is never read: the default answer.
TEST_F(Request, StandardInputIsReadOnlyFromATerminal) {
  std::FILE* typed = std::tmpfile();
  // The typed o would answer 1 while the default is 0, so the answer shows whether the input was
  // used.
  std::fputs("o\n", typed);
  std::rewind(typed);
  // Keeps the real standard input on a spare descriptor, so that it can be put back after the file
  // has taken its place.
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(fileno(typed), 0), 0);
  std::clearerr(stdin);
  const int answer = SI_dbMRequest2(SI_REQUEST_SHARE_NO_WRITE, 0, 0, 0);
  // The offset of the descriptor would move even if stdio had only filled its buffer, so 0 means
  // nothing was read.
  const long unread = lseek(0, 0, SEEK_CUR);
  // Standard input is restored before the checks, which work on the two saved results.
  dup2(saved, 0);
  close(saved);
  std::clearerr(stdin);
  std::fclose(typed);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(unread, 0);
}

TEST_F(Request, LinesKeepSixtyFourCharacters) {
  std::FILE* in = std::tmpfile();
  const std::string longLine(100, 'o');
  std::fputs((longLine + "\nnext\nlast").c_str(), in);
  std::rewind(in);
  // One byte more than the longest line, for the terminator.
  char line[SI_REQUEST_LINE_MAX + 1];
  EXPECT_EQ(SI_dbMGetInputLineFrom(in, line), 1);
  // The first 64 of the 100 characters are kept. The other 36 are dropped with their line, so the
  // next call starts at "next" and not in the rest of this one.
  EXPECT_EQ(std::string(line), std::string(64, 'o'));
  EXPECT_EQ(SI_dbMGetInputLineFrom(in, line), 1);
  EXPECT_STREQ(line, "next");
  EXPECT_EQ(SI_dbMGetInputLineFrom(in, line), 1);  // the end of input ends the last line
  EXPECT_STREQ(line, "last");
  // With nothing left the result is 0 and the buffer holds an empty string, not the previous line.
  EXPECT_EQ(SI_dbMGetInputLineFrom(in, line), 0);
  EXPECT_STREQ(line, "");
  std::fclose(in);
}

}  // namespace
