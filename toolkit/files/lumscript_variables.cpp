// The script variable table of the current scene.
#include "toolkit/files/lumscript_variables.h"

#include <cstring>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/text_output.h"

namespace {

// Each scene's script state holds its own table, and the calls work on that of the current scene,
// apart from the set-up, which is given its state. Searching and setting share this front-to-back,
// case-sensitive lookup, and a name is added only when it finds nothing, which keeps names unique.
// The name must not be null, and the pointer returned is good only until an entry is added, since
// the vector may then move. The separate count is brought up to date after each addition.
LumscriptVariable* find(LX_Script_State* state, const char* name) {
  for (auto& variable : state->variables)
    if (variable.name == name) return &variable;
  return nullptr;
}

}  // namespace

void init_variable_table(LX_Script_State* state) {
  if (!state) return;
  // On a table already in use this drops every variable, leaving PI as the one entry.
  state->variables.clear();
  state->variables.reserve(16);
  state->variable_count = 0;
  state->variables.push_back({"PI", 3.14159265358979f});
  state->variable_count = 1;
}

int search_for_variable(const char* name, float* value) {
  LX_Script_State* state = LX_Script_Current_State();
  const std::size_t length = name ? std::strlen(name) : 0;
  if (length == 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_VARNAME_LEN0", kLumscriptCaller);
    return 0;
  }
  if (length > LX_SCRIPT_VARIABLE_NAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_VARNAME_LEN", kLumscriptCaller, LX_SCRIPT_VARIABLE_NAME);
    return 0;
  }
  if (!state) return 0;
  if (const LumscriptVariable* variable = find(state, name)) {
    // A null value pointer makes the call a plain test for existence; on failure *value is left as
    // it was.
    if (value) *value = variable->value;
    return 1;
  }
  return 0;
}

// With no current state the search gives 0 silently, so even a well-formed name is reported here
// as unknown.
float lookup_variable(const char* name) {
  float value = 1.0f;
  if (search_for_variable(name, &value)) return value;
  // An empty or over-long name was reported by the search already.
  if (name && *name && std::strlen(name) <= LX_SCRIPT_VARIABLE_NAME)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_VAR_NOTINTABLE", kLumscriptCaller, name);
  return 1.0f;
}

void set_variable(const char* name, float value) {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state) return;
  // A full table still accepts new values for names it holds; only an additional name is refused.
  // The null test must come before the lookup.
  if (state->variables.size() >= LX_SCRIPT_MAX_VARIABLES && !(name && find(state, name))) {
    Lx_Report_Error(LX_FATAL, "FATAL_VAR_TABLEFULL", kLumscriptCaller, LX_SCRIPT_MAX_VARIABLES);
    return;
  }
  const std::size_t length = name ? std::strlen(name) : 0;
  if (length == 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_VARNAME_LEN0", kLumscriptCaller);
    return;
  }
  if (length > LX_SCRIPT_VARIABLE_NAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_VARNAME_LEN", kLumscriptCaller, LX_SCRIPT_VARIABLE_NAME);
    return;
  }
  if (LumscriptVariable* variable = find(state, name)) {
    // PI has no special standing: setting it replaces its value.
    variable->value = value;
    return;
  }
  state->variables.push_back({name, value});
  state->variable_count = static_cast<std::int16_t>(state->variables.size());
}

void list_variables() {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state || state->variables.empty()) {
    more_printf("There are no variables currently defined\n");
    return;
  }
  more_printf("Currently defined variables:\n\n");
  for (const auto& variable : state->variables)
    more_printf("\t%-16s = %g\n", variable.name.c_str(), static_cast<double>(variable.value));
}
