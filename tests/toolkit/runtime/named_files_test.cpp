// Files an input names are read only when they are regular files: a device
// or a named pipe is refused without waiting on it, by the named-file open,
// the bounded file reader and the search along the search paths alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/filenames.h"

namespace fs = std::filesystem;

namespace {

using rt_test::ScopedEnv;
using rt_test::TempDir;

class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    regular = tmp.write("plain.mtl", "newmtl a\n");
    fs::create_directories(tmp.path() / "folder.mtl");
    // A pipe nobody writes to: an open that waits on it would never end.
    ASSERT_EQ(::mkfifo((tmp.path() / "pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (tmp.path() / "zero.mtl").c_str()), 0);
  }
  void TearDown() override { LX_Delete_Env(); }
  std::string at(const char* name) const { return (tmp.path() / name).string(); }

  TempDir tmp;
  std::string regular;
};

TEST_F(NamedFiles, OnlyRegularFilesOpen) {
  std::string why;
  FILE* f = LX_Open_Named_File(regular.c_str(), "r", &why);
  ASSERT_NE(f, nullptr) << why;
  char text[9] = {};
  EXPECT_EQ(std::fread(text, 1, 8, f), 8u);
  EXPECT_STREQ(text, "newmtl a");
  std::fclose(f);
  EXPECT_TRUE(why.empty());

  struct Case {
    const char* name;
    int error;
    std::string why;
  } cases[] = {
      {"pipe.mtl", EINVAL, "it is a named pipe, not a regular file"},
      {"zero.mtl", EINVAL, "it is a character device, not a regular file"},
      {"folder.mtl", EISDIR, std::strerror(EISDIR)},
      {"missing.mtl", ENOENT, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(LX_Open_Named_File(at(c.name).c_str(), "r", &why), nullptr);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(why, c.why);
    EXPECT_FALSE(LX_Is_Regular_File(at(c.name).c_str()));
    LX_File_Reader reader;
    EXPECT_FALSE(reader.Open(at(c.name).c_str()));
  }
  EXPECT_TRUE(LX_Is_Regular_File(regular.c_str()));
  LX_File_Reader reader;
  EXPECT_TRUE(reader.Open(regular.c_str()));
  EXPECT_EQ(reader.Size(), 9u);
}

// A search passes over a pipe or a device of the name, as over a missing
// file, and goes on to the next folder.
TEST_F(NamedFiles, TheSearchPassesOverWhatIsNoRegularFile) {
  fs::create_directories(tmp.path() / "first");
  ASSERT_EQ(::mkfifo((tmp.path() / "first" / "lib.mtl").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/urandom", (tmp.path() / "first" / "map.tga").c_str()), 0);
  const std::string library = tmp.write("second/lib.mtl");
  const std::string map = tmp.write("second/MAP.TGA");
  Lx_Set_Environment("LM_SEARCHPATH_NAMED", (at("first") + ";" + at("second")).c_str());
  std::string found;
  FILE* f = LX_Search_Open_File("lib.mtl", "r", 0, "LM_SEARCHPATH_NAMED", &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(found, library);
  f = LX_Search_Open_File_Any_Case("map.tga", "rb", 0, "LM_SEARCHPATH_NAMED", &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(found, map);
  EXPECT_EQ(LX_Search_Open_File(at("pipe.mtl").c_str(), "r", 0, nullptr, &found), nullptr);
}

// The kernel's files say they are regular and may never end: they are
// refused as a device is, by the open, the test and the bounded reader.
TEST_F(NamedFiles, KernelFilesAreRefused) {
  std::string why;
  errno = 0;
  EXPECT_EQ(LX_Open_Named_File("/proc/self/pagemap", "rb", &why), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(why, "it is a file of the kernel (proc), not a regular file");
  EXPECT_FALSE(LX_Is_Regular_File("/proc/self/pagemap", &why));
  EXPECT_EQ(why, "it is a file of the kernel (proc), not a regular file");
  LX_File_Reader reader;
  EXPECT_FALSE(reader.Open("/proc/cpuinfo"));
  // Through a link too.
  ASSERT_EQ(::symlink("/proc/self/pagemap", at("pm.mtl").c_str()), 0);
  EXPECT_EQ(LX_Open_Named_File(at("pm.mtl").c_str(), "r", &why), nullptr);
  EXPECT_EQ(why, "it is a file of the kernel (proc), not a regular file");
}

// A bound is the size no real file of the reader's kind reaches: a larger
// file is refused, and one that reads on past its bound (a file system
// that reports sizes it does not hold; here a file that grows after it
// was opened) fails the read there. A file of the bound's size reads whole.
TEST_F(NamedFiles, ReadsStopAtTheBound) {
  std::string why;
  errno = 0;
  EXPECT_EQ(LX_Open_Named_File(regular.c_str(), "r", &why, 8), nullptr);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(why, "it holds 9 bytes, more than any file of its kind");

  FILE* whole = LX_Open_Named_File(regular.c_str(), "r", &why, 9);
  ASSERT_NE(whole, nullptr) << why;
  char text[32] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, whole), 9u);
  EXPECT_EQ(std::ferror(whole), 0);
  EXPECT_STREQ(text, "newmtl a\n");
  // Seeks move the bound's count with them.
  EXPECT_EQ(std::fseek(whole, 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(whole), 9);
  EXPECT_EQ(std::fseek(whole, 7, SEEK_SET), 0);
  EXPECT_EQ(std::fread(text, 1, sizeof text, whole), 2u);
  std::fclose(whole);

  const std::string growing = tmp.write("growing.mtl", "newmtl a\n");
  FILE* f = LX_Open_Named_File(growing.c_str(), "r", &why, 16);
  ASSERT_NE(f, nullptr) << why;
  {
    std::ofstream more(growing, std::ios::app);
    more << std::string(100, 'x');
  }
  errno = 0;
  const std::size_t got = std::fread(text, 1, sizeof text, f);
  EXPECT_LE(got, 16u);
  EXPECT_NE(std::ferror(f), 0);
  EXPECT_EQ(errno, EFBIG);
  std::fclose(f);
}

}  // namespace
