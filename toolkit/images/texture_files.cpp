// Texture references resolved to the files they name (texture_files.h).
#include "toolkit/images/texture_files.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTexturePath = "LM_SEARCHPATH_TEXTURES";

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

bool opened_as_written(const std::string& path, LX_Texture_File* file) {
  FILE* f = LX_Open_Named_File(path.c_str(), "rb");
  if (!f) return false;
  REMOTE_FCLOSE(f);
  return answer(path, file);
}

// The path as written, from `base`, with each part that is not there taken
// in the one spelling that differs only in case ("MAPS/Wood.TGA" written
// where case is not told apart, for maps/wood.tga); empty when a part is
// missing or two spellings stand there.
std::string any_case_path(const std::string& base, const std::string& name) {
  fs::path at = name[0] == '/' ? fs::path("/") : fs::path(base);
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
    const std::vector<std::string> spellings = LX_Folder_Names_Any_Case(at.string(), part.string());
    if (spellings.size() != 1) return {};
    at /= spellings.front();
  }
  return at.string();
}

bool searched(const std::string& base, const std::string& name, LX_Texture_File* file) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string found;
  FILE* f = LX_Search_Open_File_Any_Case_From(base, name.c_str(), "rb", kTexturePath, &found);
  if (!f) return false;
  REMOTE_FCLOSE(f);
  return answer(found, file);
}

// The file at `name` as written from `base` (absolute names as they
// stand), or at the one spelling of its parts that differs only in case.
bool found_as_written(const std::string& base, const std::string& name, LX_Texture_File* file) {
  if (opened_as_written(LX_Join_To_Folder(base, name), file)) return true;
  const std::string spelt = any_case_path(base, name);
  return !spelt.empty() && opened_as_written(spelt, file);
}

LX_Texture_File resolve(const std::string& name, const std::string& base) {
  LX_Texture_File file;
  const bool foreign = LX_Is_Foreign_Path(name);
  const std::size_t slash = name.find_last_of('/');
  const std::string tail = slash != std::string::npos ? name.substr(slash + 1) : foreign ? name.substr(2) : name;
  // As written: a regular file there is the one meant, whatever the
  // search path holds. A name from another system names no file here.
  if (!foreign && found_as_written(base, name, &file)) return file;
  // A relative name is searched for, its trailing parts too (its last
  // component among them). A whole path that names nothing here (from
  // another system or another tree) stands for its last part, which is
  // taken as written from the folder of the file naming it first.
  if (!foreign && name[0] != '/') {
    searched(base, name, &file);
    return file;
  }
  if (tail.empty()) return file;
  if (!found_as_written(base, tail, &file)) searched(base, tail, &file);
  return file;
}

// Answers kept by (folder, name and the search lists of the time).
struct Kept_Answer {
  LX_Texture_File file;
  std::size_t outputs = 0;  // the run's outputs when it was found
};
std::mutex answers_lock;
std::unordered_map<std::string, Kept_Answer>& kept_answers() {
  static auto* answers = new std::unordered_map<std::string, Kept_Answer>();
  return *answers;
}

std::string answer_key(const std::string& base, const std::string& name) {
  std::string key = base;
  const char* lists[] = {LX_Environment_Value(kTexturePath), LX_Environment_Value("LM_SEARCHPATH_DEFAULT"),
                         std::getenv("PATH"), std::getenv("path")};
  for (const char* list : lists) {
    key += '\0';
    if (list) key += list;
  }
  key += '\0';
  return key + name;
}

}  // namespace

bool LX_Is_Foreign_Path(const std::string& n) {
  const bool drive = n.size() > 1 && n[1] == ':' &&
                     ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= 'A' && n[0] <= 'Z'));
  return drive || (n.size() > 1 && n[0] == '/' && n[1] == '/');
}

LX_Texture_File LX_Resolve_Texture_File(const char* given, const std::string& folder) {
  const std::string name = LX_Unix_Separators(given ? given : "");
  if (name.empty()) return {};
  std::error_code ec;
  const std::string base = folder.empty() ? fs::current_path(ec).string() : LX_Whole_Name(folder);
  const std::string key = answer_key(base, name);
  const std::size_t outputs = LX_Run_Output_Count();
  {
    const std::lock_guard<std::mutex> hold(answers_lock);
    const auto kept = kept_answers().find(key);
    if (kept != kept_answers().end()) {
      const Kept_Answer& a = kept->second;
      LX_File_Identity now;
      // A file found is still the one found; a name that found nothing
      // finds nothing while the run has made no file.
      if (a.file.found() ? LX_Identify_File(a.file.path, &now) && now == a.file.identity : a.outputs == outputs)
        return a.file;
    }
  }
  const LX_Texture_File file = resolve(name, base);
  // Where a name that finds nothing was looked for, for the message that
  // says so.
  if (!file.found()) LX_Note_Naming_Folder(base);
  const std::lock_guard<std::mutex> hold(answers_lock);
  kept_answers()[key] = {file, outputs};
  return file;
}

void LX_Forget_Texture_Answers() {
  const std::lock_guard<std::mutex> hold(answers_lock);
  kept_answers().clear();
}

std::string LX_Image_Stem(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
  return stem;
}
