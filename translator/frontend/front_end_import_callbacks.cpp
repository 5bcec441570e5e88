// The front end's Import I/O callbacks: importers' progress lines share one
// console line, their messages go to standard output as they are, and no
// import is ever asked to stop.
#include <cstdio>

#include "toolkit/runtime/string_utils.h"

#include "translator/frontend/console_line.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io.h"

void Import_Start_Callback(LX_Error_Handler importer_callback) {
  if (!importer_callback) std::fputs("The Import I/O library requires a valid error handler to be installed!\n", stdout);
}

void Import_End_Callback() {}

int Import_Abort_Query_Callback(Import_Progress_Record*) { return 0; }

void Import_Progress_Text_Callback(const char* text) {
  if (quiet) return;
  std::fflush(stdout);
  std::fflush(stderr);
  Console_Line_Show(text ? text : "");
  std::fflush(stdout);
}

void Import_Message_Text_Callback(const char* text) {
  if (quiet) return;
  std::fflush(stdout);
  Console_Line_Clear();  // a message written over a longer line would leave its tail
  std::fputs(LX_Shown_Text(text ? text : "").c_str(), stdout);
  std::fflush(stdout);
}

void Setup_Import_Handler_Functions() {
  const Import_IO_Callbacks callbacks{24,
                                      Import_Start_Callback,
                                      Import_End_Callback,
                                      Import_Abort_Query_Callback,
                                      Import_Progress_Text_Callback,
                                      Import_Message_Text_Callback};
  Import_IO_Set_Callbacks(&callbacks);
}
