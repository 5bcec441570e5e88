// The front end's Lumscript callback: the script's echoed lines, prompts
// and printed answers go to standard output as they are.
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/api/lx_script.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/frontend_globals.h"

void Script_File_Callback(LX_Script_Callback_Record* record, std::int32_t* /*abort*/) {
  if (!record || record->kind != 0 || !record->text || quiet) return;
  if (std::strncmp(record->text, "1> listscr", 10) == 0) return;
  std::fputs(record->text, stdout);
}
