// The frame every importer's entry runs its parse in: the import is started
// and always ended, and a parse abandoned by an abort (a fatal report, an
// abort request, a shortage of memory) unwinds here as an exception, after
// which everything the import created is removed again.
#include <new>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/removal.h"
#include "translator/frontend/import_io.h"

void Import_IO_Standard_Message_Callback(LdErrorReport* report) {
  Import_IO_printf("%s", report->text ? report->text : "");
  if (report->type == LX_FATAL) throw Import_IO_Abort(report->label ? report->label : "", report->text ? report->text : "");
}

void Import_IO_Abort_Import(const char* why) { throw Import_IO_Abort("", why ? why : ""); }

int Import_IO_Run_Import(const char* path, LX_Error_Handler callback, const std::function<int()>& parse,
                         const std::function<void()>& on_abort) {
  Import_IO_Initialize(path, callback);
  int status = 1;
  bool aborted = false;
  bool shortage = false;
  try {
    status = parse();
  } catch (const LX_Abort&) {
    aborted = true;
  } catch (const std::bad_alloc&) {
    aborted = shortage = true;
  }
  // An import that ran short lost what memory could not hold, whatever the
  // parse answered (a mesh that could not be made, a primitive refused):
  // nothing of it is kept, and the shortage is said once.
  if (shortage || Import_IO_Ran_Short()) {
    aborted = true;
    try {
      Import_IO_Say_Shortage(LX_Format("reading '%s'", path ? path : "").c_str());
    } catch (const LX_Abort&) {
      // A report that leaves the import, which is being left already.
    }
  }
  if (aborted) {
    try {
      if (on_abort) on_abort();
      // An object definition the parse left open would refuse every call
      // of the clean-up.
      LX_Abandon_Object_Definition();
      Import_IO_Abort_Cleanup();
    } catch (const LX_Abort&) {
      // A clean-up that aborts in turn removes what it could.
    }
    status = 1;
  }
  Import_IO_Cleanup();
  return status;
}
