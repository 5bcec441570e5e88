// An OBJ import short of memory, through the real vx program: the memory
// the object's arrays need is said once, and nothing else is said of the
// file, with the run's status 1 and nothing leaked. vx built
// with AddressSanitizer is held by the sanitizer's allocation limit (an
// allocation above it fails); other builds cannot be held so exactly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_environment.h"
#include "tests/translator/importers/importer_test_support.h"

namespace {

using importer_test::Vx_Run;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class WaveShortOfMemory : public Vx_Run {};

TEST_F(WaveShortOfMemory, TheArraysOfTheObjectAreSaidOnce) {
  // 200000 vertices and as many normals, 2.4 MB each in the object, and
  // one face: the parse fits in 2 MB blocks, the object's arrays do not.
  std::string obj;
  for (int i = 0; i < 200000; ++i) obj += "v 0 0 0\nvn 0 0 1\n";
  obj += "f 1//1 2//2 3//3\n";
  vx_test_support::Write_File(dir / "many.obj", obj);
  const auto r = vx_test_support::Run_Vx(
      {"-o=stl", "-od=out", "many.obj"}, dir.path,
      {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(),
       vx_test::Asan_Options("allocator_may_return_null=1:detect_leaks=1:max_allocation_size_mb=2")});
  if (r.status == 0) GTEST_SKIP() << "vx is not built with AddressSanitizer, whose limit holds it here";
  EXPECT_EQ(r.status, 1);
  const std::string said = r.out + r.err;
  EXPECT_EQ(count_of(said, "ut of memory"), 1u) << said;
  EXPECT_EQ(count_of(said, "WAVE_Output_Parsed_Data(): out of memory allocating 2400000 bytes.\n"), 1u) << said;
  EXPECT_EQ(count_of(said, "Error reading"), 0u) << said;
  EXPECT_EQ(count_of(said, "LeakSanitizer"), 0u) << said;
}

}  // namespace
