// Output files written whole or not at all: a temporary name beside the
// target, renamed over it at the end.
#include "toolkit/render/staged_file.h"

#include <cerrno>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

bool LX_Staged_File::open(const std::string& target, const char* caller, bool through_links) {
  discard();
  if (target.empty() || LX_Refuse_Run_Input_As_Output(target, caller)) return false;
  target_ = target;
  caller_ = caller;
  stream_ = replacement_.Create_Stream(target, through_links);
  if (!stream_) replacement_.Report_Failure(caller, target, errno);
  return stream_ != nullptr;
}

bool LX_Staged_File::commit() {
  if (!stream_) return false;
  return replacement_.Close_And_Place(stream_, caller_, target_, true);
}

void LX_Staged_File::discard() {
  if (stream_) REMOTE_FCLOSE(stream_);
  stream_ = nullptr;
  replacement_.Discard();
}
