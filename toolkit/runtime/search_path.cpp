// Finding and opening files: search lists from the LM_ settings with their
// $(NAME) macros, the overwrite question, existence and size tests, and
// backups of files about to be replaced. Only reads search: a write opens
// exactly the path its caller resolved.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/folder_entries.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"

long lx_search_questions = 0;

namespace {

constexpr std::size_t kMaxMacroName = 50;
// The longest path and file name the system opens.
constexpr std::size_t kLongestPath = PATH_MAX;
constexpr std::size_t kLongestFileName = NAME_MAX;

bool is_write_mode(const char* mode) {
  return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

// The names of one folder by their lower-case spelling.
using Folder_Listing = std::unordered_map<std::string, std::vector<std::string>>;

// Listings kept for the run: a folder is listed again only when it has
// changed since (its identity or change times differ), so that the names
// a run looks up in one folder (those of PATH, a texture folder) cost one
// listing of it, not one each. On a file system that keeps whole seconds
// only, a listing made within a second of the folder's last change is not
// trusted again: the folder could change within that second unseen.
struct Kept_Listing {
  struct stat taken {};
  bool trusted = false;
  Folder_Listing names;
};
std::mutex listings_lock;
std::unordered_map<std::string, Kept_Listing>& kept_listings() {
  static auto* listings = new std::unordered_map<std::string, Kept_Listing>();
  return *listings;
}

bool unchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Set during the second pass of LX_Search_Open_File_Any_Case.
thread_local bool folding_case = false;

// While a search for a name read from a file runs: the folder (whole) that
// "." and the relative folders of the search lists stand for.
thread_local const std::string* relative_base = nullptr;

// The folder of a search list's entry as it is opened.
std::string search_folder(const std::string& dir) {
  if (!relative_base || relative_base->empty()) return dir == "." ? std::string() : dir;
  if (dir == ".") return *relative_base;
  if (LX_Check_Filename_Abs_Rel(dir.c_str())) return dir;
  return *relative_base + "/" + dir;
}

// The one regular file in path's folder whose name differs from path's only
// in case (a name written on a system that ignores case); empty when there
// is none, or more than one.
std::string unique_case_match(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  if (name.empty()) return {};
  std::string match;
  int matches = 0;
  for (const std::string& entry : LX_Folder_Names_Any_Case(folder, name)) {
    std::error_code type_error;
    if (!std::filesystem::is_regular_file(folder + entry, type_error)) continue;
    ++matches;
    match = folder + entry;
  }
  return matches == 1 ? match : std::string();
}

// Calls f(entry) for every non-empty entry of list split at any of seps;
// stops early when f returns true.
template <typename F>
bool for_each_entry(std::string_view list, const char* seps, F&& f) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(seps, start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start && f(std::string(list.substr(start, end - start)))) return true;
    start = end + 1;
  }
  return false;
}

// The faults of search-path entries said while the settings stay as they
// are (LX_Environment_Changes): each is said once, however often its entry
// is expanded (every search expands it) and however often it stands there
// (an entry of a thousand references to a setting that is not set).
std::mutex said_lock;
std::uint64_t said_while = UINT64_MAX;
std::unordered_set<std::string> said_faults;

struct Expansion {
  const char* entry;  // the entry being expanded, for the reports
  std::string& out;
  bool stopped = false;
  // The faults met in this expansion: by their key, the macro's name and
  // the text they stand in (the entry, or a macro's value).
  std::unordered_set<std::string> met;

  // Whether the fault `key` of macro `name` in `text` is yet to be said.
  bool to_say(const char* key, std::string_view name, const char* text) {
    std::string fault = std::string(key) + '\0' + std::string(name) + '\0';
    if (!met.insert(fault + std::to_string(reinterpret_cast<std::uintptr_t>(text))).second) return false;
    const std::lock_guard<std::mutex> hold(said_lock);
    if (said_while != LX_Environment_Changes()) {
      said_while = LX_Environment_Changes();
      said_faults.clear();
    }
    return said_faults.insert(fault + text).second;
  }
};

// Reports the fault `key` of macro `name` in `text` when it is yet to be
// said (Expansion::to_say), with the report's arguments.
template <typename... Arguments>
void say(Expansion& x, const char* key, std::string_view name, const char* text, Arguments... arguments) {
  if (x.to_say(key, name, text)) Lx_Report_Error(LX_RECOVERABLE, key, "LX_Expand_Searchpath_Macros()", arguments...);
}

