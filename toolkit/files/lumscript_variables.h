// Script variables: up to 200 named floats per scene, "PI" among them from
// the start. Names are given without their '!'.
#pragma once

struct LX_Script_State;

// Creates the table when there is none and defines "PI" (3.1415927).
void init_variable_table(LX_Script_State* state);
// 1 with *value set when the variable exists; 0 otherwise. An empty name
// is the fatal FATAL_VARNAME_LEN0; a name of 21 or more characters reports
// ERR_VARNAME_LEN and is not found.
int search_for_variable(const char* name, float* value);
// The value of a variable in an expression: an unknown one reports
// ERR_VAR_NOTINTABLE and gives 1.0.
float lookup_variable(const char* name);
// Sets or defines a variable: a full table is the fatal FATAL_VAR_TABLEFULL,
// a name longer than 20 characters reports ERR_VARNAME_LEN and sets nothing.
void set_variable(const char* name, float value);
// "list variables": the variables in table order on the console.
void list_variables();
