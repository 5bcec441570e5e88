// The runtime's files seam and its defaults for a program without the
// script library.
#include "toolkit/runtime/script_services.h"

namespace {

bool no_text_callback() { return false; }
int text_not_taken(const char*) { return 0; }
void no_parse_running() {}

}  // namespace

extern constexpr LX_Runtime_Files_Seam Lv_Runtime_Files_Seam_Defaults = {
    .has_text_callback = no_text_callback,
    .send_text_to_callback = text_not_taken,
    .recover_from_error = no_parse_running,
    .close_files = no_parse_running,
};

LX_Runtime_Files_Seam Lv_Runtime_Files_Seam = Lv_Runtime_Files_Seam_Defaults;
