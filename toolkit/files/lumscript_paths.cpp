// The confinement of the files a Lumscript run writes, and the working
// directory a run gives back when it ends.
#include "toolkit/files/lumscript_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"

namespace fs = std::filesystem;

namespace {

struct Run_Folders {
  int depth = 0;
  fs::path root;       // every written file lies below it
  fs::path start_cwd;  // restored at the end of the outermost run
  bool chdir_given = false;
};
Run_Folders folders;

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

// Exporters and listings open names relative to the working directory.
std::string relative_to(const fs::path& path, const fs::path& cwd) {
  if (lies_below(path, cwd)) {
    const fs::path rel = path.lexically_relative(cwd);
    if (!rel.empty()) return rel.string();
  }
  return path.string();
}

bool refuse(const std::string& name) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_PATH", kLumscriptCaller, name.c_str());
  return false;
}

}  // namespace

void LX_Lumscript_Run_Begin(const char* script_path) {
  if (folders.depth++ > 0) return;
  std::error_code ec;
  folders.start_cwd = fs::current_path(ec);
  folders.chdir_given = false;
  if (script_path && *script_path) {
    fs::path dir = fs::absolute(fs::path(script_path), ec).parent_path();
    folders.root = canonical_or_empty(dir);
  } else {
    folders.root = canonical_or_empty(folders.start_cwd);
  }
}

void LX_Lumscript_Run_End() {
  if (folders.depth == 0 || --folders.depth > 0) return;
  std::error_code ec;
  if (!folders.start_cwd.empty()) fs::current_path(folders.start_cwd, ec);
  folders.chdir_given = false;
}

bool LX_Lumscript_Write_Path(const std::string& name, std::string& out) {
  if (name.empty() || name[0] == '~') return refuse(name);
  fs::path given(name);
  if (given.is_absolute()) return refuse(name);
  for (const fs::path& part : given)
    if (part == "..") return refuse(name);
  std::error_code ec;
  fs::path base;
  if (folders.chdir_given || LX_Script_Depth() == 0) {
    base = fs::current_path(ec);
  } else if (const Script_Level* level = LX_Script_Innermost()) {
    base = fs::absolute(fs::path(level->path.empty() ? level->name : level->path), ec).parent_path();
  }
  if (ec || base.empty()) return refuse(name);
  fs::path root = folders.depth > 0 ? folders.root : canonical_or_empty(fs::current_path(ec));
  const fs::path cwd = canonical_or_empty(fs::current_path(ec));
  const fs::path file = given.filename();
  const bool named = !file.empty() && file != ".";
  const fs::path asked = named ? canonical_or_empty(base / given.parent_path()) / file : fs::path();
  // A name in the folder that leads to one of the run's own streams
  // (a link to /dev/stdout) writes no file: it keeps its link, so that the
  // output goes into the stream where it stands, as every output does.
  if (named && lies_below(asked, root) && asked != root && LX_Own_Descriptor_Named(asked.string()) >= 0) {
    out = relative_to(asked, cwd);
    return true;
  }
  // Links are followed as the writer follows them, to a file that does not
  // exist yet too: one that leads out of the folder is refused.
  const fs::path resolved = named ? through_links(asked) : canonical_or_empty(base / given);
  if (!lies_below(resolved, root) || resolved == root) return refuse(name);
  out = relative_to(resolved, cwd);
  return true;
}

void LX_Lumscript_Chdir(const std::string& name) {
  std::error_code ec;
  fs::current_path(fs::path(name), ec);
  if (ec) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_CHDIR", kLumscriptCaller, name.c_str());
    return;
  }
  folders.chdir_given = true;
}

std::size_t LX_Lumscript_Input_Size() {
  std::size_t total = LX_Lumscript_Command_Text_Size();
  if (LX_Script_State* state = LX_Script_Current_State()) {
    for (const auto& level : state->levels) {
      struct stat st {};
      if (level && level->file && stat(level->path.c_str(), &st) == 0 && st.st_size > 0)
        total += static_cast<std::size_t>(st.st_size);
    }
  }
  return total;
}
