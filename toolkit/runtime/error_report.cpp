// Minimal error reporting: formats the report with its built-in message text
// and hands it to the installed handler. Fatal reports end the program.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/text_format.h"

static void lx_default_handler(LdErrorReport* report) {
  std::fputs(report->text, stderr);
}

LX_Error_Handler Lv_Error_Handler = lx_default_handler;

int Lx_Report_Error(int type, const char* key, ...) {
  if (type == LX_FLUSH_REPORTS) return 1;
  std::string text;
  va_list ap;
  va_start(ap, key);
  if (const char* format = LX_Builtin_Message(key)) {
    text = LX_VFormat(format, ap);
  } else {
    const char* caller = va_arg(ap, const char*);
    text = std::string(caller ? caller : "?") + ": " + (key ? key : "") + "\n";
  }
  va_end(ap);
  LdErrorReport report{type, key ? key : "", text.c_str()};
  if (Lv_Error_Handler) Lv_Error_Handler(&report);
  if (type == LX_FATAL) std::exit(1);
  return 1;
}
