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

#include "tests/support/report_capture.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_io_file.h"

namespace export_io_test {

using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::reports;

class Export_IO_Test : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    saved_style_ = line_ending_style;
    line_ending_style = 1;
  }
  void TearDown() override {
    line_ending_style = saved_style_;
    Toolkit_Test::TearDown();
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
