// Output files written under a temporary name and renamed into place, and
// the signal guard that removes unfinished ones when the process is
// interrupted.
#include "toolkit/export/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

namespace {

constexpr int kGuardedSignals[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_unfinished_outputs(int signal_number) {
  LX_Remove_Unfinished_Files();
  // The handler was installed for one delivery (SA_RESETHAND): the signal
  // raised again now takes its default action once this handler returns.
  ::raise(signal_number);
}

}  // namespace

LX_Output_File::~LX_Output_File() { Discard(); }

bool LX_Output_File::Open(const std::string& path, const char* caller, const std::string& shown) {
  Discard();
  caller_ = caller ? caller : "LX_Output_File()";
  path_ = path;
  shown_ = shown.empty() ? path : shown;
  // Renaming onto an input would lose it: vx -o=wave in.obj.
  if (LX_Refuse_Run_Input_As_Output(path, caller_)) return false;
  auto refuse = [&](int error) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller_, shown_.c_str(),
                    std::strerror(error ? error : EIO));
    return false;
  };
  // A device or pipe (/dev/stdout, /dev/full) is written as it is: renaming
  // a new file onto it would replace the device.
  std::error_code status_error;
  const auto kind = std::filesystem::status(path, status_error).type();
  if (!status_error && kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found &&
      kind != std::filesystem::file_type::directory) {
    errno = 0;
    stream_ = REMOTE_FOPEN(path.c_str(), "wb");
    if (!stream_) return refuse(errno);
    direct_ = true;
    return true;
  }
  stream_ = replacement_.Create_Stream(path);
  if (!stream_) return refuse(errno);
  return true;
}

bool LX_Output_File::Good() const { return stream_ && REMOTE_FERROR(stream_) == 0; }

void LX_Output_File::close_stream() {
  if (stream_) REMOTE_FCLOSE(stream_);
  stream_ = nullptr;
}

bool LX_Output_File::Commit() {
  if (!stream_) return false;
  errno = 0;
  const bool flushed = REMOTE_FFLUSH(stream_) == 0 && REMOTE_FERROR(stream_) == 0;
  int error = errno;
  errno = 0;
  const bool closed = REMOTE_FCLOSE(stream_) == 0;
  if (!error) error = errno;
  stream_ = nullptr;
  if (!flushed || !closed) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller_, shown_.c_str(), std::strerror(error ? error : EIO));
    Discard();
    return false;
  }
  if (direct_) {
    direct_ = false;
    return true;
  }
  if (!replacement_.Place(caller_, shown_)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", caller_, shown_.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void LX_Output_File::Discard() {
  close_stream();
  direct_ = false;
  replacement_.Discard();
}

void LX_Output_File::Interrupted() {
  const bool was_open = stream_ != nullptr || !replacement_.Temporary().empty();
  Discard();
  if (was_open) Lx_Report_Error(LX_WARNING, "OUTERR_FILE_INTERRUPTED", caller_, shown_.c_str());
}

LX_Output_Interrupt_Guard::LX_Output_Interrupt_Guard() {
  struct sigaction action {};
  action.sa_handler = remove_unfinished_outputs;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 3; ++i) {
    // A signal the process ignores stays ignored.
    if (sigaction(kGuardedSignals[i], nullptr, &previous_[i]) != 0) continue;
    if (previous_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = sigaction(kGuardedSignals[i], &action, nullptr) == 0;
  }
}

LX_Output_Interrupt_Guard::~LX_Output_Interrupt_Guard() {
  for (int i = 0; i < 3; ++i)
    if (installed_[i]) sigaction(kGuardedSignals[i], &previous_[i], nullptr);
}
