// Output files written under a temporary name and renamed into place.
#include "toolkit/export/output_file.h"

#include <unistd.h>

#include <cerrno>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

// Takes one output file from Open, through writes to the stream, to Commit or Discard. The stream
// and the replacement behind it are dropped together, so an exporter that returns early leaves the
// cleanup to this destructor.
LX_Output_File::~LX_Output_File() { Discard(); }

bool LX_Output_File::Open(const std::string& path, const char* caller, const std::string& shown, bool seeks) {
  Discard();
  caller_ = caller ? caller : "LX_Output_File()";
  path_ = path;
  shown_ = shown.empty() ? path : shown;
  // Renaming onto an input would lose it: vx -o=wave in.obj.
  if (LX_Refuse_Run_Input_As_Output(path, caller_)) return false;
  stream_ = replacement_.Create_Stream(path, true, seeks);
  if (!stream_) {
    // errno is read at once, before another call can overwrite the cause.
    replacement_.Report_Failure(caller_, shown_, errno);
    return false;
  }
  return true;
}

bool LX_Output_File::Good() const { return stream_ && REMOTE_FERROR(stream_) == 0; }

void LX_Output_File::close_stream() {
  if (stream_) REMOTE_FCLOSE(stream_);
  // Cleared so that a repeated Discard, as from the destructor, does not close it twice.
  stream_ = nullptr;
}

bool LX_Output_File::Commit() {
  if (!stream_) return false;
  return replacement_.Close_And_Place(stream_, caller_, shown_, true);
}

void LX_Output_File::Discard() {
  close_stream();
  replacement_.Discard();
}

void LX_Output_File::Interrupted() {
  // Taken before Discard, which clears the stream.
  const bool was_open = stream_ != nullptr || replacement_.Writing();
  Discard();
  if (was_open) Lx_Report_Error(LX_WARNING, "OUTERR_FILE_INTERRUPTED", caller_, shown_.c_str());
}