void expand(const char* text, Expansion& x, int depth) {
  const std::size_t n = std::strlen(text);
  auto append = [&](std::string_view s) {
    if (x.out.size() + s.size() >= static_cast<std::size_t>(LX_MAX_SEARCHPATH_EXPANSION)) {
      say(x, "ERR_SP_EXP_LENGTH", "", x.entry, x.entry, LX_MAX_SEARCHPATH_EXPANSION);
      x.stopped = true;
      return false;
    }
    x.out += s;
    return true;
  };
  std::size_t i = 0;
  while (i < n && !x.stopped) {
    const char c = text[i];
    if (c == ')') {
      say(x, "ERR_SP_EXPECT_CB", "", text, text);
      ++i;
      continue;
    }
    if (c != '$') {
      if (!append(std::string_view(&text[i], 1))) return;
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      say(x, "ERR_SP_PRE_TERM", "", text, text);
      x.stopped = true;
      return;
    }
    if (text[i + 1] != '(') {
      say(x, "ERR_BAD_SP_MACRO", "", text, text);
      i += 2;
      continue;
    }
    const std::size_t name_start = i + 2;
    std::size_t close = name_start;
    while (close < n && text[close] != ')' && text[close] != ';') ++close;
    if (close >= n || text[close] != ')') {
      say(x, "ERR_BAD_MACRO_CB", "", text, text);
      i = close;
      continue;
    }
    std::string name(text + name_start, close - name_start);
    i = close + 1;
    std::string rest;
    if (name.empty()) {
      say(x, "ERR_BAD_MACRO_0_LEN", "", text, text);
      continue;
    }
    if (name.size() > kMaxMacroName) {
      rest = name.substr(kMaxMacroName - 1);
      name.resize(kMaxMacroName - 1);
      say(x, "ERR_BAD_MACRO_LEN", name, text, name.c_str(), static_cast<int>(kMaxMacroName));
    }
    const char* value = LX_Environment_Value(name.c_str());
    if (!value) {
      say(x, "ERR_NO_SEARCHPATH_MACRO", name, text, name.c_str(), text);
    } else if (depth + 1 > LX_MAX_MACRO_DEPTH) {
      // A macro that names itself, directly or through others, ends here.
      say(x, "ERR_SP_MACRO_DEPTH", name, x.entry, name.c_str(), x.entry, LX_MAX_MACRO_DEPTH);
      x.stopped = true;
      return;
    } else {
      expand(value, x, depth + 1);
    }
    if (!x.stopped && !rest.empty()) append(rest);
  }
}

// Calls visit with each folder of one search list ("." as it stands, other
// entries with their macros expanded) until it answers true; true then.
template <typename Visit>
bool for_each_search_folder(std::string_view list, Visit visit) {
  return for_each_entry(list, ";,:", [&](const std::string& entry) {
    if (entry == ".") return visit(entry);
    std::string expanded;
    LX_Expand_Searchpath_Macros(entry.c_str(), expanded);
    return for_each_entry(expanded, ";:", visit);
  });
}

// What LX_Search_Open_File learns of the search folders while it reads.
struct Search_Memo {
  // For each search folder and first folder of a name sought in it ("maps"
  // of "maps/wood.tga"), whether that folder is there. A name whose first
  // folder is missing is not tried: the parts of a long name that share
  // their first folder cost one question in each search folder, not one
  // open each.
  std::unordered_map<std::string, bool> first_folders;
  // How many folders below the root each search folder lies, as the system
  // resolves it (links followed); -1 when it cannot be resolved.
  std::unordered_map<std::string, int> depths;
  // The ".." with which the trailing part being sought begins ("." apart).
  int climbs = 0;
};
Search_Memo* memo = nullptr;

int depth_of(const std::string& dir) {
  const auto [it, added] = memo->depths.try_emplace(dir, -1);
  if (added) {
    // The folder as LX_Build_File_Path puts it before a name.
    std::string folder = dir.empty() ? std::string(".") : dir;
    Lx_Convert_Pathname(folder);
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
      int depth = 0;
      for (const char* c = real; *c; ++c)
        if (*c == '/' && c[1] && c[1] != '/') ++depth;
      it->second = depth;
      std::free(real);
    }
  }
  return it->second;
}

