// Every seed of the image fuzz corpus goes through the harness: a crash or
// a sanitizer report fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ImageFuzzCorpus, EverySeedRunsThroughTheHarness) {
  const std::filesystem::path dir = std::filesystem::path(VX_FUZZ_CORPUS_DIR) / "images";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
    // The seed cut in half must be handled as well.
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size() / 2);
    ++seeds;
  }
  EXPECT_GE(seeds, 20);
}
