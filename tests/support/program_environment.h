// The environment of a program a test starts, and the search paths of a
// vx run in a test's folder. A program reads the first of two entries of
// one name, so a test's setting replaces the inherited one: the caller's
// TMPDIR must not win over the folder a test names.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vx_test {

// "NAME" of "NAME=value".
inline std::string_view Variable_Name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// `inherited` (this process's environment by default) without its LM_
// variables, which a test names itself, and `settings` ("NAME=value") in
// order, each in place of the entry of its name or after the others: a
// later setting of a name replaces an earlier one too.
inline std::vector<std::string> Program_Environment(const std::vector<std::string>& settings,
                                                    char* const* inherited = environ) {
  std::vector<std::string> entries;
  for (char* const* e = inherited; e && *e; ++e)
    if (!std::string_view(*e).starts_with("LM_")) entries.emplace_back(*e);
  for (const std::string& setting : settings) {
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const std::string& entry) { return Variable_Name(entry) == Variable_Name(setting); });
    if (same != entries.end())
      *same = setting;
    else
      entries.push_back(setting);
  }
  return entries;
}

// "ASAN_OPTIONS=..." for a program a test starts with some options of its
// own (`more`): the caller's options (`inherited`, this process's
// ASAN_OPTIONS by default) come first, so a test that sets some keeps the
// others, and a flag of `more` wins over the caller's of that name.
inline std::string Asan_Options(std::string_view more, const char* inherited = std::getenv("ASAN_OPTIONS")) {
  std::string options = inherited ? inherited : "";
  if (!options.empty() && !more.empty()) options += ':';
  return "ASAN_OPTIONS=" + options.append(more);
}

// The settings of a vx run whose option files (setup.ini, envvar.ini) and
// inputs lie in `folder`, the folder it runs in, then `more` (which may
// replace them: "LM_SEARCHPATH_OBJECTS=models").
inline std::vector<std::string> Vx_Environment(const std::filesystem::path& folder,
                                               std::initializer_list<std::string> more = {}) {
  std::vector<std::string> settings = {"LM_SEARCHPATH_DEFAULT=" + folder.string(), "LM_SEARCHPATH_OBJECTS=."};
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

}  // namespace vx_test
