// Output files written under a temporary name and renamed into place, and
// the signal guard that removes unfinished ones when the process is
// interrupted.
#include "toolkit/export/output_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

namespace {

// Temporary names of the open output files, and held-back names, for the
// signal handler. Each slot owns a heap copy; the handler only reads the
// pointers and unlinks. Blocks of slots are made as needed and never freed,
// so the handler never meets a block that goes away.
constexpr int kGuardBlockSlots = 256;
constexpr int kGuardBlocks = 256;
std::atomic<std::atomic<char*>*> guard_blocks[kGuardBlocks];

std::atomic<char*>* guard_block(int b) {
  std::atomic<char*>* block = guard_blocks[b].load();
  if (block) return block;
  auto* fresh = new std::atomic<char*>[kGuardBlockSlots]();
  if (guard_blocks[b].compare_exchange_strong(block, fresh)) return fresh;
  delete[] fresh;
  return block;
}

int guard_name(const std::string& name) {
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  for (int b = 0; b < kGuardBlocks; ++b) {
    std::atomic<char*>* block = guard_block(b);
    for (int i = 0; i < kGuardBlockSlots; ++i) {
      char* expected = nullptr;
      if (block[i].compare_exchange_strong(expected, copy)) return b * kGuardBlockSlots + i;
    }
  }
  // More files at once than slots: this one is removed on failure and on a
  // user interrupt, just not on a signal.
  delete[] copy;
  return -1;
}

void unguard_name(int slot) {
  if (slot < 0) return;
  delete[] guard_blocks[slot / kGuardBlockSlots].load()[slot % kGuardBlockSlots].exchange(nullptr);
}

constexpr int kGuardedSignals[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_unfinished_outputs(int signal_number) {
  // Files first, then the folders guarded (empty once their files are gone).
  for (int (*remove)(const char*) : {::unlink, ::rmdir}) {
    for (auto& b : guard_blocks) {
      std::atomic<char*>* block = b.load();
      if (!block) break;
      for (int i = 0; i < kGuardBlockSlots; ++i)
        if (char* name = block[i].load()) remove(name);
    }
  }
  // The handler was installed for one delivery (SA_RESETHAND): the signal
  // raised again now takes its default action once this handler returns.
  ::raise(signal_number);
}

// The directory part of a path, with its '/', or "" for a bare name.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  int error = 0;
  // A device or pipe (/dev/stdout, /dev/full) is written as it is: renaming
  // a new file onto it would replace the device.
  std::error_code status_error;
  const auto kind = std::filesystem::status(path, status_error).type();
  if (!status_error && kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found &&
      kind != std::filesystem::file_type::directory) {
    errno = 0;
    stream_ = REMOTE_FOPEN(path.c_str(), "wb");
    error = errno;
    if (!stream_) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller_, shown_.c_str(),
                      std::strerror(error ? error : EIO));
      return false;
    }
    direct_ = true;
    return true;
  }
  static unsigned serial = 0;
  // "x": the temporary name is created new, never an existing file or link.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = directory_of(path) + "." + name_of(path) + ".vxtmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++serial);
    errno = 0;
    stream_ = REMOTE_FOPEN(temporary_.c_str(), "wbx");
    error = errno;
    if (stream_ || error != EEXIST) break;
  }
  if (!stream_) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller_, shown_.c_str(),
                    std::strerror(error ? error : EIO));
    temporary_.clear();
    return false;
  }
  guard_slot_ = guard_name(temporary_);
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
  std::error_code ec;
  std::filesystem::rename(temporary_, path_, ec);
  if (ec) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", caller_, shown_.c_str(), ec.message().c_str());
    Discard();
    return false;
  }
  unguard_name(guard_slot_);
  guard_slot_ = -1;
  temporary_.clear();
  LX_Note_Run_Output(path_);
  return true;
}

void LX_Output_File::Discard() {
  close_stream();
  direct_ = false;
  if (!temporary_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
    temporary_.clear();
  }
  unguard_name(guard_slot_);
  guard_slot_ = -1;
}

void LX_Output_File::Interrupted() {
  const bool was_open = stream_ != nullptr || !temporary_.empty();
  Discard();
  if (was_open) Lx_Report_Error(LX_WARNING, "OUTERR_FILE_INTERRUPTED", caller_, shown_.c_str());
}

LX_Output_Name_Guard::LX_Output_Name_Guard(const std::string& path) : slot_(guard_name(path)) {}

LX_Output_Name_Guard& LX_Output_Name_Guard::operator=(LX_Output_Name_Guard&& other) noexcept {
  if (this != &other) {
    unguard_name(slot_);
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

LX_Output_Name_Guard::~LX_Output_Name_Guard() { unguard_name(slot_); }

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
