// Helpers of the export framework tests: a toolkit started per test with a
// handler that keeps every report, and fake exporters that record what
// they were handed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/export/export_registry.h"
#include "toolkit/runtime/lumora.h"

namespace export_test {

using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::find;
using vx_reports::reports;

class Export_Test : public vx_reports::Toolkit_Test {
 protected:
  void TearDown() override {
    for (LdToken* token : LX_Export_Format_Tokens()) LX_Register_Exporter(*token, nullptr);
    Lx_Set_User_Interrupt_Handler(nullptr);
    Toolkit_Test::TearDown();
  }
};

}  // namespace export_test
