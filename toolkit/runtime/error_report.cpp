// Minimal error reporting: hands each report to the installed handler with
// the key and the reporting function's name. Fatal reports end the program.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/runtime/api/lx_report.h"

static void lx_default_handler(LdErrorReport* report) {
  std::fputs(report->text, stderr);
}

LX_Error_Handler Lv_Error_Handler = lx_default_handler;

int Lx_Report_Error(int type, const char* key, ...) {
  if (type == LX_FLUSH_REPORTS) return 1;
  va_list ap;
  va_start(ap, key);
  const char* caller = va_arg(ap, const char*);
  va_end(ap);
  std::string text = std::string(caller ? caller : "?") + ": " + (key ? key : "") + "\n";
  LdErrorReport report{type, key ? key : "", text.c_str()};
  if (Lv_Error_Handler) Lv_Error_Handler(&report);
  if (type == LX_FATAL) std::exit(1);
  return 1;
}
