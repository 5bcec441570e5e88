// The names a folder holds, read with readdir: the standard library's
// folder iterator cannot say that memory ran short and ends the program
// instead, where this unwinds (std::bad_alloc) to the work that reads.
#pragma once
#include <string>
#include <vector>

struct LX_Folder_Entry {
  std::string name;
  bool folder = false;  // a folder itself, not a link to one
  bool link = false;
};

// The entries of `folder` ("" for the current one), "." and ".." left out,
// in the order the system lists them; empty when it cannot be read.
std::vector<LX_Folder_Entry> LX_Folder_Entries(const std::string& folder);
