// Helpers of the binary scene file tests: a scratch folder per test, files
// read and written whole, bdf_tool.py run without a shell (its listing
// captured), and a fixture with a started toolkit, the test codecs bound
// and the previous bindings put back afterwards.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bdf_test_codecs.h"
#include "tests/support/report_capture.h"

extern char** environ;

namespace bdf_files {

namespace fs = std::filesystem;

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs tests/fixtures/bdf_tool.py with the arguments; its standard output
// goes to out_path (when given). The exit status, or -1 when it did not run.
// Debian's python3, as the other fixture scripts: one found first on the
// search path (a version manager's shim) may take ten times as long to start.
inline int run_tool(const std::vector<std::string>& arguments, const std::string& out_path = "") {
  std::vector<std::string> words = {"/usr/bin/python3", std::string(VX_FIXTURES_DIR) + "/bdf_tool.py"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The listing of a file as bdf_tool.py dumps it with the test codecs'
// types, without its header line; "" when the dump fails.
inline std::string dump(const std::string& path, const std::string& scratch) {
  const std::string out = scratch + "/dump.txt";
  if (run_tool({"dump", "--types", bdf_test::kToolTypes, path}, out) != 0) return "";
  const std::string text = read_text(out);
  const std::size_t first = text.find('\n');
  return first == std::string::npos ? "" : text.substr(first + 1);
}

class Bdf_Test : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    for (std::size_t i = 0; i < 3; ++i) saved_[i] = LX_BDF_Codec_Of(kOpcodes[i]);
    bdf_test::register_codecs();
    bdf_test::options_read() = {};
    scratch_ = fs::path(::testing::TempDir()) /
               ("vx-bdf-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) LX_BDF_Register_Codec(kOpcodes[i], saved_[i].read, saved_[i].write);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    Toolkit_Test::TearDown();
  }
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }
  std::string scratch() const { return scratch_.string(); }

  struct Tool_File {
    std::string name;
    std::string listing;
    std::vector<std::string> options;
  };
  // Makes files of listings with one run of bdf_tool.py; their paths.
  std::vector<std::string> tool_files(const std::vector<Tool_File>& files) {
    std::string batch;
    std::vector<std::string> paths;
    for (const Tool_File& f : files) {
      paths.push_back(path(f.name));
      batch += "=== " + paths.back();
      for (const std::string& o : f.options) batch += " " + o;
      batch += "\n" + f.listing + "\n";
    }
    write_text(path("batch.txt"), batch);
    EXPECT_EQ(run_tool({"batch", path("batch.txt")}), 0) << batch;
    return paths;
  }
  std::string tool_file(const std::string& name, const std::string& listing,
                        const std::vector<std::string>& options = {}) {
    return tool_files({{name, listing, options}})[0];
  }

  static constexpr std::uint16_t kOpcodes[3] = {1000, 1052, 1030};

 private:
  LX_BDF_Codec saved_[3] = {};
  fs::path scratch_;
};

}  // namespace bdf_files
