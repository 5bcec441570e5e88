// The input files of a run as the file loop finds them: the path an input
// name stands for, the inputs noted before the first is read (so that no
// output replaces one named later), why an input cannot be read, and the
// one reading of an input that is not a regular file.
#pragma once
#include <optional>
#include <string>

#include "toolkit/export/output_file.h"

// The path of an input name: joined to the input directory ("-id") when
// one is set and the name is relative, by the part after its last '/'.
std::string Input_Path(const std::string& name);

// Notes the file an input name stands for (as named, and the first along
// LM_SEARCHPATH_OBJECTS) as one of the run's inputs, without opening it.
void Note_Named_Input(const std::string& name);

// Why `path` cannot be read as an input, as an errno value (no such file,
// a folder, no permission, a loop of links ...).
int Input_Unreadable_Cause(const std::string& path);

// An input that is not a regular file (a named pipe, a process
// substitution's /dev/fd name) can be read only once, while detection and
// the importers open their file by name again and again: it is read once
// into a private copy under its own name, which they read instead. The
// copy goes with the object, and a signal removes it too.
class Input_Copy {
 public:
  Input_Copy() = default;
  Input_Copy(const Input_Copy&) = delete;
  Input_Copy& operator=(const Input_Copy&) = delete;
  ~Input_Copy();

  // Copies the file `path` names when it is no regular file and no folder.
  // False when that failed; `cause` then says why.
  bool Make(const std::string& path, std::string* cause);
  // True when a copy was made; Path() names it.
  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  std::optional<LX_Output_Interrupt_Guard> signals_;
  LX_Output_Name_Guard guard_;
};
