// Replays the Lumscript fuzz corpus through the fuzz harness, so a fault
// the fuzzer once found stays found. (The fuzz framework's corpus replay
// takes this over where it is built.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(LumscriptCorpus, EveryInputRunsToItsEnd) {
  const std::filesystem::path corpus = std::filesystem::path(VX_SOURCE_DIR) / "tests/fuzz/corpus/lumscript";
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 5u);
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const std::uint8_t none = 0;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
