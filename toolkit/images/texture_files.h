// The one rule that finds the file a texture reference names, applied once
// where the reference is read; the answer travels with the texture's image
// node to the loaders, the converter and every writer.
#pragma once
#include <string>

#include "toolkit/runtime/file_identity.h"

struct LX_Texture_File {
  std::string path;              // whole and normal (its folder as the system sees it); empty: not found
  LX_File_Identity identity;     // the file, by device and inode
  bool found() const { return !path.empty(); }
};

// The file the texture reference `name` names: the path as written
// (absolute, or relative to the current folder, which is the folder of the
// file being read) when a regular file stands there, its parts taken in
// the one spelling that differs only in case where they are not there as
// written (a name written where case is not told apart); otherwise the name,
// then its tail (its last component), along LM_SEARCHPATH_TEXTURES in the
// toolkit's search order, taking a file whose name differs only in case.
// A Windows drive or UNC path ("C:\tex\a.tga", "\\host\share\a.tga") names
// no file here and is found by its tail. Backslashes separate folders.
LX_Texture_File LX_Resolve_Texture_File(const char* name);

// True for a drive-letter or UNC path: a name written on another system.
bool LX_Is_Foreign_Path(const std::string& name_with_slashes);

// The stem of the file written for an image named `name`: its last
// component ('/' or '\' separates), cut at its last dot ("foo.v1" for
// "maps/foo.v1.tga"; a name without a dot whole; ".tga" none, which is
// no name to write).
// Every writer and the converter name the file they make by it.
std::string LX_Image_Stem(const std::string& name);
