// The input files of a run as the file loop finds them: the path an input
// name stands for, the inputs noted before the first is read (so that no
// output replaces one named later), why an input cannot be read (a device
// or a folder is none to read), the temporary folder, and the one reading of a pipe.
#pragma once
#include <span>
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

// True when `path` names (through any links) a character or block device:
// no file to read a scene from, and one that may never end (/dev/zero).
bool Input_Is_Device(const std::string& path);
// The device that the search for `path` along LM_SEARCHPATH_OBJECTS meets
// first (the search itself passes over anything but regular files), or ""
// when the first match is no device or there is none.
std::string Input_Device_Along_Search_Path(const std::string& path);
// The message that refuses such an input.
std::string Input_Device_Message(const std::string& shown);

// True when `path` names (through any links) a folder, which holds no
// scene to read; Report_Input_Folder says so through the toolkit's error
// reporting, naming the input as `shown`.
bool Input_Is_Folder(const std::string& path);
void Report_Input_Folder(const std::string& shown);

// An input that is a pipe (a named pipe, a process substitution's /dev/fd
// name, /dev/stdin) or a socket can be read only once, while detection and the
// importers open their file by name again and again: it is read once into
// a private folder of the temporary folder, under its own name, and they
// read the copy instead. Standard input redirected from a file (/dev/stdin
// or a /dev/fd name that is a regular file) is read where it is, through a
// link of that name in such a folder, so that it too can be given the
// extension its format demands. The folder goes with the object, and a
// signal (under the run's LX_Output_Interrupt_Guard) or an exit of the
// program removes it too.
class Input_Copy {
 public:
  Input_Copy() = default;
  Input_Copy(const Input_Copy&) = delete;
  Input_Copy& operator=(const Input_Copy&) = delete;
  ~Input_Copy();

  // Copies the file `path` names when it is no regular file, folder or
  // device, or links to it when it is a descriptor's file; a device is
  // refused. False when it was refused or the copy
  // failed; `message` then says why, naming the temporary folder where the
  // fault is there.
  bool Make(const std::string& path, std::string* message);
  // An importer checks its file's extension, and a pipe's name ("63" of
  // /dev/fd/63, "stdin") has none: the copy (or link) takes the first of
  // `extensions` when its name ends in none of them. False, with
  // `message`, when it cannot.
  bool Take_Extension(std::span<const char* const> extensions, std::string* message);
  // True when a copy was made; Path() names it.
  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  // Makes the private folder; false, with `message`, when it cannot.
  bool make_folder(const std::string& path, std::string* message);

  std::string folder_;
  std::string path_;
  LX_Output_Name_Guard folder_guard_;
  LX_Output_Name_Guard guard_;
};
