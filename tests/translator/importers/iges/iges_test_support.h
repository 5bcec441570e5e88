// Helpers of the IGES importer tests: small IGES files written from a list
// of entities (as tests/fixtures/iges/make_iges_fixtures.py writes them),
// a file read into its records (kept until the test ends), an import
// through the entry, and the fixtures written by OCCT.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_import.h"

namespace iges_test {

using namespace importer_test;

inline std::string iges_fixture(const std::string& name) { return fixture("iges", name); }

struct Entity {
  int number;
  std::string params;  // with the record delimiter
  int form = 0;
  std::string status = "00000000";
  int line_font = 0;
  int color = 0;
  int lines = -1;  // parameter lines in the directory; -1 the true count
  int transform = 0;  // directory pointer of a 124
  std::string label;
};

inline std::string line(const std::string& data, int width, char section, int sequence) {
  std::string text = data;
  text.resize(static_cast<std::size_t>(width), ' ');
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%7d", section, sequence);
  return text + tail + "\n";
}

inline std::vector<std::string> chunks(const std::string& text, std::size_t width) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); i += width) out.push_back(text.substr(i, width));
  if (out.empty()) out.emplace_back();
  return out;
}

// The Global section's text: the two delimiter fields as given, then the
// usual values joined with the parameter delimiter.
inline std::string global_text(const std::string& delimiters = "1H,,1H;,", char parameter = ',',
                               char record = ';') {
  const std::string p(1, parameter);
  return delimiters + "4Htest" + p + "8Hpart.igs" + p + "2Hvx" + p + "3H1.0" + p + "32" + p + "38" + p + "6" + p +
         "308" + p + "15" + p + "2Hvx" + p + "1." + p + "2" + p + "2HMM" + p + "1" + p + "0.01" + p +
         "15H20261214.120000" + p + "1E-07" + p + "100." + p + "5Htests" + p + "2Hvx" + p + "11" + p + "0" + p +
         "15H20261214.120000" + p + "4Hnone" + record;
}

inline std::string iges_file(const std::vector<Entity>& entities, const std::string& global = global_text(),
                             bool terminate = true) {
  std::string out = line("vx IGES test", 72, 'S', 1);
  const auto g = chunks(global, 72);
  for (std::size_t i = 0; i < g.size(); ++i) out += line(g[i], 72, 'G', static_cast<int>(i + 1));
  std::string directory, parameters;
  int d = 0, p = 0;
  for (std::size_t index = 0; index < entities.size(); ++index) {
    const Entity& e = entities[index];
    const int de = static_cast<int>(2 * index + 1);
    const auto lines = chunks(e.params, 64);
    const int first = p + 1;
    for (const std::string& text : lines) {
      std::string data = text;
      data.resize(64, ' ');
      char pointer[16];
      std::snprintf(pointer, sizeof pointer, " %7d", de);
      parameters += line(data + pointer, 72, 'P', ++p);
    }
    char text[128];
    std::snprintf(text, sizeof text, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", e.number, first, 0, e.line_font, 0, 0, e.transform, 0,
                  e.status.c_str());
    directory += line(text, 72, 'D', ++d);
    std::snprintf(text, sizeof text, "%8d%8d%8d%8d%8d%8s%8s%8s%8d", e.number, 0, e.color,
                  e.lines >= 0 ? e.lines : static_cast<int>(lines.size()), e.form, "", "", e.label.c_str(), 0);
    directory += line(text, 72, 'D', ++d);
  }
  out += directory + parameters;
  if (terminate) {
    char counts[64];
    std::snprintf(counts, sizeof counts, "S%7dG%7dD%7dP%7d", 1, static_cast<int>(g.size()), d, p);
    out += line(counts, 72, 'T', 1);
  }
  return out;
}

class Iges_Test : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    iges_init_import_variables();
    iges_flip_axes = 1;
    iges_verbose = iges_debug = 0;
    iges_report_statistics = 1;
    empty_instances = instances();
  }
  void TearDown() override {
    iges_free_all_files();
    Import_IO_Test::TearDown();
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (dir.path / name).string();
    vx_test_support::Write_File(path, text);
    return path;
  }

  // Reads a file into records as the entry does, without converting it;
  // the status (1 after a fatal message). The records stay for the test.
  int read(const std::string& path) {
    iges_parameter_delimiter = ',';
    iges_record_delimiter = ';';
    iges_record_ended = false;
    iges_nesting = 0;
    iges_main_folder = Import_IO_ExtractBaseFilePath(path.c_str());
    return Import_IO_Run_Import(path.c_str(), Import_IO_Standard_Message_Callback,
                                [&] { return parse_IGES_file(path.c_str(), 0); });
  }
  int read_text(const std::string& text) { return read(write("t.igs", text)); }
  int read_entities(const std::vector<Entity>& entities) { return read_text(iges_file(entities)); }

  // The main file's record and its first parameter record's data.
  iges_file_info* main_file() const { return iges_file_info_list.empty() ? nullptr : iges_file_info_list[0].get(); }
  template <class Record>
  Record* first() const {
    iges_file_info* f = main_file();
    if (!f || f->param_entries.empty()) return nullptr;
    return iges_data_of<Record>(f->param_entries[0].get());
  }

  int import(const std::string& path, std::vector<Option> options = {}) {
    return run_entry(ImportConverter_IGES, path, options);
  }

  bool said(const std::string& part) const { return messages_contain(part); }

  vx_test_support::Scratch_Dir dir;
  int empty_instances = 0;
};

}  // namespace iges_test
