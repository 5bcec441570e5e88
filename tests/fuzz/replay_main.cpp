// Replays fuzz inputs without libFuzzer: `fuzz_replay HARNESS INPUT...`
// hands every file named after the harness's name, and every file in a
// folder named there (in name order), once to that harness's
// LLVMFuzzerTestOneInput; `fuzz_replay --list` names the harnesses. The
// sanitizers of the build stop the run at the first fault; a run that ends
// says how many inputs it fed. An empty corpus folder is an error, so a
// corpus that went missing does not pass as replayed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/replay_harnesses.h"

namespace {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Replay_Harness* find_harness(const std::string& name) {
  for (std::size_t i = 0; i < kReplayHarnessCount; ++i)
    if (name == kReplayHarnesses[i].name) return &kReplayHarnesses[i];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (std::size_t i = 0; i < kReplayHarnessCount; ++i) std::printf("%s\n", kReplayHarnesses[i].name);
    return 0;
  }
  const Replay_Harness* harness = argc > 1 ? find_harness(argv[1]) : nullptr;
  if (argc > 1 && !harness) {
    std::fprintf(stderr, "replay: no harness %s (--list names them)\n", argv[1]);
    return 1;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path given(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(given, ec)) {
      std::vector<std::filesystem::path> found;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
        if (entry.is_regular_file()) found.push_back(entry.path());
      if (found.empty()) {
        std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
        return 1;
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(given, ec)) {
      inputs.push_back(given);
    } else {
      std::fprintf(stderr, "replay: no file or folder %s\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s HARNESS CORPUS_FOLDER_OR_FILE... | --list\n", argv[0]);
    return 1;
  }
  for (const auto& path : inputs) {
    std::fprintf(stderr, "replay: %s\n", path.string().c_str());
    const std::vector<std::uint8_t> bytes = read_file(path);
    // An empty vector may have no storage; the harness gets a valid pointer.
    static const std::uint8_t none = 0;
    harness->test_one_input(bytes.empty() ? &none : bytes.data(), bytes.size());
  }
  std::printf("replay: %zu inputs, no fault\n", inputs.size());
  return 0;
}
