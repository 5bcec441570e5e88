// DXF scanning: the importer's description is printed line by line, and the
// temporary file it is written to is private, unpredictable and removed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "translator/frontend/dxf_scan.h"

using vx_test_support::Scratch_Dir;

namespace {

struct Scan_Call {
  std::vector<std::string> names;
  std::string scan_file;
  bool existed = false;
  unsigned mode = 0;
};
std::vector<Scan_Call> calls;
bool fail_scan = false;

void describing_dxf_entry(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  Scan_Call call;
  for (int i = 0; names[i]; ++i) {
    call.names.push_back(names[i]);
    if (std::strcmp(names[i], "scan_file") == 0) call.scan_file = static_cast<const char*>(values[i]);
  }
  struct stat info {};
  call.existed = stat(call.scan_file.c_str(), &info) == 0;
  call.mode = info.st_mode & 0777;
  if (FILE* out = std::fopen(call.scan_file.c_str(), "w")) {
    std::fputs("HEADER section: 3 variables\nENTITIES: 12 lines\n", out);
    std::fputs(std::string(3000, 'L').c_str(), out);  // a last line without a line feed
    std::fclose(out);
  }
  calls.push_back(call);
  *status = fail_scan ? 1 : 0;
}

class DxfScan : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    calls.clear();
    fail_scan = false;
  }
  std::string scan(const Import_Registry& registry, const char* path) {
    testing::internal::CaptureStdout();
    Scan_DXF_File(path, registry);
    return testing::internal::GetCapturedStdout();
  }
  bool temp_dir_is_empty() const { return std::filesystem::is_empty(temp.path); }

  Scratch_Dir temp;
  vx_test_support::Scoped_Env tmpdir{"TMPDIR", temp.path.c_str()};
};

TEST_F(DxfScan, PrintsTheDescriptionAndRemovesThePrivateFile) {
  Import_Registry registry = Default_Import_Registry();
  registry.converters[2].entry = describing_dxf_entry;
  std::string out = scan(registry, "plan.dxf");
  EXPECT_EQ(out, "\n\nDXF file 'plan.dxf' information:\n\tHEADER section: 3 variables\n\tENTITIES: 12 lines\n\t" +
                     std::string(3000, 'L'));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].names, (std::vector<std::string>{"filename", "scan_file"}));
  EXPECT_TRUE(calls[0].existed);       // created before the importer runs
  EXPECT_EQ(calls[0].mode, 0600u);     // readable by its owner only
  EXPECT_TRUE(calls[0].scan_file.starts_with((temp.path / "vx-dxfscan-").string()));
  EXPECT_TRUE(temp_dir_is_empty());

  scan(registry, "plan.dxf");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].scan_file, calls[1].scan_file);
  EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(DxfScan, AFailedScanIsReportedAndLeavesNothingBehind) {
  Import_Registry registry = Default_Import_Registry();
  registry.converters[2].entry = describing_dxf_entry;
  fail_scan = true;
  EXPECT_EQ(scan(registry, "bad.dxf"), "--> Error encountered while scanning DXF file 'bad.dxf'.\n");
  EXPECT_TRUE(temp_dir_is_empty());

  // Without the DXF importer: an entry that says it is not available.
  Import_Registry without = Default_Import_Registry();
  without.converters[2].entry = without.converters[30].entry;  // IGES 4.0, not in this build
  testing::internal::CaptureStderr();
  EXPECT_EQ(scan(without, "any.dxf"), "--> Error encountered while scanning DXF file 'any.dxf'.\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("importer is not available"), std::string::npos);
  EXPECT_TRUE(temp_dir_is_empty());

  // The DXF importer of the build, given a file that is not there.
  testing::internal::CaptureStderr();
  EXPECT_EQ(scan(Default_Import_Registry(), "none.dxf"), "--> Error encountered while scanning DXF file 'none.dxf'.\n");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(temp_dir_is_empty());
}

}  // namespace
