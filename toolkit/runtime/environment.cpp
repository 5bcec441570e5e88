// The toolkit's LM_ settings: a small table filled at initialisation from the
// process environment or built-in defaults, changed by clients, and read with
// a fallback to the process environment.
#include "toolkit/runtime/environment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Head of the list. The table owns its nodes and their strings until LX_Delete_Env releases them.
LX_Env_Var* g_env = nullptr;
// Only this counter is atomic; the list itself is read and changed here without a lock.
std::atomic<std::uint64_t> g_changes{0};

// Exact, case-sensitive match. A name has at most one node, because Lx_Set_Environment searches
// here before it adds one.
LX_Env_Var* find(const char* name) {
  for (LX_Env_Var* v = g_env; v; v = v->next)
    if (std::strcmp(v->name, name) == 0) return v;
  return nullptr;
}

struct Default {
  const char* name;
  const char* value;
};

// The $(NAME) references are stored as plain text; nothing here expands them. LM_HOME and
// LM_WORKING_DIR have no entry, as LX_Init_Root_Directories works them out.
constexpr Default kDefaults[] = {
    {"LM_LIB_HOME", "c:/lumora/lib"},
    {"LM_COLOR_DATABASE_FILE", "lxcolors.db"},
    {"LM_ERRMSG_FILENAMES", "lumora1.msg,lumora2.msg"},
    {"LM_PS_PROLOGUE_FILE", "lups.pro"},
    {"LM_PS_TRAILER_FILE", "lups.tra"},
    {"LM_SEARCHPATH_DEFAULT",
     "$(LM_WORKING_DIR);$(LM_WORKING_DIR)/runtime;$(LM_WORKING_DIR)/material;$(LM_WORKING_DIR)/scripts;"
     "$(LM_WORKING_DIR)/masters;$(LM_WORKING_DIR)/textures;$(LM_WORKING_DIR)/maps;;$(LM_HOME);"
     "$(LM_HOME)/runtime;$(LM_HOME)/material;$(LM_HOME)/textures;$(LM_HOME)/masters;$(LM_HOME)/scripts;"
     "$(LM_HOME)/maps;$(LM_LIB_HOME);/usr/local/lumora"},
    {"LM_SEARCHPATH_COLOR_DATABASE", "$(LM_WORKING_DIR)/runtime/;$(LM_HOME)/runtime"},
    {"LM_SEARCHPATH_COLORMAPS", "$(LM_WORKING_DIR)/colormap/;$(LM_HOME)/colormap/"},
    {"LM_SEARCHPATH_ERRMSGS", "$(LM_WORKING_DIR)/runtime/;$(LM_HOME)/runtime;$(LM_LIB_HOME)/c;$(LM_HOME)/c"},
    {"LM_SEARCHPATH_RUNTIME", "$(LM_WORKING_DIR)/runtime/;$(LM_HOME)/runtime"},
    {"LM_SEARCHPATH_MATERIALS", "$(LM_WORKING_DIR)/material/;$(LM_HOME)/material"},
    {"LM_SEARCHPATH_TEXTURES", "$(LM_WORKING_DIR)/textures/;$(LM_HOME)/textures;$(LM_WORKING_DIR)/texture2/;"},
    {"LM_SEARCHPATH_MASTERS", "$(LM_WORKING_DIR)/masters/;$(LM_HOME)/masters"},
    {"LM_SEARCHPATH_SCRIPTS", "$(LM_WORKING_DIR)/scripts/;$(LM_HOME)/scripts"},
    {"LM_SEARCHPATH_SCENES", "$(LM_WORKING_DIR)/scenes/;$(LM_HOME)/scenes"},
    {"LM_SEARCHPATH_MAPS", "$(LM_WORKING_DIR)/maps/;$(LM_HOME)/maps"},
};

}  // namespace

int Lx_Set_Environment(const char* name, const char* value) {
  LX_Init_Lx_Function("Lx_Set_Environment()");
  if (!name || !value) return Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_NULL_PTR", "Lx_Set_Environment()");
  if (!*name) return Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "Lx_Set_Environment()");
  // Rejected calls return before this and leave the count alone; setting a name to the value it
  // already has still counts.
  ++g_changes;
  if (LX_Env_Var* v = find(name)) {
    LX_Repoint_String(&v->value, value);
    return 0;
  }
  auto* v = static_cast<LX_Env_Var*>(LX_Alloc_Mem("Lx_Set_Environment()", 1, 0, sizeof(LX_Env_Var)));
  LX_Repoint_String(&v->name, name);
  LX_Repoint_String(&v->value, value);
  // Linked in front once both strings are in place, so adding needs no walk to the end.
  v->next = g_env;
  g_env = v;
  return 0;
}

