// The toolkit's table of LM_ settings and the confirmation handler slot.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_environment.h"

// One setting of the table; new nodes go to the head.
struct LX_Env_Var {
  char* name;
  char* value;
  LX_Env_Var* next;
};

extern LX_User_Confirmation_Handler Lv_User_Confirmation_Handler;

// The table's value of name, else the process environment's, else null;
// no entry guard (for the search-path code and the error reporter).
const char* LX_Environment_Value(const char* name);

// How many times the table has changed (a setting set, the table emptied):
// what was learnt of the settings holds while this stays the same.
std::uint64_t LX_Environment_Changes();

// Lx_Set_Environment(name, process value or fallback).
void LX_Init_One_Env_Var(const char* name, const char* fallback);
// The sixteen settings, from the process environment or their defaults.
void LX_Init_Env_Vars();
// LM_HOME and LM_WORKING_DIR from the arguments, the process or defaults.
void LX_Init_Root_Directories(const char* home, const char* working_dir);
// Empties the table; the names fall back to the process environment.
void LX_Delete_Env();
// The settings listing of the script layer's environment command.
void LX_List_Env_Var();

// Asks nobody: overwrite files and recompute maps, with a report.
void LX_Default_User_Confirmation_Handler(LdConfirmRequest* request, int* answer);