bool may_hold(const std::string& dir, const char* name) {
  if (!memo || Lv_Remote_Services_Handler) return true;
  // Climbing above the root stays at the root: a part that climbs further
  // than the folder lies deep names the file the part with just enough
  // ".." named, which was sought before it.
  if (memo->climbs > 0) {
    const int depth = depth_of(dir);
    if (depth >= 0 && memo->climbs > depth) return false;
  }
  const char* slash = std::strchr(name, '/');
  if (!slash || slash == name) return true;
  std::string folder = dir.empty() ? std::string() : dir + "/";
  folder.append(name, static_cast<std::size_t>(slash - name));
  const auto [it, added] = memo->first_folders.try_emplace(std::move(folder), false);
  if (added) {
    std::error_code ec;
    it->second = std::filesystem::is_directory(it->first, ec);
  }
  return it->second;
}

// Tries one search list; true when the search is over (found or refused).
bool try_list(std::string_view list, const char* name, const char* mode, int confirm, int* declined,
              std::string* found_path, FILE** stream) {
  return for_each_search_folder(list, [&](const std::string& dir) {
    const std::string folder = search_folder(dir);
    if (!is_write_mode(mode) && !may_hold(folder, name)) return false;
    *stream = LX_Open_File(name, mode, folder.c_str(), confirm, declined, found_path);
    return *stream != nullptr || *declined;
  });
}

}  // namespace

int LX_Expand_Searchpath_Macros(const char* text, std::string& out) {
  if (!text) return 0;
  Expansion x{text, out, false, {}};
  expand(text, x, 0);
  return x.stopped ? 1 : 0;
}

int LX_Confirm_File_Overwrite(const char* path, const char* name, const char* mode, const char* directory) {
  if (!mode || !std::strchr(mode, 'w')) return 0;
  // Asked of the system itself: remote services do not decide what is overwritten here.
  if (::access(path, F_OK) != 0) return 0;
  if (!Lv_User_Confirmation_Handler) return 0;
  std::string file, dir;
  if (LX_Check_Filename_Abs_Rel(name)) {
    const std::string_view n(name);
    const std::size_t cut = n.find_last_of("/\\~");
    dir.assign(n.substr(0, cut + 1));
    file.assign(n.substr(cut + 1));
  } else {
    file = name ? name : "";
    dir = directory ? directory : "";
  }
  LdConfirmRequest request{LX_CONFIRM_FILE_EXISTS, file.c_str(), dir.c_str()};
  int answer = 1;
  Lv_User_Confirmation_Handler(&request, &answer);
  return answer == 0 ? 1 : 0;
}

FILE* LX_Open_File(const char* name, const char* mode, const char* directory, int confirm, int* declined,
                   std::string* path) {
  std::string built;
  LX_Build_File_Path(name, directory, built);
  if (path) *path = built;
  if (confirm && LX_Confirm_File_Overwrite(built.c_str(), name, mode, directory)) {
    if (declined) *declined = 1;
    return nullptr;
  }
  if (is_write_mode(mode)) return REMOTE_FOPEN(built.c_str(), mode);
  ++lx_search_questions;
  // The second pass of a search that ignores case has tried each exact
  // name in the first.
  if (!folding_case || Lv_Remote_Services_Handler) return LX_Open_Named_File(built.c_str(), mode);
  const std::string match = unique_case_match(built);
  if (match.empty()) return nullptr;
  FILE* stream = LX_Open_Named_File(match.c_str(), mode);
  if (stream && path) *path = match;
  return stream;
}

FILE* LX_Search_Open_Relative_File(const char* name, const char* mode, int confirm, int* declined,
                                   const char* variable, std::string* found_path) {
  int refused = 0;
  if (!declined) declined = &refused;
  *declined = 0;
  if (!name || !*name) return nullptr;
  if (is_write_mode(mode)) return LX_Open_File(name, mode, nullptr, confirm, declined, found_path);
  FILE* stream = nullptr;
  if (variable) {
    const char* value = LX_Environment_Value(variable);
    if (!value) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_SEARCHPATH", "LX_Search_Open_Relative_File()", variable);
      value = ".;";
    }
    if (try_list(value, name, mode, confirm, declined, found_path, &stream)) return stream;
  }
  const char* lists[] = {LX_Environment_Value("LM_SEARCHPATH_DEFAULT"), std::getenv("PATH"), std::getenv("path"),
                         "."};
  for (const char* list : lists)
    if (list && try_list(list, name, mode, confirm, declined, found_path, &stream)) return stream;
  return nullptr;
}

std::vector<std::string> LX_Search_Path_Folders(const char* variable) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& dir) {
    std::string path = dir;
    if (dir == ".") {
      std::error_code ec;
      path = std::filesystem::current_path(ec).string();
    }
    for (const std::string& f : folders)
      if (f == path) return false;
    folders.push_back(path);
    return false;
  };
  const char* value = variable ? LX_Environment_Value(variable) : nullptr;
  for_each_search_folder(value ? value : ".", add);
  if (const char* fallback = LX_Environment_Value("LM_SEARCHPATH_DEFAULT")) for_each_search_folder(fallback, add);
  add(".");
  return folders;
}