// An unknown name is no error: the result is still 0 and *value becomes null. A null value pointer
// only skips the lookup.
int Lx_Inquire_Environment(const char* name, const char** value) {
  LX_Check_If_Initialized("Lx_Inquire_Environment()");
  LX_Clear_Last_Error();
  if (value) *value = LX_Environment_Value(name);
  return 0;
}

// The table wins even when its value is an empty string, so a later change of the process variable
// does not show through a name the table holds. The result is the stored pointer, not a copy, and
// callers must not free it.
const char* LX_Environment_Value(const char* name) {
  if (!name) return nullptr;
  if (const LX_Env_Var* v = find(name)) return v->value;
  return std::getenv(name);
}

void LX_Init_One_Env_Var(const char* name, const char* fallback) {
  // Asks the process directly, not the table, so running the initialisation again replaces what a
  // client had set. A process variable that is set but empty still counts and keeps the fallback
  // out.
  const char* process = std::getenv(name);
  Lx_Set_Environment(name, process ? process : fallback);
}

void LX_Init_Env_Vars() {
  for (const Default& d : kDefaults) LX_Init_One_Env_Var(d.name, d.value);
}

void LX_Init_Root_Directories(const char* home, const char* working_dir) {
  const char* process_home = std::getenv("LM_HOME");
  // The argument comes first, then the process variable, then the built-in path. Only null moves
  // on to the next choice; an empty string is taken as given.
  Lx_Set_Environment("LM_HOME", home ? home : process_home ? process_home : "/usr/local/lumora");
  if (working_dir) {
    Lx_Set_Environment("LM_WORKING_DIR", working_dir);
  } else if (const char* process_dir = std::getenv("LM_WORKING_DIR")) {
    Lx_Set_Environment("LM_WORKING_DIR", process_dir);
  } else {
    // getcwd with a null buffer sizes the answer itself: no path limit here.
    char* cwd = ::getcwd(nullptr, 0);
    // When the current directory cannot be determined, the relative "." stands in for it.
    Lx_Set_Environment("LM_WORKING_DIR", cwd ? cwd : ".");
    // getcwd allocated this buffer, so it is released here, after the setting has been made from
    // it; free accepts the null of a failed call.
    std::free(cwd);
  }
}

std::uint64_t LX_Environment_Changes() { return g_changes.load(); }

void LX_Delete_Env() {
  // Counted even when the table is already empty, so anything remembered from the settings is
  // looked up afresh.
  ++g_changes;
  while (g_env) {
    // Saved before the node is freed; the head then moves on, which leaves g_env null at the end.
    LX_Env_Var* next = g_env->next;
    LX_Free_String(&g_env->name);
    LX_Free_String(&g_env->value);
    std::free(g_env);
    g_env = next;
  }
}

void LX_List_Env_Var() {
  struct Listed {
    const char* name;
    const char* format;
  };
  // Each format must keep exactly one %s, since it is passed to more_printf with a single string.
  static constexpr Listed kListed[] = {
      {"LM_HOME", "\tLM_HOME: %s\n"},
      {"LM_LIB_HOME", "\tLM_LIB_HOME: %s\n"},
      {"LM_WORKING_DIR", "\tLM_WORKING_DIR: %s\n"},
      {"LM_COLOR_DATABASE_FILE", "\tColor database filename: %s\n"},
      {"LM_ERRMSG_FILENAMES", "\tError message filenames: %s\n"},
      {"LM_PS_PROLOGUE_FILE", "\tPostscript output driver prologue filename: %s\n"},
      {"LM_PS_TRAILER_FILE", "\tPostscript output driver trailer filename: %s\n"},
      {"LM_SEARCHPATH_DEFAULT", "\tDefault search path: %s\n"},
      {"LM_SEARCHPATH_SCENES", "\tScenes search path: %s\n"},
      {"LM_SEARCHPATH_SCRIPTS", "\tScripts search path: %s\n"},
      {"LM_SEARCHPATH_MASTERS", "\tMasters search path: %s\n"},
      {"LM_SEARCHPATH_TEXTURES", "\tTextures search path: %s\n"},
      {"LM_SEARCHPATH_MAPS", "\tMaps search path: %s\n"},
      {"LM_SEARCHPATH_COLORMAPS", "\tColor maps search path: %s\n"},
      {"LM_SEARCHPATH_COLOR_DATABASE", "\tColor database search path: %s\n"},
      {"LM_SEARCHPATH_ERRMSGS", "\tError message file search path: %s\n"},
  };
  more_printf("Current Environment strings:\n");
  for (const Listed& line : kListed) {
    const char* value = nullptr;
    // Goes through the public inquiry, so a name missing from the table shows its process value,
    // and the listing clears the last error record.
    Lx_Inquire_Environment(line.name, &value);
    more_printf(line.format, value ? value : "(null)");
  }
}
