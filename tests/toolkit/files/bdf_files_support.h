// Helpers of the binary scene file tests: a scratch folder per test, files
// read and written whole, bdf_tool.py run without a shell (its listing
// captured), and a fixture with a started toolkit, the test codecs bound
// and the previous bindings put back afterwards.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bdf_test_codecs.h"
#include "tests/support/python_server.h"
#include "tests/support/report_capture.h"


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

// Runs tests/fixtures/bdf_tool.py with the arguments (in the one Python
// the test program keeps for it); its standard output goes to out_path
// (when given). The exit status, or -1 when it did not run.
inline int run_tool(const std::vector<std::string>& arguments, const std::string& out_path = "") {
  return vx_test::Python_Server::of(std::string(VX_FIXTURES_DIR) + "/bdf_tool.py")
      .status(arguments, out_path.empty() ? "/dev/null" : out_path);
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
