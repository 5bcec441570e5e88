// The seed corpus of the binary scene file fuzz harness, replayed through
// the harness itself (tests/fuzz/harnesses/fuzz_bdf.cpp) under the test
// build's sanitizers, until the fuzzing framework replays every corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(BdfFuzzCorpus, EverySeedReplays) {
  const std::filesystem::path folder = std::filesystem::path(VX_SOURCE_DIR) / "tests/fuzz/corpus/bdf";
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    const std::vector<unsigned char> bytes = bdf_files::read_bytes(seed.string());
    static const std::uint8_t none = 0;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size()), 0);
  }
  Lx_Reset();
}

}  // namespace
