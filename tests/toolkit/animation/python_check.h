// Runs a check script of tests/fixtures/animation with the system's python3
// (numpy and scipy come from Debian) and hands back what it printed.
#pragma once
#include <cstdio>
#include <string>

namespace anim_test {

// The script's output; empty when it could not be run or failed to start.
inline std::string run_fixture_script(const std::string& arguments, int* status = nullptr) {
  const std::string command =
      std::string("/usr/bin/python3 ") + VX_FIXTURES_DIR + "/animation/" + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

}  // namespace anim_test
