// Lx_Unsupported: the diagnostic requests kept apart from the regular API.
// Lt_LIST writes the option listing, the names and all scene data to a
// file.
#include <cstdarg>
#include <cstdio>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Each Lt_LIST item opens its file, and the shared more_printf handle points to that file while
// the listing routines run. Lx_Unsupported reads the items and turns failures into a status of 1,
// and write_listing does the output.
constexpr const char* kUnsupported = "Lx_Unsupported()";

// 0 when the listing was written; 1 after a report.
int write_listing(const char* path, bool from_data) {
  // The extra name check applies only to a path from a list that isn't compiled, as the caller
  // passes the negation of list.compiled().
  if (from_data && LX_Check_Confined_Name(kUnsupported, path)) return 1;
  std::FILE* file = LX_Search_Open_File(path, "w", curr_scene->confirm_overwrites, nullptr, nullptr);
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kUnsupported, "list", path);
    return 1;
  }
  std::FILE* saved = Lv_more_printf_file_handle;
  Lv_more_printf_file_handle = file;
  show_options();
  more_printf("\n");
  list_names();
  more_printf("\n");
  list_all_data(nullptr);
  // The previous handle returns before the file is closed, so later output can't reach a closed
  // stream.
  Lv_more_printf_file_handle = saved;
  // Buffered text may fail to reach the file only at the close, so a failed close counts as a
  // failed listing.
  return REMOTE_FCLOSE(file) == 0 ? 0 : 1;
}

}  // namespace

int Lx_Unsupported(LdToken token, ...) {
  LX_Check_If_Initialized(kUnsupported);
  if (curr_scene) curr_scene->last_error = {};
  va_list ap;
  va_start(ap, token);
  // The first option is the named parameter, which va_arg won't return, so the list takes it
  // separately from the rest.
  LX_Arg_List list(token, ap);
  int status = 0;
  for (;;) {
    LdToken t = nullptr;
    const int step = LX_Next_Option(kUnsupported, list, &t);
    if (step == LX_LIST_END) break;
    if (step == LX_LIST_FAILED) {
      status = 1;
      break;
    }
    if (t != Lt_LIST) {
      if (LX_ShowError_And_SkiptoNext(kUnsupported, t, list)) {
        status = 1;
        break;
      }
      continue;
    }
    const char* path = nullptr;
    if (LX_Parse_Filename(kUnsupported, 0, list.next(), &path, t)) {
      status = 1;
      break;
    }
    status = write_listing(path, !list.compiled());
    const int after = LX_After_Values(kUnsupported, list, t);
    if (after == LX_LIST_FAILED) status = 1;
    if (after != LX_LIST_MORE) break;
  }
  va_end(ap);
  return status;
}
