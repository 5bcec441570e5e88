// The names the run claims for the files it makes (name_claims.h).
#include "toolkit/runtime/name_claims.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"

namespace fs = std::filesystem;

namespace {

// A folder as the claim found it: by what it is when it exists, and by its
// whole resolved name (for one made later, and to tell that it still is).
struct Folder {
  std::optional<LX_File_Identity> identity;
  std::string whole;
};

struct Claim {
  Folder folder;
  std::string owner;
  std::string name;  // the file name as first claimed
};

std::mutex claims_lock;
// The claims by the folded file name.
std::unordered_map<std::string, std::vector<Claim>> claims;
// Where each file owner was found, to tell a claim whose owner has gone.
std::unordered_map<std::string, std::string> owner_sources;

// The owners' files, held for the run: a file made in a removed owner's
// place is another owner.
LX_File_Holds held;

// The owner key of the file the system described (claims_lock held).
std::string key_of(const struct stat& st) {
  const LX_File_Identity id = LX_Identity_Of(st);
  std::string key = "file " + std::to_string(id.device) + ":" + std::to_string(id.inode);
  if (held.Holds(id)) return key;
  return key + "@" + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// The key of the file at `source` now (claims_lock held); empty when
// nothing stands there.
std::string file_key(const std::string& source) {
  struct stat st {};
  if (source.empty() || ::stat(source.c_str(), &st) != 0) return {};
  return key_of(st);
}

Folder folder_of(const fs::path& folder) {
  Folder f;
  std::error_code ec;
  const fs::path whole = fs::absolute(folder.empty() ? fs::path(".") : folder, ec);
  const fs::path resolved = ec ? folder : fs::weakly_canonical(whole, ec);
  f.whole = (ec ? whole.lexically_normal() : resolved).string();
  LX_File_Identity id;
  if (LX_Identify_File(f.whole, &id)) f.identity = id;
  return f;
}

bool same_folder(const Folder& a, const Folder& b) {
  if (a.identity && b.identity) return *a.identity == *b.identity;
  return a.whole == b.whole;
}

// A claim of a folder removed since, or of an owner no longer where it
// was, is no one's (a test program writes many scenes in one process).
bool still_held(const Claim& c) {
  if (c.folder.identity) {
    LX_File_Identity now;
    if (!LX_Identify_File(c.folder.whole, &now) || now != *c.folder.identity) return false;
  }
  const auto source = owner_sources.find(c.owner);
  return source == owner_sources.end() || file_key(source->second) == c.owner;
}

// What stands at `path` that vx does not write over under a name it made.
const char* special_kind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return nullptr;
}

}  // namespace

std::string LX_Claim_Owner_Of_File(const std::string& source) {
  // Whole, so that it is found again after the run changes folder.
  std::error_code ec;
  const fs::path whole = fs::absolute(source, ec);
  const std::lock_guard<std::mutex> hold(claims_lock);
  struct stat st {};
  if (!held.Hold(source, &st)) return {};
  std::string key = key_of(st);
  owner_sources[key] = ec ? source : whole.string();
  return key;
}

std::string LX_Claim_Owner_Of_Output(const std::string& path, const std::string& part) {
  const fs::path p(path);
  return "output " + (folder_of(p.parent_path()).whole + "/" + p.filename().string()) + "\n" + part;
}

LX_Claim_Answer LX_Claim_Name(const std::string& owner, const std::string& path, const char* what,
                              const char* caller, std::string* as_claimed) {
  if (const char* kind = special_kind(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_NAME_SPECIAL_FILE", caller, what, path.c_str(), kind);
    LX_Count_Refused_Output();
    return LX_Claim_Answer::Refused;
  }
  const fs::path p(path);
  const std::string file = p.filename().string();
  const Folder folder = folder_of(p.parent_path());
  const std::lock_guard<std::mutex> hold(claims_lock);
  std::vector<Claim>& named = claims[LX_Lower_Case(file)];
  for (auto it = named.begin(); it != named.end(); ++it) {
    if (!same_folder(it->folder, folder)) continue;
    if (it->owner == owner) {
      // One file named again in another case: the file made has the first
      // spelling, which every reference must name.
      if (as_claimed) *as_claimed = path.ends_with(file) ? path.substr(0, path.size() - file.size()) + it->name : path;
      return LX_Claim_Answer::Claimed;
    }
    if (still_held(*it)) return LX_Claim_Answer::Taken;
    named.erase(it);
    break;
  }
  named.push_back({folder, owner, file});
  if (as_claimed) *as_claimed = path;
  return LX_Claim_Answer::Claimed;
}

bool LX_Claim_First_Free(const std::string& owner, const LX_Name_Candidate& candidate, const char* what,
                         const char* caller, std::string* claimed) {
  // Far more than any one run makes of one name: a bound, not a limit.
  constexpr unsigned kTries = 100000;
  std::string last;
  for (unsigned n = 0; n < kTries; ++n) {
    const std::string name = candidate(n);
    if (name.empty()) break;
    last = name;
    switch (LX_Claim_Name(owner, name, what, caller, claimed)) {
      case LX_Claim_Answer::Claimed: return true;
      case LX_Claim_Answer::Refused: return false;
      case LX_Claim_Answer::Taken: break;
    }
  }
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_NAME_NONE_FREE", caller, what, last.c_str());
  LX_Count_Refused_Output();
  return false;
}

std::string LX_Numbered_Name(const std::string& path, unsigned n) {
  if (n == 0) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

void LX_Forget_Name_Claims() {
  const std::lock_guard<std::mutex> hold(claims_lock);
  claims.clear();
  owner_sources.clear();
  held.Release();
}
