// A file or a folder known by what it is, its device and inode, never by
// how its name is spelt: "out", "./out/" and "/abs/out//" name one folder,
// and a link names the file it leads to. The one answer to "is this the
// same file" for the run's inputs, its outputs and the folders it locks.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <string>

struct LX_File_Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend auto operator<=>(const LX_File_Identity&, const LX_File_Identity&) = default;
};

// The identity of a file the system described.
LX_File_Identity LX_Identity_Of(const struct stat& st);
// The identity of the file `path` names (through links); false when it
// names nothing. `st`, when given, takes what the system said of it.
bool LX_Identify_File(const std::string& path, LX_File_Identity* identity, struct stat* st = nullptr);
// The identity of an open file.
bool LX_Identify_Open_File(int fd, LX_File_Identity* identity);
// True when both names name one existing file.
bool LX_Same_File(const std::string& a, const std::string& b);
