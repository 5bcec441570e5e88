// Runs the reference script of tests/fixtures/surfaces (numpy and scipy from
// Debian) and hands back the numbers it printed, one per line.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace surf_test {

inline std::vector<double> reference_values(const std::string& arguments) {
  const std::string command =
      std::string("/usr/bin/python3 ") + VX_FIXTURES_DIR + "/surfaces/texture_filter_reference.py " + arguments;
  std::vector<double> values;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  char line[128];
  while (std::fgets(line, sizeof line, pipe)) values.push_back(std::strtod(line, nullptr));
  pclose(pipe);
  return values;
}

}  // namespace surf_test
