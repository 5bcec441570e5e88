// Output files written whole or not at all: a temporary name beside the
// target, renamed over it at the end.
#include "toolkit/render/staged_file.h"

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
  const bool written = REMOTE_FERROR(stream_) == 0;
  const bool closed = REMOTE_FCLOSE(stream_) == 0;
  stream_ = nullptr;
  if (written && closed && replacement_.Place(caller_, target_)) return true;
  replacement_.Discard();
  return false;
}

void LX_Staged_File::discard() {
  if (stream_) REMOTE_FCLOSE(stream_);
  stream_ = nullptr;
  replacement_.Discard();
}
