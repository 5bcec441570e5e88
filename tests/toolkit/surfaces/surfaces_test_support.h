// Test helpers of the surfaces library: a handler that keeps every report
// (a fatal one leaves by exception), a fixture with a freshly initialised
// toolkit whose colour database is the one the build ships, and one with no
// scene for the pure colour operations.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/lumora.h"

namespace surf_test {

using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::reports;

// The keys reported since the last clear, blank-separated (notices without
// a key leave them out).
inline std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between, INT_MIN, true); }

// The build tree: the shipped colour database sits in its runtime folder.
inline std::string binary_dir() {
  const char* dir = std::getenv("VX_BINARY_DIR");
  return dir ? dir : "";
}

// The toolkit initialised with the build tree as working directory, so
// that the default colour-database search path finds the shipped file.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lx_Initialize(nullptr, binary_dir().c_str());
    vx_reports::start_capture();
  }
  void TearDown() override {
    Lv_Error_Handler = Lx_Print_Err_Handler;
    Lx_Reset();
  }
};

// No scene: only the initialised flag, for operations that need none.
class NoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Lv_library_initialized;
    Lv_library_initialized = 1;
    vx_reports::start_capture();
  }
  void TearDown() override {
    Lv_Error_Handler = Lx_Print_Err_Handler;
    Lv_library_initialized = saved_;
  }

 private:
  std::int16_t saved_ = 0;
};

}  // namespace surf_test
