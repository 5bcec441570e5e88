// The trueSpace fuzz harness replays its seed corpus (and a few cuts of
// each seed): every input ends in an import status, never in a crash, a
// hang or a leak.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CobFuzzCorpus, EverySeedAndItsCutsImportOrFailCleanly) {
  const fs::path corpus = fs::path(VX_SOURCE_DIR) / "tests/fuzz/corpus/truespace";
  ASSERT_TRUE(fs::is_directory(corpus));
  int seeds = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::vector<std::uint8_t> bytes = read_bytes(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    for (std::size_t cut : {bytes.size() / 2, bytes.size() / 3, std::size_t{30}})
      if (cut < bytes.size()) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), cut), 0);
      }
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}

}  // namespace
