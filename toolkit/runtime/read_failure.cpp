// The end of a read that failed: every reader that meets one says so, with
// the file and the cause, and leaves its work, rather than take what it
// read so far for the whole file. Also a file cut short and a record a
// reader passes over, each said by one message whatever reads the file.
#include <cerrno>
#include <cstring>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"

void LX_Report_File_Not_Read(const char* caller, const char* kind, const char* name, const std::string& why) {
  if (why.empty())
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", caller, kind, name);
  else
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", caller, kind, name, why.c_str());
}

void LX_Leave_File_Unread(const char* caller, const char* kind, const char* path, const std::string& why) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", caller, kind, path, why.c_str());
  throw LX_Abort("ERR_FILE_READ_CAUSE", LX_Format("reading the %s file '%s' failed: %s.", kind, path, why.c_str()));
}

void LX_Read_Failed(const char* kind, const char* path, int error) {
  LX_Leave_File_Unread("LX_Read_Failed()", kind, path, std::strerror(error ? error : EIO));
}

std::string LX_Byte_Place(unsigned long long offset) { return LX_Format("byte %llu", offset); }

void LX_Report_Cut_File(const char* caller, const char* kind, const char* path, const std::string& place,
                        const std::string& inside, const std::string& kept) {
  if (!kept.empty()) {
    Lx_Report_Error(LX_WARNING, "ERR_FILE_CUT_SHORT", caller, kind, path, place.c_str(), inside.c_str(), kept.c_str());
    return;
  }
  constexpr char kNothing[] = "nothing before it is whole, so nothing of it is read";
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_CUT_SHORT", caller, kind, path, place.c_str(), inside.c_str(), kNothing);
  throw LX_Abort("ERR_FILE_CUT_SHORT", LX_Format("the %s file '%s' is cut short at %s.", kind, path, place.c_str()));
}

void LX_Report_Record_Passed_Over(const char* caller, const char* kind, const char* path, const std::string& place,
                                  const std::string& what) {
  Lx_Report_Error(LX_WARNING, "ERR_FILE_RECORD_PASSED_OVER", caller, kind, path, what.c_str(), place.c_str());
}
