// A file or a folder known by what it is, its device and inode, never by
// how its name is spelt: "out", "./out/" and "/abs/out//" name one folder,
// and a link names the file it leads to. The one answer to "is this the
// same file" for the run's inputs, its outputs and the folders it locks.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <map>
#include <string>

struct LX_File_Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend auto operator<=>(const LX_File_Identity&, const LX_File_Identity&) = default;
};

// The identity of a file the system described.
LX_File_Identity LX_Identity_Of(const struct stat& st);
// Files held open (O_PATH, through links) by one record of a run (its
// inputs and outputs, the owners of its claimed names) until it lets them
// go: while a file is held the system gives its inode to no new file, so
// that within a run a file removed and another made in its place (ext4
// hands a freed inode on at once) are two files. Past a quarter of the
// descriptors the process may have, a file is described but not held; a
// caller then tells files apart by their change time too. Not locked: the
// record that owns it locks it.
class LX_File_Holds {
 public:
  LX_File_Holds() = default;
  LX_File_Holds(const LX_File_Holds&) = delete;
  LX_File_Holds& operator=(const LX_File_Holds&) = delete;
  ~LX_File_Holds() { Release(); }
  // Room for one hold, made beforehand: a hold into it takes no memory.
  using Room = std::map<LX_File_Identity, int>::node_type;
  static Room Make_Room();
  // Holds the file `path` names, with what the system says of it in *st;
  // false when nothing stands there. With `room` (Make_Room), it takes no
  // memory.
  bool Hold(const std::string& path, struct stat* st, Room* room = nullptr);
  bool Holds(const LX_File_Identity& identity) const { return held_.contains(identity); }
  void Release();

 private:
  std::map<LX_File_Identity, int> held_;
};

// The identity of the file `path` names (through links); false when it
// names nothing. `st`, when given, takes what the system said of it.
bool LX_Identify_File(const std::string& path, LX_File_Identity* identity, struct stat* st = nullptr);
// The identity of an open file.
bool LX_Identify_Open_File(int fd, LX_File_Identity* identity);
// True when both names name one existing file.
bool LX_Same_File(const std::string& a, const std::string& b);

// The descriptor N of this process that the link `link` is, as
// /proc/<pid>/fd/N (however the folder is spelt: /dev/fd/N,
// /proc/self/fd/N), or -1. Opening such a link opens the file afresh;
// writing into the descriptor itself keeps its place and its append mode.
int LX_Own_Descriptor_Link(const std::string& link);
// The descriptor of this process that `path` stands for through its links
// (/dev/stdin, /dev/stdout, /dev/fd/N, a link to one of them), or -1.
int LX_Own_Descriptor_Named(const std::string& path);
