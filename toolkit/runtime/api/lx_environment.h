// Toolkit environment settings (the LM_ variables), the user-confirmation
// handler through which the toolkit asks before overwriting files or
// recomputing maps, and the version texts.
#pragma once

// Settings table: a name the table does not hold is answered from the
// process environment. The text handed out belongs to the table.
int Lx_Set_Environment(const char* name, const char* value);
int Lx_Inquire_Environment(const char* name, const char** value);

// Question types of a confirmation request.
inline constexpr int LX_CONFIRM_FILE_EXISTS = 1;
inline constexpr int LX_CONFIRM_SHADOW_MAPS = 2;
inline constexpr int LX_CONFIRM_ENVIRONMENT_MAPS = 3;

// The record handed to the confirmation handler; name and directory are
// set for type 1 only (empty texts otherwise).
struct LdConfirmRequest {
  int type;
  const char* name;
  const char* directory;
};

// Stores its answer through `answer`; see the question types for meanings.
using LX_User_Confirmation_Handler = void (*)(LdConfirmRequest* request, int* answer);

int Lx_Set_User_Confirmation_Handler(LX_User_Confirmation_Handler handler);
LX_User_Confirmation_Handler Lx_Inquire_User_Confirmation_Handler();
int Lx_Reset_User_Confirmation_Handler();

int Lx_Inquire_Version(const char** text);
int Lx_Inquire_Copyright(const char** text);
