// Where the files a Lumscript run names are written: the folder a relative
// name stands for, the folder the run's writes are kept below (write_fence.h),
// "chdir", and the working directory a run gives back when it ends.
#include "toolkit/files/lumscript_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/write_fence.h"

namespace fs = std::filesystem;

namespace {

struct Run_Folders {
  int depth = 0;
  fs::path start_cwd;  // restored at the end of the outermost run
  fs::path chdir_to;   // the folder the last "chdir" chose, whole; empty before one
  std::size_t closed_bytes = 0;  // of the script files the run read to their end
};
Run_Folders folders;

bool refuse(const std::string& name) {
  LX_Report_Fenced_Write(kLumscriptCaller, name);
  return false;
}

// The folder a relative name stands for now: the last "chdir"'s, else the
// innermost script's (made whole when it was opened), else (a command
// text) the one the run began in.
fs::path folder_in_force() {
  if (!folders.chdir_to.empty()) return folders.chdir_to;
  const std::string script = LX_Script_Folder();
  const fs::path folder = script.empty() ? folders.start_cwd : fs::path(script);
  if (folder.empty()) return {};
  std::error_code ec;
  return fs::weakly_canonical(folder, ec);
}

std::size_t file_size(const Script_Level& level) {
  struct stat st {};
  return level.file && stat(level.path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

}  // namespace

void LX_Lumscript_Run_Begin(const char* script_path) {
  if (folders.depth++ > 0) return;
  std::error_code ec;
  folders.start_cwd = fs::current_path(ec);
  folders.chdir_to.clear();
  folders.closed_bytes = 0;
  fs::path root = folders.start_cwd;
  if (script_path && *script_path) root = fs::absolute(fs::path(script_path), ec).parent_path();
  LX_Set_Write_Fence(ec ? fs::path() : root);
}

void LX_Lumscript_Run_End() {
  if (folders.depth == 0 || --folders.depth > 0) return;
  std::error_code ec;
  if (!folders.start_cwd.empty()) fs::current_path(folders.start_cwd, ec);
  folders.chdir_to.clear();
  LX_Clear_Write_Fence();
}

bool LX_Lumscript_Write_Path(const std::string& name, std::string& out) {
  if (!LX_Is_Confined_Name(name)) return refuse(name);
  const fs::path folder = folder_in_force();
  if (folder.empty()) return refuse(name);
  const std::string whole = (folder / name).string();
  if (whole.size() > LX_LUMSCRIPT_PATH_LENGTH) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FN_TOO_LONG", kLumscriptCaller, static_cast<int>(LX_LUMSCRIPT_PATH_LENGTH));
    return false;
  }
  out = whole;
  return true;
}

void LX_Lumscript_Chdir(const std::string& name) {
  std::error_code ec;
  fs::path target(name);
  if (target.is_relative()) target = folder_in_force() / target;
  target = fs::canonical(target, ec);
  if (!ec) fs::current_path(target, ec);
  if (ec) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_CHDIR", kLumscriptCaller, name.c_str());
    return;
  }
  folders.chdir_to = target;
}

void LX_Lumscript_Count_Closed_File(const Script_Level& level) { folders.closed_bytes += file_size(level); }

std::size_t LX_Lumscript_Input_Size() {
  std::size_t total = LX_Lumscript_Command_Text_Size() + folders.closed_bytes;
  if (LX_Script_State* state = LX_Script_Current_State())
    for (const auto& level : state->levels)
      if (level) total += file_size(*level);
  return total;
}
