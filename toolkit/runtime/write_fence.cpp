// The folder writes are kept below while a script runs (write_fence.h).
#include "toolkit/runtime/write_fence.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"

namespace fs = std::filesystem;

namespace {

// Set and read by the thread that runs the script; writers run there too.
bool active = false;
fs::path fence;  // empty while active: a folder that could not be resolved takes nothing

fs::path canonical_or_empty(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? fs::path() : c;
}

bool lies_below(const fs::path& path, const fs::path& root) {
  if (root.empty() || path.empty()) return false;
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Where a file written at `path` (its folder whole and without links) goes
// through the links at its name, whether or not their last target exists
// (weakly_canonical stops at a link to nothing, which the writer follows);
// empty for a loop.
fs::path through_links(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return {};
    if (next.is_relative()) next = path.parent_path() / next;
    const fs::path name = next.filename();
    if (name.empty() || name == "." || name == "..") return canonical_or_empty(next);
    const fs::path folder = canonical_or_empty(next.parent_path());
    if (folder.empty()) return {};
    path = folder / name;
  }
  return {};
}

}  // namespace

void LX_Set_Write_Fence(const fs::path& folder) {
  std::error_code ec;
  active = true;
  fence = folder.empty() ? fs::path() : canonical_or_empty(fs::absolute(folder, ec));
  if (ec) fence.clear();
}

void LX_Clear_Write_Fence() {
  active = false;
  fence.clear();
}

bool LX_Write_Fence_Set() { return active; }

bool LX_Write_Fence_Allows(const std::string& path, bool follow_links) {
  if (!active) return true;
  if (fence.empty()) return false;
  const fs::path given(path);
  const fs::path name = given.filename();
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  const fs::path folder = canonical_or_empty(fs::absolute(given, ec).parent_path());
  if (ec || folder.empty()) return false;
  const fs::path asked = folder / name;
  if (!lies_below(asked, fence)) return false;
  if (!follow_links || LX_Own_Descriptor_Named(asked.string()) >= 0) return true;
  // Links are followed as the writer follows them: one leading out of the
  // folder, or to the folder itself, is refused.
  const fs::path resolved = through_links(asked);
  return lies_below(resolved, fence) && resolved != fence;
}

void LX_Report_Fenced_Write(const char* caller, const std::string& shown) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_PATH", caller, shown.c_str());
}

int LX_Refuse_Fenced_Write(const char* caller, const std::string& path, bool follow_links) {
  if (LX_Write_Fence_Allows(path, follow_links)) return 0;
  LX_Report_Fenced_Write(caller, path);
  return 1;
}

int LX_Refuse_Given_Output_Name(const char* caller, const std::string& name, bool follow_links) {
  return active ? LX_Refuse_Fenced_Write(caller, name, follow_links) : LX_Check_Confined_Name(caller, name);
}
