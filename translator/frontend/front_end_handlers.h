// The front end's handlers of toolkit reports, confirmations and user
// interrupts, and the error log "errors.log" they write.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/lumora.h"

// Where non-information messages go: 0 error stream, 1 log, 2 both.
extern int error_print_mode;

// The log of the current run: "errors.log" in the directory that was
// current when the handlers were installed. It stays there while the
// process works inside an input file's directory.
extern std::string front_end_error_log;

void Example_Error_Handler(LdErrorReport* report);
void Example_User_Confirmation_Handler(LdConfirmRequest* request, int* answer);
void Front_End_Interrupt_Handler(LX_User_Interrupt_Struct* event, int* abort);

// Writes one report with its category line to a stream.
void Print_Error_Type(const LdErrorReport* report, FILE* stream);
// Prints one information line (without its newline).
void Print_Info_Line(const char* text);

// Installs the three handlers and starts a fresh error log; an old log
// that is one of the run's inputs is kept, and nothing is logged then.
void Install_Front_End_Handlers();
// Start-up: the log is held (kept as it is, the reports made meanwhile
// waiting) until the run's inputs are known, when Start_Error_Log starts
// it as Install_Front_End_Handlers would.
void Hold_Error_Log();
void Start_Error_Log();
// Ends a hold that was not started: the old log stays as it was.
void Release_Error_Log();

// The question behind Example_User_Confirmation_Handler: the keys come from
// next_key (a negative key is the end of input). Without keys to read
// (not interactive, or at the end of input) a file is not replaced and the
// map questions keep their first answer.
void Ask_User_Confirmation(LdConfirmRequest* request, int* answer, bool interactive, int (*next_key)());

// The Import I/O callbacks that Setup_Import_Handler_Functions installs.
struct Import_Progress_Record;
void Import_Start_Callback(LX_Error_Handler importer_callback);
void Import_End_Callback();
int Import_Abort_Query_Callback(Import_Progress_Record* progress);
void Import_Progress_Text_Callback(const char* text);
void Import_Message_Text_Callback(const char* text);

// The Lumscript callback: prints echoed script text, prompts and printed
// answers on standard output (not when quiet, and not a first line that
// turns the listing off); never asks to abort.
struct LX_Script_Callback_Record;
void Script_File_Callback(LX_Script_Callback_Record* record, std::int32_t* abort);
