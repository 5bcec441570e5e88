// Output files written whole or not at all: a temporary name beside the
// target, renamed over it at the end.
#include "toolkit/render/staged_file.h"

#include <cerrno>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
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
  // The buffer goes out before the stream closes, so that a write that
  // fails says why (a full disk, a size limit).
  errno = 0;
  const bool written = REMOTE_FFLUSH(stream_) == 0 && REMOTE_FERROR(stream_) == 0;
  int error = errno;
  const bool closed = REMOTE_FCLOSE(stream_) == 0;
  if (!error) error = errno;
  stream_ = nullptr;
  if (!written || !closed) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller_, target_.c_str(), std::strerror(error ? error : EIO));
  } else if (!replacement_.Place(caller_, target_)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", caller_, target_.c_str(), std::strerror(errno));
  } else {
    return true;
  }
  replacement_.Discard();
  return false;
}

void LX_Staged_File::discard() {
  if (stream_) REMOTE_FCLOSE(stream_);
  stream_ = nullptr;
  replacement_.Discard();
}
