// Helpers of the export writer tests: the toolkit started with every report
// kept, the line ending set for one test, and the text an Export_IO_File
// wrote to a scratch stream.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_io_file.h"

namespace export_io_test {

struct Report {
  int type;
  std::string key;
  std::string text;
};

inline std::vector<Report>& reports() {
  static std::vector<Report> r;
  return r;
}

inline void capture(LdErrorReport* r) {
  reports().push_back({r->type, r->label, r->text});
  if (r->type == LX_FATAL) throw LX_Abort(r->label, r->text);
}

inline int count(const std::string& key) {
  int n = 0;
  for (const auto& r : reports()) n += r.key == key;
  return n;
}

class Export_IO_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Lx_Initialize(nullptr, nullptr);
    reports().clear();
    Lv_Error_Handler = capture;
    saved_style_ = line_ending_style;
    line_ending_style = 1;
  }
  void TearDown() override {
    line_ending_style = saved_style_;
    Lx_Reset();
  }

 private:
  std::uint8_t saved_style_ = 2;
};

// What `write` put into an attached scratch stream, after Finish.
inline std::string Written(const std::function<void(Export_IO_File&)>& write) {
  FILE* f = std::tmpfile();
  Export_IO_File file;
  file.Attach(f, "scratch", "test()");
  write(file);
  EXPECT_TRUE(file.Finish());
  std::string out;
  std::rewind(f);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
  std::fclose(f);
  return out;
}

}  // namespace export_io_test
