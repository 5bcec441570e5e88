// The one rule that finds the file a texture reference names, applied once
// where the reference is read, from the folder of the file that names it;
// the answer travels with the texture's image node to the loaders, the
// converter and every writer.
#pragma once
#include <string>

#include "toolkit/runtime/file_identity.h"

struct LX_Texture_File {
  std::string path;              // whole and normal (its folder as the system sees it); empty: not found
  LX_File_Identity identity;     // the file, by device and inode
  bool found() const { return !path.empty(); }
};

// The file the texture reference `name` names, read from a file in
// `folder` (the folder of the file that names it; "" for a name a caller
// gives, taken from the current folder): the path as written (absolute, or
// relative to `folder`) when a regular file stands there, its parts taken
// in the one spelling that differs only in case where they are not there
// as written (a name written where case is not told apart); otherwise a
// relative name, then its trailing parts down to its last component,
// along LM_SEARCHPATH_TEXTURES in the toolkit's search order (its "." and
// relative folders taken from `folder`), taking a file whose name differs
// only in case. A whole path that names nothing here, a Windows drive or
// UNC path ("C:\tex\a.tga", "\\host\share\a.tga") always, stands for
// its last component: as written from `folder` first, then searched.
// Backslashes separate folders. What the process's current folder is
// never counts for a name read from a file.
// An answer is kept: the same name from the same folder is not looked
// for again while the file found is still that file, or, for a name that
// found nothing, while the run has written no file since (it costs one
// search, however many references name it).
LX_Texture_File LX_Resolve_Texture_File(const char* name, const std::string& folder);
// Forgets the answers kept (a new scene).
void LX_Forget_Texture_Answers();

// True for a drive-letter or UNC path: a name written on another system.
bool LX_Is_Foreign_Path(const std::string& name_with_slashes);

// The stem of the file written for an image named `name`: its last
// component ('/' or '\' separates), cut at its last dot ("foo.v1" for
// "maps/foo.v1.tga"; a name without a dot whole; ".tga" none, which is
// no name to write).
// Every writer and the converter name the file they make by it.
std::string LX_Image_Stem(const std::string& name);
