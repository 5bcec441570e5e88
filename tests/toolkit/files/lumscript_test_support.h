// Helpers of the Lumscript tests: a started toolkit with its reports kept
// (a fatal one leaves by exception, as in a host that keeps running), a
// script callback that keeps what it is sent, runs of command texts and
// script files, and a scratch folder for script files.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/lumora.h"

namespace ls_test {

using vx_reports::count;
using vx_reports::find;
using vx_reports::reported;
using vx_reports::reports;

// What the script callback received.
struct Callback_Log {
  std::string text;        // every kind-0 text, in order
  int end_of_lines = 0;    // kind-1 notices
  std::vector<std::string> files;  // the file name of each kind-0 text ("" outside files)
  std::vector<std::int32_t> lines;  // its line number
  int abort_after = -1;    // answer abort on this kind-0 text (0 = the first), -1 never
  int abort_command_after = -1;  // call Lx_Script_Command(Lt_ABORT) on this text instead
  int texts = 0;
};

inline Callback_Log& log() {
  static Callback_Log l;
  return l;
}

inline void keep(LX_Script_Callback_Record* record, std::int32_t* abort) {
  Callback_Log& l = log();
  if (record->kind == 1) {
    ++l.end_of_lines;
    return;
  }
  l.text += record->text ? record->text : "";
  l.files.push_back(record->file_name ? record->file_name : "");
  l.lines.push_back(record->line_number);
  if (l.abort_after >= 0 && l.texts == l.abort_after) *abort = 1;
  if (l.abort_command_after >= 0 && l.texts == l.abort_command_after) Lx_Script_Command(Lt_ABORT, Lt_CMDEND);
  ++l.texts;
}

// All report texts of a type joined, for searching.
inline std::string report_texts(int type = 0) {
  std::string all;
  for (const auto& r : reports())
    if (type == 0 || r.type == type) all += r.text;
  return all;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Script_Test : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    log() = {};
    Lx_Script_Command(Lt_CBPTR, reinterpret_cast<const void*>(keep), Lt_CMDEND);
    char pattern[] = "/tmp/vx_lumscript_XXXXXX";
    dir = mkdtemp(pattern);
    // Relative script names are found in the scratch folder.
    Lx_Set_Environment("LM_SEARCHPATH_SCRIPTS", (dir.string() + "/").c_str());
  }
  void TearDown() override {
    Toolkit_Test::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  int run(const std::string& text) { return Lx_Script_Command(Lt_EXECUTE, text.c_str(), Lt_CMDEND); }
  int read(const std::string& name) { return Lx_Script_Command(Lt_READ, name.c_str(), Lt_CMDEND); }

  // Writes a script file into the scratch folder; its full path.
  std::string write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path dir;
};

}  // namespace ls_test
