// Test helpers: a handler that keeps every report, a scoped temporary
// directory, scoped changes of an environment variable and of the working
// directory, and a fixture with a current scene.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace rt_test {

struct Report {
  int type;
  std::string key;
  std::string text;
};

inline std::vector<Report>& reports() {
  static std::vector<Report> r;
  return r;
}

inline void capture(LdErrorReport* r) { reports().push_back({r->type, r->label, r->text}); }

// Keeps the report, and leaves a fatal one by exception as an importer's
// handler does, so the program goes on.
inline void capture_and_throw(LdErrorReport* r) {
  capture(r);
  if (r->type == LX_FATAL) throw LX_Abort(r->label, r->text);
}

// Installs the capturing handler for one scope.
class Capture {
 public:
  explicit Capture(bool throw_on_fatal = false) : saved_(Lv_Error_Handler) {
    reports().clear();
    Lv_Error_Handler = throw_on_fatal ? capture_and_throw : capture;
  }
  ~Capture() { Lv_Error_Handler = saved_; }
  const std::vector<Report>& all() const { return reports(); }
  int count(const std::string& key) const {
    int n = 0;
    for (const auto& r : reports()) n += r.key == key;
    return n;
  }

 private:
  LX_Error_Handler saved_;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx_rt_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file below the directory, making its folders.
  std::string write(const std::string& relative, const std::string& content = "x") const {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

// Sets (or with null unsets) a process environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Changes the working directory for one scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// A current scene for one test, as a client has after Lx_Initialize. The
// runtime's other tests run without one, so it is removed again after.
class WithScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Lv_library_initialized = 0;
    Lx_Initialize(nullptr, nullptr);
  }
  void TearDown() override {
    Lx_Reset();
    while (scene_list) LX_Delete_Scene(scene_list);
    Lv_library_initialized = 1;
    Lv_Error_Handler = Lx_Print_Err_Handler;
  }
};

}  // namespace rt_test
