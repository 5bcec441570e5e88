// Error reporting: every part of the system reports through Lx_Report_Error
// with a severity, a message key and the message's printf arguments, the
// reporting function's name ("Lx_Option()") always first.
#pragma once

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
