// The scene's script state: made on first use, owned by the scene record,
// the stack of open script files, the prompt and the host callback, and the
// calls the runtime and the scene reach through their files seams
// (register_seams.cpp).
#include "toolkit/files/script_state.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <utility>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_variables.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/scene/scene_record.h"

namespace {

const char kOpenCaller[] = "LX_Open_Script_File()";
// No real script comes near this size.
constexpr std::uint64_t kScriptBound = std::uint64_t{4} << 30;

void delete_state(LX_Script_State* state) {
  if (!state) return;
  for (auto& level : state->levels)
    if (level->file) REMOTE_FCLOSE(level->file);
  delete state;
}

LX_Script_State* state_of(LX_Scene* scene) {
  if (!scene) return nullptr;
  if (!scene->script) {
    scene->script = {new LX_Script_State(), delete_state};
    init_variable_table(scene->script.get());
  }
  return scene->script.get();
}

// The error-reporting view of the levels: whether a file runs and its name.
void publish_levels(LX_Scene* scene) {
  LX_Script_State* state = scene->script.get();
  scene->script_errors.file_running = state && !state->levels.empty() ? 1 : 0;
  scene->script_errors.file_name = scene->script_errors.file_running ? state->levels.back()->name.c_str() : nullptr;
}


int send(std::int16_t kind, const char* text) {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state || !state->callback || state->quiet) return 0;
  Script_Level* level = LX_Script_Innermost();
  LX_Script_Callback_Record record{kind, kind == 0 ? text : nullptr, level ? level->name.c_str() : nullptr,
                                   LX_Script_Line(), state->prompt_length};
  std::int32_t abort = 0;
  state->callback(&record, &abort);
  // Only a run can be abandoned; outside one the answer has nothing to stop.
  if (abort) LX_Script_Shutdown_Scene(curr_scene);
  LX_Script_Check_Abandon();
  return 0;
}

}  // namespace

bool LX_Script_Has_Text_Callback() { return curr_scene && curr_scene->script && curr_scene->script->callback; }

void LX_Script_Scene_Created(LX_Scene* scene) {
  scene->script_errors = {};
  scene->script_errors.error_limit = 100;
  scene->script_errors.line_number = 1;
  state_of(scene);
}

LX_Script_State* LX_Script_Current_State() {
  if (curr_scene && curr_scene->script) return curr_scene->script.get();
  return state_of(curr_scene);
}

LX_Script_Error_State* LX_Script_Errors() {
  if (!LX_Script_Current_State()) return nullptr;
  return &curr_scene->script_errors;
}

int LX_Script_Depth() {
  LX_Script_State* state = LX_Script_Current_State();
  return state ? static_cast<int>(state->levels.size()) : 0;
}

// Asked for every character the lexer reads: no state is made here.
Script_Level* LX_Script_Innermost() {
  const LX_Script_State* state = curr_scene ? curr_scene->script.get() : nullptr;
  return state && !state->levels.empty() ? state->levels.back().get() : nullptr;
}

std::int32_t LX_Script_Line() { return curr_scene ? static_cast<std::int32_t>(curr_scene->script_errors.line_number) : 0; }

void LX_Script_Set_Line(std::int32_t line) {
  if (curr_scene) curr_scene->script_errors.line_number = line;
}

std::string LX_Script_Folder() {
  const Script_Level* level = LX_Script_Innermost();
  return level ? level->folder : std::string();
}

