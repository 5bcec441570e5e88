// Internal side of error reporting: the last-error record, notices handed
// straight to the handler, the message-text lookup, the stock printing and
// the queue of reports made while another thread held the report lock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/api/lx_report.h"

// Keys longer than this less one are cut in the last-error record.
inline constexpr int LX_ERROR_KEY_SIZE = 60;
// The most characters a report's text holds, its last line feed among
// them: a longer one is cut there, however its text and arguments came to
// be so long (a message-file text of wide fields, a long name).
inline constexpr int LX_MESSAGE_LIMIT = 1023;
// The deferred-report ring: one slot always stays free, so it holds 19.
inline constexpr int LX_ERROR_QUEUE_SLOTS = 20;

// Set while some thread reads the message files for a report.
extern std::int16_t Lv_Retrieving_Error_Message;
// The key of the last report (cut to fit) and the process-wide copy of the
// last-error record, which points at it.
extern char Lv_Error_Key_Buffer[LX_ERROR_KEY_SIZE];
extern LdLastError Lv_Last_Error;

// Clears the current scene's last-error record (no key, type 0).
void LX_Clear_Last_Error();
// Hands the installed handler a report with an empty key: the toolkit's own
// notices, which never go through the message table.
void LX_Deliver_Notice(int type, const std::string& text);

// The printf format of key: a message-file text whose conversions match the
// built-in text, else the built-in text; 1 and "No error message found."
// when there is none (after a notice naming the files).
int LX_Retrieve_Err_Msg(const char* key, std::string& format);

void LX_Default_Reached(const char* caller);
void LX_Print_Error_Type(LdErrorReport* report, FILE* stream);

struct LX_Queued_Report {
  int type;
  std::string key;
  std::string text;
};

// Drops the report when the ring is full.
void LX_Queue_Err_Msg(int type, const char* key, const char* text);
bool LX_Err_Queue_Is_Empty();
// False, with type 0 and empty texts, when the ring is empty.
bool LX_Dequeue_Err_Msg(LX_Queued_Report* report);
// Hands every queued report to the handler, oldest first; a fatal report
// that had to wait comes last and ends the program.
void LX_Deliver_Queued_Messages();
// Makes the ring's own lock once thread services are on.
void LX_Init_Err_Queue_Lock();
