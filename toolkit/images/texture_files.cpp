// Texture references resolved to the files they name (texture_files.h).
#include "toolkit/images/texture_files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/folder_entries.h"
#include "toolkit/runtime/remote_io.h"

namespace fs = std::filesystem;

namespace {

std::string with_slashes(const char* name) {
  std::string out = name ? name : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The whole path of a file found at `path`: its folder as the system walks
// it (links and ".." resolved), its own name as spelt, so that a link to
// an image keeps the name it was given.
std::string whole_path(const std::string& path) {
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  if (ec) return LX_Whole_Name(path);
  const fs::path folder = fs::weakly_canonical(whole.parent_path(), ec);
  if (ec) return whole.lexically_normal().string();
  return (folder / whole.filename()).string();
}

bool answer(const std::string& path, LX_Texture_File* file) {
  LX_File_Identity identity;
  if (!LX_Identify_File(path, &identity)) return false;
  file->path = whole_path(path);
  file->identity = identity;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The path as written with each part that is not there taken in the one
// spelling that differs only in case ("MAPS/Wood.TGA" written where case is
// not told apart, for maps/wood.tga); empty when a part is missing or two
// spellings stand there.
std::string any_case_path(const std::string& name) {
  fs::path at = name[0] == '/' ? fs::path("/") : fs::path(".");
  std::error_code ec;
  for (const fs::path& part : fs::path(name).relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at /= part;
      continue;
    }
    if (fs::exists(at / part, ec)) {
      at /= part;
      continue;
    }
    const std::string wanted = lower(part.string());
    std::string match;
    // Listed by readdir: the standard iterator ends the program when memory
    // runs short, where this unwinds.
    for (const LX_Folder_Entry& entry : LX_Folder_Entries(at.string())) {
      if (lower(entry.name) != wanted) continue;
      if (!match.empty()) return {};
      match = entry.name;
    }
    if (match.empty()) return {};
    at /= match;
  }
  return at.string();
}

bool searched(const std::string& name, LX_Texture_File* file) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string found;
  FILE* f = LX_Search_Open_File_Any_Case(name.c_str(), "rb", 0, "LM_SEARCHPATH_TEXTURES", &found);
  if (!f) return false;
  REMOTE_FCLOSE(f);
  return answer(found, file);
}

}  // namespace

bool LX_Is_Foreign_Path(const std::string& n) {
  const bool drive = n.size() > 1 && n[1] == ':' &&
                     ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= 'A' && n[0] <= 'Z'));
  return drive || (n.size() > 1 && n[0] == '/' && n[1] == '/');
}

LX_Texture_File LX_Resolve_Texture_File(const char* given) {
  LX_Texture_File file;
  const std::string name = with_slashes(given);
  if (name.empty()) return file;
  const bool foreign = LX_Is_Foreign_Path(name);
  if (!foreign) {
    // As written: a regular file there is the one meant, whatever the
    // search path holds.
    if (FILE* f = LX_Open_Named_File(name.c_str(), "rb")) {
      REMOTE_FCLOSE(f);
      if (answer(name, &file)) return file;
    }
    if (const std::string spelt = any_case_path(name); !spelt.empty()) {
      if (FILE* f = LX_Open_Named_File(spelt.c_str(), "rb")) {
        REMOTE_FCLOSE(f);
        if (answer(spelt, &file)) return file;
      }
    }
    if (name[0] != '/' && searched(name, &file)) return file;
  }
  // By its tail: a name from another system or another folder tree.
  const std::size_t slash = name.find_last_of('/');
  const std::string tail = slash != std::string::npos ? name.substr(slash + 1) : foreign ? name.substr(2) : std::string();
  if (!tail.empty() && searched(tail, &file)) return file;
  return file;
}

std::string LX_Image_Stem(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
  return stem;
}
