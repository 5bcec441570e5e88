// The export road run as a user runs it: vx with a stand-in importer and a
// stand-in Wavefront exporter (the vx_fakes program), through the real
// export driver, Lx_Export and the output files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "frontend_test_support.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Paths are relative to the directory, and subdirectories count as entries of their own, so one
// file in a new folder gives two names: "somewhere somewhere/all.obj". Sorting is needed because
// directory iteration has no fixed order, and the tests compare the whole string to prove that no
// stray file was left.
std::string listing(const fs::path& directory) {
  std::vector<std::string> names;
  // errors.log holds whatever the toolkit reported; it is no output.
  for (const auto& e : fs::recursive_directory_iterator(directory))
    if (e.path().filename() != "errors.log") names.push_back(fs::relative(e.path(), directory).string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

// GoogleTest builds a new fixture for each test, so each starts in its own scratch directory
// holding just the two inputs. The listings expected below count on these.
class ExportProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    Write_File(dir / "a.dxf", "a");
    Write_File(dir / "b.dxf", "b");
  }
  // The environment is taken by value so that the search path can be added to the caller's
  // settings. The program is started in the scratch directory, which lets the tests name inputs
  // and outputs by relative paths.
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments, std::vector<std::string> env = {}) {
    env.push_back("LM_SEARCHPATH_DEFAULT=" + dir.path.string());
    return vx_test_support::Run_Program(VX_FAKES_PROGRAM, arguments, dir.path, env);
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(ExportProgram, EachInputGetsItsOwnOutput) {
  auto r = run({"-o", "wave", "a.dxf", "b.dxf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listing(dir.path), "a.dxf a.obj b.dxf b.obj");
  const std::string a = Read_File(dir / "a.obj");
  // The cube keeps four corners for each of its six faces, 6 * 4 = 24, because no welding was
  // asked for.
  EXPECT_TRUE(contains(a, "o a\n# 24 vertices 6 polygons\n"));
  EXPECT_FALSE(contains(a, "o b\n"));  // the toolkit was restarted between the files
  EXPECT_TRUE(contains(Read_File(dir / "b.obj"), "o b\n"));
  // The exporters' counts come back from Lx_Export and are shown.
  EXPECT_TRUE(contains(r.out, "exported 1 objects, 6 polygons, 0 surfaces, 0 cameras and 0 lights."));
}

TEST_F(ExportProgram, OutputFileGathersEveryInput) {
  auto r = run({"-o", "wave", "-of", "=", "somewhere/all.x", "a.dxf", "b.dxf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The extension given with "-of" gives way to the one of the format, so all.x becomes all.obj,
  // and the missing folder is made on the way.
  EXPECT_EQ(listing(dir.path), "a.dxf b.dxf somewhere somewhere/all.obj");
  const std::string all = Read_File(dir / "somewhere/all.obj");
  EXPECT_TRUE(contains(all, "o a\n"));
  EXPECT_TRUE(contains(all, "o b\n"));
  EXPECT_TRUE(contains(r.out, "exported 2 objects, 12 polygons"));
}

TEST_F(ExportProgram, OutputDirectoryLevelsAreMadeAndExistingOnesKeepTheirMode) {
  // The mode is set by a separate chmod because create_directory alone would leave it to the
  // umask.
  fs::create_directory(dir / "keep");
  ::chmod((dir / "keep").c_str(), 0700);
  auto r = run({"-o", "wave", "-od", "=", "keep/x/y", "a.dxf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "keep/x/y/a.obj"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "keep").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ExportProgram, UnwritableOutputDirectory) {
  std::string target = "/proc";  // takes no new files, not even from root
  // Permission bits do not stop root, so the locked folder serves only for other users.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0500);
    target = (dir / "locked").string();
  }
  auto r = run({"-o", "wave", "-od", "=", target, "a.dxf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "cannot open the output file '" + target + "/a.obj' for writing")) << r.err;
  EXPECT_FALSE(fs::exists(fs::path(target) / "a.obj"));
}

TEST_F(ExportProgram, FailedExportsLeaveNoFile) {
  // The old b.obj stands in the way of the first run only; the listing at the end covers both
  // runs, so each must have cleaned up after itself.
  Write_File(dir / "b.obj", "old");
  // A write past the file size limit fails.
  auto limited = run({"-quiet", "=", "on", "-o", "wave", "a.dxf", "b.dxf"}, {"VX_FAKE_FILE_LIMIT=1000"});
  EXPECT_EQ(limited.status, 1);
  EXPECT_TRUE(contains(limited.err, "writing the output file")) << limited.err;
  // The user asks to stop.
  auto aborted = run({"-o", "wave", "a.dxf"}, {"VX_FAKE_EXPORT=abort"});
  EXPECT_EQ(aborted.status, 1);
  EXPECT_TRUE(contains(aborted.err, "was interrupted; the unfinished file was removed")) << aborted.err;
  EXPECT_EQ(listing(dir.path), "a.dxf b.dxf b.obj");
  EXPECT_EQ(Read_File(dir / "b.obj"), "old");
}

TEST_F(ExportProgram, InterruptRemovesTheHalfWrittenFile) {
  auto r = run({"-o", "wave", "a.dxf"}, {"VX_FAKE_EXPORT=signal"});
  // 128 plus the signal number is the shell's convention for a program ended by a signal, here 128
  // + 2 = 130.
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(listing(dir.path), "a.dxf b.dxf");
}

TEST_F(ExportProgram, PolygonProcessingAndOptionsReachTheExport) {
  // No argument names setup.ini, so its setting can reach a.obj only if the program finds the file
  // by itself.
  Write_File(dir / "setup.ini", "-out-wave-output-vertex-normals = off\n");
  auto r = run({"-weldvertices", "=", "0", "-out-line-ending", "=", "crlf", "-backupfiles", "=", "on", "-o", "wave",
                "a.dxf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A threshold of 0 joins corners at the same place: 24 corners become the cube's 8, which makes
  // 16 welded.
  EXPECT_TRUE(contains(r.out, "\nPolygon processing statistics:\n\t16 vertices welded.\n"));
  const std::string a = Read_File(dir / "a.obj");
  EXPECT_TRUE(contains(a, "o a\n# 8 vertices 6 polygons\n"));
  EXPECT_TRUE(contains(a, "# output_vertex_normals=0\n"));
  EXPECT_TRUE(contains(a, "# backup_files=1\n"));
  EXPECT_TRUE(contains(a, "# line_ending_type=crlf\n"));
}

TEST_F(ExportProgram, DistanceThresholdOfZeroIsRefused) {
  auto r = run({"-out-anim-reduction-distance-threshold", "=", "0", "-o", "wave", "a.dxf"});
  // The refused value ends the program with status 1 before an output file appears.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "'out-anim-reduction-distance-threshold' must be greater than 0.0."));
  EXPECT_FALSE(fs::exists(dir / "a.obj"));
}

}  // namespace
