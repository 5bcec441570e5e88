// The chunked word source: words with their numbers, lines and byte
// positions as the word reader gives them, and records that run past the
// words at hand read again, whole, once the next chunk is in; and the
// number words every text importer shares.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/chunk_words.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/common/word_reader.h"

namespace {

using vx_test_support::Write_File;

// Every record read, one a line: each word as its first byte, its line,
// where it ends, the bytes after it, its number in the file and the
// numbers it reads as. A record is `record_words` words (fewer at the
// end); a word starting with '#' ends it and skips the rest of its line.
std::string read_records(const std::string& text, std::size_t chunk_bytes, std::size_t record_words) {
  vx_test_support::Scratch_Dir dir;
  Write_File(dir / "words.txt", text);
  LX_File_Reader file;
  EXPECT_TRUE(file.Open((dir / "words.txt").string().c_str()));
  LX_Skip_Byte_Order_Mark(file);
  Import_Word_Source source(file.Position(), file.Size());
  LX_Set_Text_Chunk_Bytes(chunk_bytes);
  std::string out;
  Import_Read_Chunk_Words(file, "test", source, [&] {
    std::string record;
    for (std::size_t i = 0; i < record_words; ++i) {
      const Import_Word* w = source.Next();
      if (!w) break;
      if (w->first == '#') {
        source.Skip_Line();
        break;
      }
      record += std::string(1, w->first) + "@" + std::to_string(source.Line()) + ":" +
                std::to_string(source.Position()) + "+" + std::to_string(source.Remaining()) + "#" +
                std::to_string(source.Index());
      if (w->forms & Import_Word::kFinite) record += " f" + std::to_string(w->number);
      if (w->forms & Import_Word::kWhole) record += " i" + std::to_string(source.Whole());
      record += ", ";
    }
    if (!source.Waiting()) out += record + "\n";
  }, [](const LX_Text_Chunk&) {});
  LX_Set_Text_Chunk_Bytes(0);
  return out;
}

TEST(ChunkWords, WordsLinesPositionsAndNumbers) {
  // CR, LF and CR LF end lines; \v and \f are blanks; a byte-order mark
  // counts in the positions but holds no word.
  const std::string text = "\xEF\xBB\xBFp +3\r\n1e39 -7\v2.5\fx\r\r# skipped 1 2\n\ninf 9";
  const std::string expected =
      "p@1:4+40#0, +@1:7+37#1 f3.000000 i3, \n"
      "1@2:13+31#2, -@2:16+28#3 f-7.000000 i-7, \n"
      "2@2:20+24#4 f2.500000, x@2:22+22#5, \n"
      "\n"
      "i@6:42+2#10, 9@6:44+0#11 f9.000000 i9, \n";
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(read_records(text, chunk, 2), expected);
  }
}

// Whole numbers beyond what a float holds exactly keep every digit.
TEST(ChunkWords, WholeNumbersOfAnySize) {
  const struct {
    const char* word;
    const char* numbers;
  } cases[] = {
      {"16777216", " f16777216.000000 i16777216"},
      {"-16777217", " f-16777216.000000 i-16777217"},
      {"9223372036854775807", " f9223372036854775808.000000 i9223372036854775807"},
      {"-9223372036854775808", " f-9223372036854775808.000000 i-9223372036854775808"},
      {"9223372036854775808", " f9223372036854775808.000000"},
      {"1e3", " f1000.000000"},
      {"-0", " f-0.000000 i0"},
  };
  for (const auto& c : cases) {
    const std::string out = read_records(std::string("1 ") + c.word + " 2", 0, 3);
    const std::size_t at = out.find(", ") + 2;
    const std::size_t numbers = out.find(' ', at);
    EXPECT_EQ(out.substr(numbers, out.find(',', numbers) - numbers), c.numbers) << c.word << ": " << out;
  }
}

TEST(ChunkWords, RecordsRunOverChunksAndSkipTheRestOfALine) {
  const std::string text = "a b c\nd\ne # f g\nh i\nj";
  const std::string expected = read_records(text, 0, 3);
  EXPECT_EQ(expected.substr(0, 6), "a@1:1+") << expected;
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}})
    EXPECT_EQ(read_records(text, chunk, 3), expected) << chunk;
  // The comment ends its record and passes over the rest of its line.
  EXPECT_NE(expected.find("h@4:"), std::string::npos) << expected;
  EXPECT_EQ(expected.find("f@"), std::string::npos) << expected;
}

TEST(ChunkWords, BlanksAreTheWordReadersBlanks) {
  for (int c = 0; c < 256; ++c) {
    const std::string text = std::string("a") + static_cast<char>(c) + "b";
    const bool blank = read_records(text, 0, 1).find("b@") != std::string::npos;
    EXPECT_EQ(blank, Import_Is_Space(static_cast<unsigned char>(c))) << c;
  }
}

}  // namespace

namespace {

// Decimal words of every shape, read by the fast path or by from_chars:
// the same float to the bit as from_chars gives, and no number where it
// gives none.
TEST(NumberWords, FloatsAreFromCharsFloatsToTheBit) {
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  const char* const signs[] = {"", "-", "+"};
  const char* const exponents[] = {"", "e", "E+", "e-", "e+0", "e-4"};
  for (int i = 0; i < 200000; ++i) {
    std::string word = signs[next() % 3];
    const unsigned before = next() % 12, after = next() % 12;
    for (unsigned k = 0; k < before; ++k) word += static_cast<char>('0' + next() % 10);
    if (next() % 4) word += '.';
    for (unsigned k = 0; k < after; ++k) word += static_cast<char>('0' + next() % 10);
    if (next() % 3 == 0) {
      word += exponents[next() % 6];
      if (next() % 4) word += std::to_string(next() % 40);
    }
    std::string_view text = word;
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    float expected = 0.0f;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (error == std::errc::result_out_of_range) continue;  // the scanner's own rule, tested with the NFF words
    const bool number = !text.empty() && text[0] != '+' && error == std::errc() && stop == text.data() + text.size();
    float value = 0.0f;
    ASSERT_EQ(Import_Parse_Float(word, &value), number) << word;
    if (number) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected)) << word;
    }
  }
}

}  // namespace
