// Texts of the number tests: a number's place in a file's text is marked,
// and the files of every text format are the fixtures with one number
// replaced by the mark, which each case then fills with the word it tries.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "frontend_test_support.h"

namespace number_marks {

// Where the number stands in a case's text (no fixture holds it).
inline const std::string kMark = "%N%";

inline std::string fixture(const std::string& name) {
  return vx_test_support::Read_File(std::filesystem::path(VX_FIXTURES_DIR) / name);
}

// The text with the first `what` after `after` made `with`.
inline std::string replaced(std::string text, const std::string& after, const std::string& what,
                            const std::string& with) {
  const std::size_t at = text.find(what, text.find(after));
  EXPECT_NE(at, std::string::npos) << what;
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The line of the text on which the mark stands.
inline long line_of(const std::string& text) {
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(text.find(kMark)), '\n'));
}

// The text with the word in the place of each mark. On an IGES line (80
// columns, the sequence from column 65 on) the data keeps its 64 columns.
inline std::string with(std::string text, const std::string& word) {
  for (std::size_t at; (at = text.find(kMark)) != std::string::npos;) {
    const std::size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
    text.replace(at, kMark.size(), word);
    if (end - start != 80) continue;
    const std::size_t after = text.find(';', at) + 1;
    if (word.size() > kMark.size())
      text.erase(after, word.size() - kMark.size());
    else
      text.insert(after, kMark.size() - word.size(), ' ');
  }
  return text;
}

}  // namespace number_marks
