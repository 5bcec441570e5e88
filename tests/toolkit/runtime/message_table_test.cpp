// The built-in message table against its use: every key the sources pass to
// Lx_Report_Error as a literal has a text, and every text is a printf format
// that takes the caller's name first and never writes through an argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "toolkit/runtime/message_format.h"
#include "toolkit/runtime/messages.h"

namespace fs = std::filesystem;

namespace {

// Keeps the message table and the reporting calls in step by reading the source tree as plain
// text. scan() collects the literal keys with the place of each, and the first test looks each one
// up in the table. The remaining tests check the table itself: its look-up, its formats, and the
// format parser that judges them.
bool is_key_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Literal keys of Lx_Report_Error calls in one source text, with line numbers.
void scan(const std::string& text, const std::string& file, std::map<std::string, std::string>& keys) {
  const std::string call = "Lx_Report_Error";
  for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + call.size())) {
    std::size_t p = at + call.size();
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    // Passes over places where the name is not followed by a call, such as a longer identifier
    // that begins with it.
    if (p >= text.size() || text[p] != '(') continue;
    // Skip the severity: up to the first comma outside parentheses.
    int depth = 0;
    // Starts just past the opening parenthesis. In a call whose first argument is F(a, b), the
    // comma inside F is met at depth 1 and ignored, and the one after it ends the scan.
    for (++p; p < text.size(); ++p) {
      if (text[p] == '(') ++depth;
      else if (text[p] == ')') {
        // A closing parenthesis at depth 0 ends the call before a second argument, and the check
        // after the loop then drops it.
        if (depth-- == 0) break;
      } else if (text[p] == ',' && depth == 0) break;
    }
    if (p >= text.size() || text[p] != ',') continue;
    ++p;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    // A key passed as a variable, or a declaration of the function, has no quote here and cannot
    // be checked.
    if (p >= text.size() || text[p] != '"') continue;
    std::size_t end = p + 1;
    while (end < text.size() && is_key_char(text[end])) ++end;
    // The literal must be closed, not empty, and made of key characters throughout.
    if (end >= text.size() || text[end] != '"' || end == p + 1) continue;
    const std::string key = text.substr(p + 1, end - p - 1);
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    // emplace keeps an existing entry, so a key used in several places is shown with the first one
    // found.
    keys.emplace(key, file + ":" + std::to_string(line));
  }
}

TEST(MessageTable, EveryReportedKeyHasABuiltInText) {
  const fs::path root = VX_SOURCE_DIR;
  std::map<std::string, std::string> keys;
  for (const char* top : {"toolkit", "translator", "metafile3d", "dbdk"}) {
    // Iterating over a directory that does not exist would throw.
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      scan(text.str(), fs::relative(entry.path(), root).string(), keys);
    }
  }
  // If the scan found nothing, the loop below would pass without checking a key, so a minimum
  // count is required.
  EXPECT_GT(keys.size(), 20u);
  for (const auto& [key, where] : keys) EXPECT_NE(LX_Builtin_Message(key.c_str()), nullptr) << key << " at " << where;
}

// Every entry is found under its own key; keys that only share a prefix or
// differ in case find nothing.
TEST(MessageTable, EveryKeyFindsItsOwnText) {
  int count = 0;
  const LX_Message* table = LX_Message_Table(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) EXPECT_EQ(LX_Builtin_Message(table[i].key), table[i].format) << table[i].key;
  const std::string first = table[0].key;
  // Near misses: the empty key, a bare prefix, a real key one character longer and one shorter, a
  // lower-case key, and one that sorts after all letters.
  for (const std::string& absent : {std::string(), std::string("ERR_"), first + "X", first.substr(0, first.size() - 1),
                                    std::string("err_env_0_len"), std::string("~")})
    EXPECT_EQ(LX_Builtin_Message(absent.c_str()), nullptr) << absent;
  EXPECT_EQ(LX_Builtin_Message(nullptr), nullptr);
}

TEST(MessageTable, TextsArePlausibleFormats) {
  int count = 0;
  const LX_Message* table = LX_Message_Table(&count);
  std::map<std::string, int> seen;
  for (int i = 0; i < count; ++i) {
    std::string kinds;
    EXPECT_TRUE(LX_Format_Arguments(table[i].format, &kinds)) << table[i].key;
    // substr also works on an empty string, so a format without arguments fails the comparison and
    // does not throw.
    EXPECT_EQ(kinds.substr(0, 1), "s") << table[i].key << ": the caller's name comes first";
    EXPECT_EQ(++seen[table[i].key], 1) << table[i].key << " has two texts";
  }
}

// Each argument taken gives one letter. %d, %c and %hhx all give i, %% gives none, and a star
// takes an int of its own, so %-*s gives is. Formats with %n, numbered arguments, wide strings, or
// an unfinished or unknown conversion are refused.
TEST(MessageTable, FormatArguments) {
  struct Case {
    const char* format;
    bool ok;
    const char* kinds;
  } cases[] = {
      {"%s: %d %ld %lld %zu %5.2f %Lg %c %p %% %-*s %hhx %.*s", true, "silLzdDipisiis"},
      {"%s%n", false, ""},
      {"%1$s", false, ""},
      {"%ls", false, ""},
      {"%s %", false, ""},
      {"%s %y", false, ""},
      {"no conversions 100%%", true, ""},
  };
  for (const Case& c : cases) {
    std::string kinds;
    EXPECT_EQ(LX_Format_Arguments(c.format, &kinds), c.ok) << c.format;
    if (c.ok) {
      EXPECT_EQ(kinds, c.kinds) << c.format;
    }
  }
  // %d and %i take the same kind of argument, so either may stand for the other.
  EXPECT_TRUE(LX_Format_Compatible("%s says %d", "%s: %i items"));
  // The first format would read three arguments where the second shows that only one is passed.
  EXPECT_FALSE(LX_Format_Compatible("%s%s%s", "%s: one\n"));
  EXPECT_FALSE(LX_Format_Compatible("%s%n", "%s: one\n"));
  EXPECT_TRUE(LX_Format_Compatible("plain words", nullptr));
  // With no format to compare against, only a text that takes no arguments is accepted.
  EXPECT_FALSE(LX_Format_Compatible("%s", nullptr));
}

}  // namespace