std::vector<std::string> LX_Search_List_Folders(std::string_view list) {
  std::vector<std::string> folders;
  for_each_search_folder(list, [&](const std::string& dir) {
    folders.push_back(dir);
    return false;
  });
  return folders;
}

FILE* LX_Search_Open_File(const char* name, const char* mode, int confirm, const char* variable,
                          std::string* found_path) {
  if (found_path) found_path->clear();
  if (!name || !*name || !mode) return nullptr;
  Search_Memo learnt;
  struct Asked {
    Search_Memo* outer;
    explicit Asked(Search_Memo* mine) : outer(memo) { memo = mine; }
    ~Asked() { memo = outer; }
  } asked(&learnt);
  int declined = 0;
  const bool relative = !LX_Check_Filename_Abs_Rel(name);
  if (is_write_mode(mode) || !relative || !variable) {
    const char* from = relative && relative_base && !is_write_mode(mode) ? relative_base->c_str() : nullptr;
    FILE* stream = LX_Open_File(name, mode, from, confirm, &declined, found_path);
    if (stream || declined || is_write_mode(mode)) return stream;
  } else {
    FILE* stream = LX_Search_Open_Relative_File(name, mode, confirm, &declined, variable, found_path);
    if (stream || declined) return stream;
  }
  // Not found as named: the trailing parts of the name after each run of
  // separators, shortest first. A part longer than a path may be, or
  // holding a component longer than a file name may be, names no file, and
  // no longer part does either: the search ends there. A part that begins
  // with "." names the file the part after it named, which was sought just
  // before, and one that climbs above a search folder's root no other file
  // than one that climbed less (may_hold): neither is sought again, so that
  // the search's work grows with the name's length no more than linearly
  // whatever its parts.
  const std::string_view n(name);
  std::size_t longest_component = 0;
  int climbs = 0;
  for (std::size_t end = n.size(); end > 0;) {
    const std::size_t sep = n.find_last_of("/\\", end - 1);
    if (sep == std::string_view::npos) break;
    const std::string_view component = n.substr(sep + 1, end - sep - 1);
    longest_component = std::max(longest_component, component.size());
    if (component == "..")
      ++climbs;
    else if (component != ".")
      climbs = 0;
    std::size_t run = sep;
    while (run > 0 && (n[run - 1] == '/' || n[run - 1] == '\\')) --run;
    end = run;
    const std::string_view tail = n.substr(sep + 1);
    if (tail.size() >= kLongestPath || longest_component > kLongestFileName) break;
    if (tail.empty() || component == ".") continue;
    const std::string part(tail);
    memo->climbs = climbs;
    FILE* stream = LX_Search_Open_Relative_File(part.c_str(), mode, confirm, &declined, variable, found_path);
    memo->climbs = 0;
    if (stream || declined) return stream;
  }
  return nullptr;
}

FILE* LX_Search_Open_File_Any_Case(const char* name, const char* mode, int confirm, const char* variable,
                                   std::string* found_path) {
  FILE* stream = LX_Search_Open_File(name, mode, confirm, variable, found_path);
  if (stream || is_write_mode(mode)) return stream;
  struct Fold {
    Fold() { folding_case = true; }
    ~Fold() { folding_case = false; }
  } fold;
  return LX_Search_Open_File(name, mode, confirm, variable, found_path);
}

namespace {

struct Based {
  const std::string* outer;
  explicit Based(const std::string* base) : outer(relative_base) { relative_base = base; }
  ~Based() { relative_base = outer; }
};

}  // namespace

FILE* LX_Search_Open_File_From(const std::string& folder, const char* name, const char* mode, const char* variable,
                               std::string* found_path) {
  const Based based(&folder);
  return LX_Search_Open_File(name, mode, 0, variable, found_path);
}

FILE* LX_Search_Open_File_Any_Case_From(const std::string& folder, const char* name, const char* mode,
                                        const char* variable, std::string* found_path) {
  const Based based(&folder);
  return LX_Search_Open_File_Any_Case(name, mode, 0, variable, found_path);
}

