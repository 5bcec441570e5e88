// What a written file names for a texture image: the converted image where
// one is written, else the source image, at a path the format's readers
// resolve from the written file; a texture whose image cannot exist keeps
// the name the scene gave it, with one warning. Exporters ask here rather
// than each making up a path.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/name_claims.h"

// How a reference reaches its image from the written file's folder.
enum class Texture_Path_Form {
  Relative,  // from the written file's folder (absolute when nothing is shared but the root)
  Absolute,
};

struct Export_Texture_Reference {
  std::string reference;  // the path to write, with '/' separators
  std::string source;     // where the source image is; empty when nowhere
  bool convert = false;   // the exporter is to write `target` from `source`
  std::string target;     // the file to convert into: the target asked for, named as `reference` names it
};

// The name the scene gave the image that `source` (LX_Image_Source: the
// file its name was resolved to) stands for, as messages and a writer that
// writes a scene's own names say it; `source` itself when no image of the
// scene was resolved to it.
std::string Export_IO_Image_Given_Name(const std::string& source);

// The one warning of a writer that leaves the image `found` (the scene
// names it `name`) as it stands where `target` was to be made from it:
// what the image is when its type is known but not read (a PNG), else that
// it cannot be converted; `written_file` names it as `reference`.
void Export_IO_Say_Unconverted(const char* caller, const std::string& name, const std::string& found,
                               const std::string& target, const std::string& written_file,
                               const std::string& reference);

// Claims for the image at `source` (found, as the process opens it) the
// name of the file made from it (LX_Claim_First_Free): `wanted`, or, while
// another image of the run holds that, the first free of numbered(1),
// numbered(2) ... (LX_Numbered_Name when `numbered` is empty). Each name is
// said on one line, as a reference names it. False after a report when a
// pipe, device or folder stands at the name.
// Characters of `stops` (those a format's readers stop at) are written as
// '_' in the name, as control characters are.
bool Export_IO_Claim_Image_Name(const std::string& source, const std::string& wanted,
                                const LX_Name_Candidate& numbered, const char* caller, std::string* claimed,
                                std::string_view stops = {});

// The reference for the scene's image `image` in the file `written_file`.
// `target` is the converted image the exporter would write (its path, as
// the exporter opens it) and `target_type` its image type, or empty when it
// converts nothing. The target is chosen when the source is found and
// decodes and the type can be written; else the source when found (a
// warning when a conversion was wanted); else `image` as given, after a
// warning that names the texture and the reference. `caller` names the
// exporter in the warnings. A control character (a line break in a name
// read from a binary file) is written as '_' in the reference, as in every
// name a written file holds, and the converted image is made under that
// name (`target`); an image named as it stands whose name holds one is
// copied beside the written file under that name, which the reference
// then names. The target (or the copy) is claimed for the source
// (Export_IO_Claim_Image_Name, with `numbered`): two images that are
// different files never share one, in this export or another of the run,
// and `target` in the result is the name claimed. `stops` holds the
// characters the format's readers stop at or take otherwise (an MTL
// file's '#' and blanks): a name vx makes, and a kept image's name written
// beside, hold '_' for each, as for a control character.
Export_Texture_Reference Export_IO_Texture_Reference(const char* image, const std::string& written_file,
                                                     const std::string& target, LdToken target_type,
                                                     Texture_Path_Form form, const char* caller,
                                                     const LX_Name_Candidate& numbered = {},
                                                     std::string_view stops = {});

// What a writer keeps an image of the scene by: the scene hands it the
// file its name was resolved to where it was read (LX_Image_Source), known
// here by device and inode however it is spelt (a link, another path);
// a name that found no file is kept by its spelling. No second search.
struct Export_Image_Key {
  LX_File_Identity file;  // when found
  std::string unfound;    // the name, when no file stands there
  auto operator<=>(const Export_Image_Key&) const = default;
};
Export_Image_Key Export_IO_Image_Key(const std::string& image);

// The path by which the file `written_file` reaches the file `path` (both
// as the process would open them).
std::string Export_IO_Path_From(const std::string& written_file, const std::string& path, Texture_Path_Form form);

// A name too long for its field is never cut (a cut name names no file):
// the image at `source` (found) gets a short file of its own in `folder`
// (with its separator), claimed for it (Export_IO_Claim_Image_Name): the
// name's stem cut so that, with "_N" for a number and `extension`, it
// takes at most `room` characters, the file then converted there by the
// caller (`copy` false) or copied there as it stands. `*file` receives the
// file (as the process opens it). False after a report, the output counted
// as refused, when nothing fits or it cannot be made.
bool Export_IO_Short_Texture_File(const std::string& source, const std::string& folder, const std::string& stem,
                                  const std::string& extension, std::size_t room, bool copy, const char* caller,
                                  std::string* file);

// Writes `target` as a byte copy of `source` (an image that keeps its type
// and only changes its name); false after a report. Nothing is done when
// the two are one file.
bool Export_IO_Copy_Texture_Image(const std::string& source, const std::string& target, const char* caller);
