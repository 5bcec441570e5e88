// The names of files that are not whole yet (an output's temporary file, a
// finished one held back until its partners are done, an input's private
// copy), known to a signal handler that removes them all before the
// process ends. Taking and giving back a name costs the same however many
// are known; there is no limit but memory. Also the one list of the
// signals that end a run, and the guard that handles them.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

// The signals that end a run: Ctrl-C, kill's and timeout's default, a
// terminal closed, Ctrl-\.
inline constexpr int kLX_Ending_Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kLX_Ending_Signal_Count = sizeof kLX_Ending_Signals / sizeof kLX_Ending_Signals[0];

// Holds the ending signals off the calling thread while it lives (they
// wait, and come when it goes). A thread started meanwhile keeps them held
// for good, so that they come to the thread that started it.
class LX_Ending_Signals_Held {
 public:
  LX_Ending_Signals_Held();
  ~LX_Ending_Signals_Held();
  LX_Ending_Signals_Held(const LX_Ending_Signals_Held&) = delete;
  LX_Ending_Signals_Held& operator=(const LX_Ending_Signals_Held&) = delete;

 private:
  sigset_t previous_;
};

// While one of these lives, an ending signal first removes every name
// known (LX_Remove_Unfinished_Files) and then ends the process as it
// would have. A second signal that comes meanwhile (a double Ctrl-C, or
// timeout signalling vx and its process group) waits until the names are
// gone. A signal the process ignores stays ignored; the previous handlers
// come back when it goes.
class LX_Output_Interrupt_Guard {
 public:
  LX_Output_Interrupt_Guard();
  ~LX_Output_Interrupt_Guard();
  LX_Output_Interrupt_Guard(const LX_Output_Interrupt_Guard&) = delete;
  LX_Output_Interrupt_Guard& operator=(const LX_Output_Interrupt_Guard&) = delete;

 private:
  struct sigaction previous_[kLX_Ending_Signal_Count];
  bool installed_[kLX_Ending_Signal_Count] = {};
};

// Keeps `path` known for as long as the object lives (or until Forget).
class LX_Unfinished_File {
 public:
  LX_Unfinished_File() = default;
  explicit LX_Unfinished_File(const std::string& path);
  LX_Unfinished_File(LX_Unfinished_File&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
  LX_Unfinished_File& operator=(LX_Unfinished_File&& other) noexcept;
  LX_Unfinished_File(const LX_Unfinished_File&) = delete;
  LX_Unfinished_File& operator=(const LX_Unfinished_File&) = delete;
  ~LX_Unfinished_File() { Forget(); }

  // The name is no longer removed by a signal.
  void Forget();
  bool Known() const { return slot_ != nullptr; }

 private:
  void* slot_ = nullptr;
};

// Unlinks every name known now, then removes those that are empty folders.
// Safe in a signal handler: it only reads pointers and calls unlink and
// rmdir.
void LX_Remove_Unfinished_Files();

// How many names are known now (tests).
std::size_t LX_Unfinished_File_Count();
