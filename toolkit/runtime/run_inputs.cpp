// The run's input and output files by identity (run_inputs.h).
#include "toolkit/runtime/run_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <tuple>

#include "toolkit/runtime/api/lx_report.h"

namespace {

// Device, inode and the inode's change time: an inode freed and given to
// a new file is another file.
using File_Id = std::tuple<dev_t, ino_t, time_t, long>;

std::mutex inputs_lock;
std::set<File_Id> inputs;
std::set<File_Id> outputs;
std::vector<std::string> output_paths;  // in the order written
std::atomic<int> refused{0};
std::vector<std::string> input_folders;

bool identify(const std::string& path, File_Id* id) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return true;
}

}  // namespace

void LX_Note_Run_Input(const std::string& path) {
  File_Id id;
  if (!identify(path, &id)) return;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  inputs.insert(id);
}

void LX_Note_Run_Side_Input(const std::string& path) {
  File_Id id;
  if (!identify(path, &id)) return;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  if (!outputs.contains(id)) inputs.insert(id);
}

void LX_Note_Run_Output(const std::string& path) {
  File_Id id;
  const bool known = identify(path, &id);
  const std::lock_guard<std::mutex> hold(inputs_lock);
  output_paths.push_back(path);
  if (known) outputs.insert(id);
}

bool LX_Is_Run_Input(const std::string& path) {
  File_Id id;
  if (!identify(path, &id)) return false;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return inputs.contains(id);
}

bool LX_Is_Run_Output(const std::string& path) {
  File_Id id;
  if (!identify(path, &id)) return false;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return outputs.contains(id);
}

std::size_t LX_Run_Output_Count() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return output_paths.size();
}

std::vector<std::string> LX_Run_Outputs_Since(std::size_t first) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  if (first >= output_paths.size()) return {};
  return {output_paths.begin() + static_cast<std::ptrdiff_t>(first), output_paths.end()};
}

bool LX_Refuse_Run_Input_As_Output(const std::string& path, const char* caller) {
  if (!LX_Is_Run_Input(path)) return false;
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_IS_INPUT", caller, path.c_str());
  LX_Count_Refused_Output();
  return true;
}

void LX_Count_Refused_Output() { refused.fetch_add(1); }

int LX_Refused_Outputs() { return refused.load(); }

void LX_Forget_Run_Inputs() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  inputs.clear();
  outputs.clear();
  output_paths.clear();
  input_folders.clear();
  refused.store(0);
}

void LX_Note_Input_Folder(const std::string& file) {
  if (file.empty()) return;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(file, ec);
  if (ec) return;
  const std::string folder = whole.lexically_normal().parent_path().string();
  const std::lock_guard<std::mutex> hold(inputs_lock);
  if (std::find(input_folders.begin(), input_folders.end(), folder) == input_folders.end())
    input_folders.push_back(folder);
}

std::vector<std::string> LX_Input_Folders() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return input_folders;
}

void LX_Forget_Input_Folders() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  input_folders.clear();
}
