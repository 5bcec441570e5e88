// A file an output device writes under a temporary name beside its target
// (LX_Replacement: through a link, with the mode of the file it replaces,
// a device written into) and renames over the target only once it is
// complete, so that a frame which fails leaves no half-written file behind.
#pragma once
#include <cstdio>
#include <string>

#include "toolkit/runtime/replaced_files.h"

class LX_Staged_File {
 public:
  LX_Staged_File() = default;
  LX_Staged_File(const LX_Staged_File&) = delete;
  LX_Staged_File& operator=(const LX_Staged_File&) = delete;
  ~LX_Staged_File() { discard(); }

  // Opens the temporary file for writing (a device is written into);
  // false after a report naming `caller` when it cannot be, or when the
  // target is a file the run reads. Without `through_links` a link at
  // `target` is replaced itself (a name a scene gives, kept in its folder).
  bool open(const std::string& target, const char* caller, bool through_links = true);
  // Closes and renames it over the target, which the run then counts as
  // its own output; false, with nothing left behind, after a report naming
  // the target and the cause, when a write failed or the rename did.
  bool commit();
  // Closes and removes the temporary file.
  void discard();

  FILE* stream() const { return stream_; }
  const std::string& target() const { return target_; }
  bool is_open() const { return stream_ != nullptr; }

 private:
  std::string target_;
  const char* caller_ = "LX_Staged_File()";
  LX_Replacement replacement_;
  FILE* stream_ = nullptr;
};
