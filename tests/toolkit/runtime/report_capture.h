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

#include "tests/support/current_folder.h"
#include "tests/support/report_capture.h"
#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace rt_test {

using vx_reports::Capture;  // for one scope; Capture(true) leaves a fatal report by exception
using vx_reports::Report;
using vx_reports::reports;

// Here the plain handler only keeps the report.
inline void capture(LdErrorReport* r) { vx_reports::record(r); }

// Keeps the report, and leaves a fatal one by exception as an importer's
// handler does, so the program goes on.
inline void capture_and_throw(LdErrorReport* r) { vx_reports::capture(r); }

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx_rt_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    live().push_back({path_, ::getpid()});
  }
  ~TempDir() {
    remove(path_);
    std::erase_if(live(), [this](const Folder& f) { return f.path == path_; });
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
  static void remove(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
  }
  // The folders not yet removed: a death test's child ends by exit() with
  // its fixture's folder still there, so each process removes its own at
  // exit (a forked child leaves its parent's alone).
  struct Folder {
    std::filesystem::path path;
    pid_t owner;
  };
  static std::vector<Folder>& live() {
    static std::vector<Folder>* folders = [] {
      std::atexit([] {
        for (const Folder& f : live())
          if (f.owner == ::getpid()) remove(f.path);
      });
      return new std::vector<Folder>;
    }();
    return *folders;
  }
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
using ScopedCwd = vx_test_support::Current_Directory;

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
