// The output file of an exporter. It is written under a temporary name in
// the target's own directory and renamed onto the target only when the
// whole file was written and closed without error, so a failed or
// interrupted export never leaves a half-written file, and an older file
// of the same name survives a failed export untouched.
//
//   LX_Output_File out;
//   if (!out.Open(path, "LX_Export_VRML_File()")) return 1;
//   ... write to out.Stream() ...
//   if (LX_Check_For_User_Interrupt()) { out.Interrupted(); return 1; }
//   return out.Commit() ? 0 : 1;
#pragma once
#include <cstdio>
#include <string>

#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/unfinished_files.h"

class LX_Output_File {
 public:
  LX_Output_File() = default;
  LX_Output_File(const LX_Output_File&) = delete;
  LX_Output_File& operator=(const LX_Output_File&) = delete;
  // Removes the temporary file unless it was committed.
  ~LX_Output_File();

  // Creates a fresh temporary file beside `path`, or beside the file a
  // link there names (LX_Replacement: the mode of the file it replaces, a
  // file this user may not write refused, an existing device or pipe
  // opened as it is). False after a report naming `caller`
  // (LX_Replacement::Report_Failure). Reports name the file `shown`, when given: the
  // file the user asked for, where `path` only stands in for it until the
  // export is whole. A writer that `seeks` back to fill in what it wrote
  // gives a pipe the whole file once it is made, never a part.
  bool Open(const std::string& path, const char* caller, const std::string& shown = std::string(),
            bool seeks = false);

  // The stream to write to; null unless open.
  FILE* Stream() const { return stream_; }
  const std::string& Path() const { return path_; }
  const std::string& Temporary_Path() const { return replacement_.Temporary(); }

  // False once a write to the stream has failed.
  bool Good() const;

  // Flushes and closes the stream and renames the file onto the target
  // (while an LX_Output_Batch is open, when the batch is put in place).
  // False after a report (write error, close error, rename refused); the
  // temporary file is then gone and the target as it was.
  bool Commit();

  // Closes and removes the temporary file without a report.
  void Discard();

  // Discards after a user interrupt, with an OUTERR_FILE_INTERRUPTED notice.
  void Interrupted();

 private:
  void close_stream();

  std::string path_;
  std::string shown_;  // the name reports give the file
  LX_Replacement replacement_;
  const char* caller_ = "LX_Output_File()";
  FILE* stream_ = nullptr;
};

// Keeps a name known to the interrupt guard, so a signal removes it too
// (an input's private copy, or the folder made for it, removed once its
// files are gone); forgotten when the object goes.
using LX_Output_Name_Guard = LX_Unfinished_File;