int LX_Open_Script_File(const char* name) {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state) return 1;
  if (state->levels.size() + 1 > LX_SCRIPT_MAX_DEPTH)
    return Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRPTLVL", kOpenCaller, LX_SCRIPT_MAX_DEPTH);
  std::string found;
  FILE* file = nullptr;
  // A file named by a script is looked for beside that script first. The
  // search, like this, reads only regular files: a device or a pipe would
  // never end.
  if (!state->levels.empty() && name && *name && !LX_Check_Filename_Abs_Rel(name)) {
    const std::string beside = LX_Join_To_Folder(state->levels.back()->folder, name);
    if ((file = LX_Open_Named_File(beside.c_str(), "r"))) found = beside;
  }
  if (!file) file = Lx_Search_And_Open_File(name, "r", 0, "LM_SEARCHPATH_SCRIPTS", &found);
  if (!file) file = Lx_Search_And_Open_File(name, "r", 0, "LM_SEARCHPATH_MASTERS", &found);
  if (!file) return Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRPOPEN", kOpenCaller, name);
  // Read within the bound of a script, for a file system that reports
  // sizes it does not hold.
  if (!Lv_Remote_Services_Handler && !found.empty()) {
    REMOTE_FCLOSE(file);
    std::string why;
    file = LX_Open_Named_File(found.c_str(), "r", &why, kScriptBound);
    if (!file)
      return Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", kOpenCaller, "Lumscript", found.c_str(),
                             why.c_str());
  }
  // Closed again when no level comes to hold it (a shortage).
  struct Held_File {
    FILE* file;
    ~Held_File() {
      if (file) REMOTE_FCLOSE(file);
    }
  } held{file};
  auto level = std::make_unique<Script_Level>();
  level->file = file;
  level->name = name;
  level->path = found.empty() ? name : found;
  level->folder = LX_Folder_Of_File(level->path);
  level->saved_line = LX_Script_Line();
  state->levels.push_back(std::move(level));
  held.file = nullptr;
  publish_levels(curr_scene);
  LX_Script_Set_Line(1);
  reset_lex_ptrs();
  curr_scene->change_flags |= LX_CHANGE_SCRIPT;
  return 0;
}

void LX_Script_Close_Level() {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state || state->levels.empty()) return;
  std::unique_ptr<Script_Level> level = std::move(state->levels.back());
  state->levels.pop_back();
  if (level->file) REMOTE_FCLOSE(level->file);
  publish_levels(curr_scene);
  LX_Script_Set_Line(level->saved_line);
  state->last_prompted_line = level->saved_line - 1;
}

void LX_Script_Shutdown_Scene(LX_Scene* scene) {
  if (!scene || !scene->script) return;
  if (scene->script_errors.parser_active) {
    scene->script->abandon_run = true;
    return;
  }
  LX_Script_Close_All(scene);
}

void LX_Script_Check_Abandon() {
  LX_Script_State* state = curr_scene && curr_scene->script ? curr_scene->script.get() : nullptr;
  if (state && state->abandon_run && curr_scene->script_errors.parser_active) throw LX_Script_Abort_Request{};
}

void LX_Script_Close_All(LX_Scene* scene) {
  if (!scene || !scene->script) return;
  scene->script->abandon_run = false;
  LX_Scene* previous = curr_scene;
  curr_scene = scene;
  while (!scene->script->levels.empty()) LX_Script_Close_Level();
  yy_clear_error();
  scene->script_errors.parser_active = 0;
  scene->script->listing_off = 0;
  curr_scene = previous;
}

void LX_Script_Close_Files_At_End() {
  LX_Script_State* state = curr_scene && curr_scene->script ? curr_scene->script.get() : nullptr;
  if (!state) return;
  for (const std::unique_ptr<Script_Level>& level : state->levels)
    if (level->file) REMOTE_FCLOSE(std::exchange(level->file, nullptr));
}

int LX_Script_Send_Text(const char* text) { return send(0, text ? text : ""); }
int LX_Script_SendEOLToCallback() { return send(1, nullptr); }

void LX_Script_Send_Prompt(bool force) {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state) return;
  const std::int32_t line = LX_Script_Line();
  if (!force && line == state->last_prompted_line) return;
  // "%ld> ", made without printf: it is sent before every statement.
  char prompt[24];
  char* end = std::to_chars(prompt, prompt + sizeof prompt - 3, static_cast<long>(line)).ptr;
  *end++ = '>';
  *end++ = ' ';
  *end = '\0';
  state->prompt_length = static_cast<std::int16_t>(end - prompt);
  state->last_prompted_line = line;
  LX_Script_Send_Text(prompt);
}
