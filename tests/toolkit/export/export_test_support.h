// Helpers of the export framework tests: a toolkit started per test with a
// handler that keeps every report, and fake exporters that record what
// they were handed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/export/export_registry.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"

namespace export_test {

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
  reports().push_back({r->type, r->label ? r->label : "", r->text ? r->text : ""});
  if (r->type == LX_FATAL) throw LX_Abort(r->label, r->text);
}

inline int count(const std::string& key) {
  int n = 0;
  for (const auto& r : reports()) n += r.key == key;
  return n;
}

inline const Report* find(const std::string& key) {
  for (const auto& r : reports())
    if (r.key == key) return &r;
  return nullptr;
}

class Export_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Lx_Initialize(nullptr, nullptr);
    reports().clear();
    Lv_Error_Handler = capture;
  }
  void TearDown() override {
    for (LdToken* token : LX_Export_Format_Tokens()) LX_Register_Exporter(*token, nullptr);
    Lx_Set_User_Interrupt_Handler(nullptr);
    Lx_Reset();
  }
};

}  // namespace export_test
