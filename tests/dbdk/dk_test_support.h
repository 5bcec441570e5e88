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

// dk_tool.py, started once for the test program and fed one command a
// line ("dk_tool.py serve"), where a Python a command took longer than the
// comparisons.
class Tool_Writer {
 public:
  static Tool_Writer& instance() {
    static Tool_Writer writer;
    return writer;
  }
  // Runs dk_tool.py with the arguments, its standard output into
  // out_path; "status N", or why it did not run.
  std::string run(const std::vector<std::string>& arguments, const std::string& out_path) {
    if (!to_ || !from_) return "dk_tool.py serve did not start";
    std::string line = out_path;
    for (const std::string& a : arguments) line += "\t" + a;
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    char answer_line[4096];
    if (!std::fgets(answer_line, sizeof answer_line, from_)) return "dk_tool.py serve ended";
    std::string answer(answer_line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

 private:
  Tool_Writer() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]), ::close(in[1]);
      return;
    }
    std::string script = std::string(VX_FIXTURES_DIR) + "/softimage/dk_tool.py";
    std::string python = "/usr/bin/python3", serve = "serve";
    char* argv[] = {python.data(), script.data(), serve.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]);
    if (spawned != 0) {
      ::close(in[1]), ::close(out[0]);
      pid_ = 0;
      return;
    }
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Tool_Writer() {
    if (to_) std::fclose(to_);  // the end of its input ends it
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid_ = 0;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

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
  // dk_tool.py with the arguments; its standard output as text.
  std::string tool(const std::vector<std::string>& arguments) {
    const std::string out = path("tool.out");
    EXPECT_EQ(Tool_Writer::instance().run(arguments, out), "status 0") << "dk_tool.py " << arguments[0];
    return read_text(out);
  }
  // The bytes dk_tool.py writes for a listing.
  std::vector<unsigned char> tool_write(const std::string& listing) {
    const std::string in = path("listing.json"), out = path("tool.bin");
    std::ofstream(in) << listing;
    EXPECT_EQ(Tool_Writer::instance().run({"write", in, out}, path("tool.out")), "status 0")
        << "dk_tool.py writing " << listing;
    return read_file(out);
  }

  std::FILE* messages_ = nullptr;
  fs::path scratch_;
};

}  // namespace dk_test
