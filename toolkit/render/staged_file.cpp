// Output files written whole or not at all: a temporary name beside the
// target, renamed over it at the end.
#include "toolkit/render/staged_file.h"

#include <filesystem>
#include <system_error>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

namespace {

std::string part_name(const std::string& target) { return target + ".part"; }

}  // namespace

bool LX_Staged_File::open(const std::string& target, const char* caller) {
  discard();
  if (target.empty() || LX_Refuse_Run_Input_As_Output(target, caller)) return false;
  target_ = target;
  stream_ = REMOTE_FOPEN(part_name(target).c_str(), "w");
  return stream_ != nullptr;
}

bool LX_Staged_File::commit() {
  if (!stream_) return false;
  const bool written = REMOTE_FERROR(stream_) == 0;
  const bool closed = REMOTE_FCLOSE(stream_) == 0;
  stream_ = nullptr;
  std::error_code error;
  if (written && closed) std::filesystem::rename(part_name(target_), target_, error);
  if (written && closed && !error) {
    LX_Note_Run_Output(target_);
    return true;
  }
  std::filesystem::remove(part_name(target_), error);
  return false;
}

void LX_Staged_File::discard() {
  if (!stream_) return;
  REMOTE_FCLOSE(stream_);
  stream_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(part_name(target_), ignored);
}
