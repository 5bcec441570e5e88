// The names of files that are not whole yet (an output's temporary file, a
// finished one held back until its partners are done, an input's private
// copy), known to a signal handler that removes them all before the
// process ends. Taking and giving back a name costs the same however many
// are known; there is no limit but memory.
#pragma once
#include <cstddef>
#include <string>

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
