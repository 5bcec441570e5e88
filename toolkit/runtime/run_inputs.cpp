// The run's input files by device and inode (run_inputs.h).
#include "toolkit/runtime/run_inputs.h"

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex inputs_lock;
std::set<std::pair<dev_t, ino_t>> inputs;

}  // namespace

void LX_Note_Run_Input(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  inputs.emplace(st.st_dev, st.st_ino);
}

bool LX_Is_Run_Input(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return inputs.count({st.st_dev, st.st_ino}) != 0;
}

void LX_Forget_Run_Inputs() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  inputs.clear();
}
