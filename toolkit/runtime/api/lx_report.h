// Error reporting: every part of the system reports through Lx_Report_Error
// with a severity, a message key and the message's printf arguments, the
// reporting function's name ("Lx_Option()") always first.
#pragma once
#include <cstdint>

// Severities.
inline constexpr int LX_FLUSH_REPORTS = -1;
inline constexpr int LX_INFO = 1;
inline constexpr int LX_DEBUG = 2;
inline constexpr int LX_WARNING = 3;
inline constexpr int LX_RECOVERABLE = 4;
inline constexpr int LX_FATAL = 5;

// The record handed to the installed handler; it lives only for the call.
struct LdErrorReport {
  int type;
  const char* label;  // message key, "" for the toolkit's own notices
  const char* text;   // finished message, ending in a newline
};

using LX_Error_Handler = void (*)(LdErrorReport* report);

extern LX_Error_Handler Lv_Error_Handler;

int Lx_Report_Error(int type, const char* key, ...);

// The last report of the current scene: its key (null for none) and type.
// Every API call's entry clears it, so after a call it tells whether that
// call reported anything.
struct LdLastError {
  const char* key;
  std::int32_t type;
};

int Lx_Set_Error_Handler(LX_Error_Handler handler);
int Lx_Reset_Error_Handler();
int Lx_Inquire_Last_Error(LdLastError** record);

// Stock handlers: print on the error stream; ignore; print and end the
// program whatever the type.
void Lx_Print_Err_Handler(LdErrorReport* report);
void Lx_Ignore_Err_Handler(LdErrorReport* report);
void Lx_Abort_Err_Handler(LdErrorReport* report);
