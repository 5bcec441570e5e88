// The keyword table against the Lt_ names the code uses, and the message
// table against the keys the runtime's list and utility code reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/runtime/messages.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every identifier of text that begins with prefix (and stands alone: no
// identifier character right before it), in order.
std::vector<std::string> words_with_prefix(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    if (at > 0 && ident_char(text[at - 1])) continue;
    std::size_t end = at + prefix.size();
    while (end < text.size() && ident_char(text[end])) ++end;
    if (end > at + prefix.size()) out.push_back(text.substr(at, end - at));
  }
  return out;
}

bool is_code(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp" || ext == ".c" || ext == ".def";
}

TEST(KeywordTable, EveryLtNameInTheCodeIsAKeyword) {
  // A plain array: one insert call per keyword makes this file slow to compile.
  static const char* const kKeywordNames[] = {
#define LX_KEYWORD(id, text) "Lt_" #id,
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD
  };
  std::set<std::string> known = {"Lt_CMDSEP", "Lt_CMDEND", "Lt_First_Token", "Lt_Last_Token"};
  known.insert(std::begin(kKeywordNames), std::end(kKeywordNames));

  const fs::path root = VX_SOURCE_DIR;
  std::set<std::string> unknown;
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string leaf = it->path().filename().string();
    // Build trees, hidden folders and the fixtures hold no code of ours.
    if (it->is_directory() && (leaf.rfind("build", 0) == 0 || leaf[0] == '.' || leaf == "fixtures")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !is_code(it->path())) continue;
    ++files;
    const std::string text = read_file(it->path());
    for (const std::string& name : words_with_prefix(text, "Lt_"))
      if (!known.count(name)) unknown.insert(name + " in " + it->path().lexically_relative(root).string());
  }
  EXPECT_GT(files, 20);
  for (const auto& u : unknown) ADD_FAILURE() << "not a keyword: " << u;
}

TEST(MessageTable, KeysOfArgumentListsAndUtilitiesHaveTexts) {
  const char* const files[] = {
      "arg_list.cpp", "arg_parsers.cpp", "arg_channels.cpp", "wildcard.cpp",
      "element_array.cpp", "symtab.cpp", "token_codes.cpp",
  };
  int keys = 0;
  for (const char* f : files) {
    const std::string text = read_file(fs::path(VX_SOURCE_DIR) / "toolkit/runtime" / f);
    ASSERT_FALSE(text.empty()) << f;
    for (const char* prefix : {"\"ERR_", "\"FATAL_", "\"INFO_", "\"OUTERR_"}) {
      for (const std::string& quoted : words_with_prefix(text, prefix)) {
        const std::string key = quoted.substr(1);
        ++keys;
        EXPECT_NE(LX_Builtin_Message(key.c_str()), nullptr) << key << " in " << f;
      }
    }
  }
  EXPECT_GT(keys, 40);
}

}  // namespace
