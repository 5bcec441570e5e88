// Lx_BDF_Write: saves the current scene as a binary scene file: the header,
// then the selected kinds in their fixed order (each item one block,
// written by its kind's codec), then the end marker. The file is written
// under a temporary name and renamed into place only when all of it was
// written, so a failed write leaves no half-written file and an older
// file of that name as it was.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "toolkit/export/output_file.h"
#include "toolkit/files/bdf_codecs.h"
#include "toolkit/files/bdf_header.h"
#include "toolkit/files/bdf_options.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/bdf_names.h"

namespace {

const char* const kCaller = "Lx_BDF_Write()";

// The name lists start empty and are emptied again on every path.
class Write_Session {
 public:
  Write_Session() {
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueInit();
  }
  ~Write_Session() {
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueFree();
  }
  Write_Session(const Write_Session&) = delete;
  Write_Session& operator=(const Write_Session&) = delete;
};

// The header, the selected kinds and the end marker; 0 when all went out.
int write_contents(LX_BDF_Writer& file, const char* path, const LX_BDF_Options& options) {
  const std::int32_t mask = options.select_mask;
  const bool all = mask == 0 || (mask & LX_BDF_SELECT_ALL);
  const bool anim = all || (mask & LX_BDF_SELECT_ANIMATION);
  const LX_BDF_Write_Context context{path, options.select_pattern, options.ignore_save_flags,
                                     static_cast<std::int16_t>(anim)};
  if (LX_BDF_Write_Header(&file)) return 1;
  for (const LX_BDF_Kind& kind : kBdfKinds) {
    if (!all && !(mask & kind.select_bit)) continue;
    const LX_BDF_Codec codec = LX_BDF_Codec_Of(kind.opcode);
    if (!codec.write) {
      if (!LX_BDF_Scene_Holds(kind.opcode)) continue;
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_NOCODEC", kCaller, kind.name, path, "written");
      return 1;
    }
    if (codec.write(&file, &context) || !file.Good()) return 1;
  }
  return LX_FileWrite_PacketHeader(&file, LX_BDF_END_OPCODE, 0) || !file.Flush() ? 1 : 0;
}

int write_file(const char* file_name, const LX_BDF_Options& options) {
  std::string path;
  LX_Build_File_Path(file_name, nullptr, path);
  if (options.confirm_overwrites && LX_Confirm_File_Overwrite(path.c_str(), file_name, "w", nullptr)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kCaller, path.c_str(),
                    "replacing the existing file was declined");
    return 1;
  }
  LX_Output_File out;
  if (!out.Open(path, kCaller)) return 1;
  Write_Session session;
  int failed = 1;
  int write_error = 0;
  try {
    LX_BDF_Writer file(out.Stream());
    failed = write_contents(file, path.c_str(), options);
    write_error = file.Write_Error();
  } catch (const LX_Abort&) {
    failed = 1;
  } catch (const std::bad_alloc&) {
    failed = 1;
  }
  if (!failed && out.Commit()) return 0;
  // A write that failed says why (a full disk); Commit has said it for its own.
  if (write_error)
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kCaller, path.c_str(), std::strerror(write_error));
  else
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_WRITE", kCaller, path.c_str());
  out.Discard();
  return 1;
}

}  // namespace

int Lx_BDF_Write(const char* file_name, int* status, ...) {
  if (status) *status = 1;
  LX_Init_Lx_Function(kCaller);
  if (!file_name || !LX_Check_Name(kCaller, file_name, 1)) return 1;
  va_list ap;
  va_start(ap, status);
  LX_Arg_List list(ap);
  LX_BDF_Options options;
  const int bad_options = LX_BDF_Parse_Options(kCaller, false, list, &options);
  va_end(ap);
  if (bad_options) return 1;
  const int result = write_file(file_name, options);
  if (status) *status = result;
  return result;
}
