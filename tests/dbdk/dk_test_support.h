// Helpers of the element file tests: settings put back around each test,
// the kit's diagnostics captured, bytes of a stream, and dk_tool.py (and
// the curve reference) run without a shell.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"
#include "tests/support/python_server.h"

extern char** environ;

namespace dk_test {

namespace fs = std::filesystem;

inline std::vector<unsigned char> bytes_of(const DK_Stream& s) { return s.bytes; }

inline std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs python3 on a script of tests/fixtures/softimage with the arguments,
// its standard output into out_path; the exit status, -1 when it did not run.
inline int run_script(const std::string& script, const std::vector<std::string>& arguments,
                      const std::string& out_path) {
  // Debian's python3, which has numpy.
  std::vector<std::string> words = {"/usr/bin/python3", std::string(VX_FIXTURES_DIR) + "/softimage/" + script};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each test starts from the kit's start values, its diagnostics captured,
// with a scratch folder of its own.
class Dk_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    DK_settingsReset();
    messages_ = std::tmpfile();
    DK_option.stream = messages_;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch_ = fs::temp_directory_path() / ("vx_dbdk_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    DK_settingsReset();
    if (messages_) std::fclose(messages_);
    fs::remove_all(scratch_);
  }
  // What the kit printed since the last call.
  std::string messages() {
    std::fflush(messages_);
    std::rewind(messages_);
    std::string text;
    for (int c; (c = std::fgetc(messages_)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(messages_);
    messages_ = std::tmpfile();
    DK_option.stream = messages_;
    return text;
  }
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }
  // dk_tool.py, one Python for the test program.
  static vx_test::Python_Server& tool_server() {
    return vx_test::Python_Server::of(std::string(VX_FIXTURES_DIR) + "/softimage/dk_tool.py");
  }
  // dk_tool.py with the arguments; its standard output as text.
  std::string tool(const std::vector<std::string>& arguments) {
    const std::string out = path("tool.out");
    EXPECT_EQ(tool_server().run(arguments, out), "status 0") << "dk_tool.py " << arguments[0];
    return read_text(out);
  }
  // The bytes dk_tool.py writes for a listing.
  std::vector<unsigned char> tool_write(const std::string& listing) {
    const std::string in = path("listing.json"), out = path("tool.bin");
    std::ofstream(in) << listing;
    EXPECT_EQ(tool_server().run({"write", in, out}, path("tool.out")), "status 0")
        << "dk_tool.py writing " << listing;
    return read_file(out);
  }

  std::FILE* messages_ = nullptr;
  fs::path scratch_;
};

}  // namespace dk_test