std::vector<std::string> LX_Folder_Names_Any_Case(const std::string& folder, std::string_view name) {
  ++lx_search_questions;
  struct stat now {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return {};
  const std::string wanted = LX_Lower_Case(std::string(name));
  // Listed outside the lock; the lock guards the kept listings only.
  {
    const std::lock_guard<std::mutex> hold(listings_lock);
    const auto kept = kept_listings().find(folder);
    if (kept != kept_listings().end() && kept->second.trusted && unchanged(kept->second.taken, now)) {
      const auto found = kept->second.names.find(wanted);
      return found == kept->second.names.end() ? std::vector<std::string>() : found->second;
    }
  }
  Kept_Listing listing;
  listing.taken = now;
  for (LX_Folder_Entry& entry : LX_Folder_Entries(folder))
    listing.names[LX_Lower_Case(entry.name)].push_back(std::move(entry.name));
  struct timespec clock {};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  const bool fine_times = now.st_mtim.tv_nsec != 0 || now.st_ctim.tv_nsec != 0;
  listing.trusted = fine_times || (now.st_mtim.tv_sec + 1 < clock.tv_sec && now.st_ctim.tv_sec + 1 < clock.tv_sec);
  const auto found = listing.names.find(wanted);
  std::vector<std::string> matches = found == listing.names.end() ? std::vector<std::string>() : found->second;
  const std::lock_guard<std::mutex> hold(listings_lock);
  kept_listings()[folder] = std::move(listing);
  return matches;
}

FILE* Lx_Search_And_Open_File(const char* name, const char* mode, int confirm, const char* variable,
                              std::string* found_path) {
  LX_Check_If_Initialized("Lx_Search_And_Open_File()");
  LX_Clear_Last_Error();
  return LX_Search_Open_File(name, mode, confirm, variable, found_path);
}

int Lx_Fclose_File(FILE* stream) { return stream ? REMOTE_FCLOSE(stream) : 0; }

int Lx_File_Exists(const char* name, int* exists) {
  int result = 0;
  if (name && *name) {
    std::string path = name;
    Lx_Convert_Pathname(path);
    result = REMOTE_FILE_EXISTS(path.c_str()) ? 1 : 0;
  }
  if (exists) *exists = result;
  return result;
}

long long Lx_Filesize(const char* name, const char* directory, long long* size) {
  long long result = -1;
  if (name && *name) {
    std::string path;
    LX_Build_File_Path(name, directory, path);
    result = REMOTE_FILE_SIZE(path.c_str());
  }
  if (size) *size = result;
  return result;
}

namespace {

// Whether a backup could not be made at `name`: something stands there,
// a link that leads nowhere too, or one of the set's other files takes it.
bool backup_name_taken(const std::string& name, const std::unordered_set<std::string>& taken) {
  if (Lv_Remote_Services_Handler) {
    if (REMOTE_FILE_EXISTS(name.c_str())) return true;
  } else {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 || errno != ENOENT) return true;
  }
  if (taken.empty()) return false;
  return taken.contains(LX_Whole_Name(name));
}

}  // namespace

std::string LX_Free_Backup_Name(const std::string& path, const char* caller,
                                const std::unordered_set<std::string>& taken) {
  std::string candidate;
  Lx_Check_File_Extension(path.c_str(), candidate, ".bak");
  for (int number = 1; backup_name_taken(candidate, taken); ++number) {
    if (number > 999) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BACKUP_NAMES_TAKEN", caller, path.c_str(), candidate.c_str());
      return std::string();
    }
    const std::string digits = std::to_string(number);
    std::string extension = ".bk1";
    extension.replace(extension.size() - digits.size(), digits.size(), digits);
    Lx_Check_File_Extension(path.c_str(), candidate, extension.c_str());
  }
  return candidate;
}

int Lx_Handle_File_Backup(const char* name, const char* variable, std::string* new_name) {
  const char* caller = "Lx_Handle_File_Backup()";
  std::string found;
  FILE* stream = LX_Search_Open_File(name, "r", 0, variable, &found);
  if (!stream) return 0;
  REMOTE_FCLOSE(stream);
  // One of the run's inputs stays where it is: the export then refuses to
  // write over it, as it does without backups.
  if (LX_Is_Run_Input(found)) return 0;
  // Candidates sit beside the file found, where the rename puts them.
  const std::string candidate = LX_Free_Backup_Name(found, caller);
  if (candidate.empty()) return 0;
  std::error_code error;
  std::filesystem::rename(found, candidate, error);
  if (error) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BACKUP_RENAME", caller, found.c_str(), candidate.c_str(),
                    error.message().c_str());
    return 0;
  }
  if (new_name) *new_name = candidate;
  return 1;
}
