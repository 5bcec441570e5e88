// Error-report capture shared by the test binaries: the reports kept by a
// test's handler, the handlers (keeping only, or leaving a fatal report by
// exception as an importer's handler does), queries on the kept reports, a
// scoped handler and a fixture with a started toolkit whose reports are kept.
// The test folders' own support headers bring these names into their
// namespaces.
#pragma once
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"

namespace vx_reports {

struct Report {
  int type;
  std::string key;
  std::string text;
};

// One list per test binary; each fixture clears it when it starts.
inline std::vector<Report>& reports() {
  static std::vector<Report> r;
  return r;
}

// Keeps the report only.
inline void record(LdErrorReport* r) {
  reports().push_back({r->type, r->label ? r->label : "", r->text ? r->text : ""});
}

// Keeps the report; a fatal one leaves by exception, so the test goes on.
inline void capture(LdErrorReport* r) {
  record(r);
  if (r->type == LX_FATAL) throw LX_Abort(r->label ? r->label : "", r->text ? r->text : "");
}

// Forgets the kept reports and routes new ones to handler.
inline void start_capture(LX_Error_Handler handler = capture) {
  reports().clear();
  Lv_Error_Handler = handler;
}

inline int count(const std::string& key) {
  int n = 0;
  for (const auto& r : reports()) n += r.key == key;
  return n;
}

// The first report of that key, or null.
inline const Report* find(const std::string& key) {
  for (const auto& r : reports())
    if (r.key == key) return &r;
  return nullptr;
}

inline bool reported(const std::string& key) { return find(key) != nullptr; }

// The severity of the first report of that key, 0 when none.
inline int severity_of(const std::string& key) {
  const Report* r = find(key);
  return r ? r->type : 0;
}

enum class Join {
  blank_after_each,  // "A B "
  blank_between,     // "A B"
};

// Keys of the reports above severity `above`, in order. Notices without a
// key are left out when skip_unnamed.
inline std::string key_list(Join join, int above = INT_MIN, bool skip_unnamed = false) {
  std::string all;
  for (const auto& r : reports()) {
    if (r.type <= above || (skip_unnamed && r.key.empty())) continue;
    if (join == Join::blank_after_each)
      all += r.key + " ";
    else
      all += (all.empty() ? "" : " ") + r.key;
  }
  return all;
}

// Installs a capturing handler for one scope and puts the previous back.
class Capture {
 public:
  explicit Capture(bool throw_on_fatal = false) : saved_(Lv_Error_Handler) {
    start_capture(throw_on_fatal ? capture : record);
  }
  ~Capture() { Lv_Error_Handler = saved_; }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<Report>& all() const { return reports(); }
  int count(const std::string& key) const { return vx_reports::count(key); }

 private:
  LX_Error_Handler saved_;
};

// A toolkit started for each test with its reports kept, reset after.
// Fixtures with more to set up extend SetUp/TearDown and call these.
class Toolkit_Test : public ::testing::Test {
 protected:
  explicit Toolkit_Test(LX_Error_Handler handler = capture) : handler_(handler) {}
  void SetUp() override {
    Lx_Initialize(nullptr, nullptr);
    start_capture(handler_);
  }
  void TearDown() override { Lx_Reset(); }

 private:
  LX_Error_Handler handler_;
};

}  // namespace vx_reports
