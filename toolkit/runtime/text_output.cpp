// Console text output: more_printf and its redirections, and the printers.
#include "toolkit/runtime/text_output.h"

#include <unistd.h>

#include <cstdarg>
#include <string>

#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/script_services.h"
#include "toolkit/runtime/text_format.h"

// Turns vectors, points, tokens and flags into text through more_printf, which picks its
// destination anew on each call, so setting or clearing the file handle redirects whatever is
// printed next. print_time, print_vertex_to_file and the key prompt write to streams of their own
// and ignore that redirection.
FILE* Lv_more_printf_file_handle = nullptr;

int more_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = LX_VFormat(format, ap);
  va_end(ap);
  if (Lv_more_printf_file_handle) {
    REMOTE_FPUTS(text.c_str(), Lv_more_printf_file_handle);
  } else if (Lv_Runtime_Files_Seam.has_text_callback()) {
    // The callback gets the whole text: a listing line is never cut.
    Lv_Runtime_Files_Seam.send_text_to_callback(text.c_str());
  } else {
    // The text is already formatted, so it goes out by fputs: a percent sign in it must not be
    // read as a conversion again.
    std::fputs(text.c_str(), stdout);
  }
  return static_cast<int>(text.size());
}

int press_any_key() {
  std::fputs("Press any key to continue...", stdout);
  // The prompt has no newline, so a buffered stdout could hold it back while the key is awaited.
  std::fflush(stdout);
  // Without a terminal there is nobody to press a key: do not wait.
  if (!::isatty(STDIN_FILENO)) return 0;
  return Lx_Get_Key();
}

int ask_for_more(int* /*counter*/) { return 0; }

void LX_Print_Vector(const LdVector* vector, std::int16_t flag) {
  more_printf("(%.2f %.2f %.2f)", vector->x, vector->y, vector->z);
  if (flag) more_printf(".\n");
}

void print_vertex(const LdHVector* point, std::int16_t flag) {
  more_printf("(%.2f %.2f %.2f)", point->x, point->y, point->z);
  if (flag) more_printf(".\n");
}

void print_tuple(const LdHVector* tuple, std::int16_t flag) {
  more_printf("(%g %g %g %g)", tuple->x, tuple->y, tuple->z, tuple->w);
  if (flag) more_printf(".\n");
}

void print_vertex_to_file(FILE* stream, const LdHVector* point, std::int16_t flag) {
  REMOTE_FPRINTF(stream, "(%g, %g, %g)", point->x, point->y, point->z);
  if (flag) REMOTE_FPRINTF(stream, "\n");
}

void print_time(double seconds, std::int16_t flag) {
  // Whole units of a long run still print right (no 16-bit wrap).
  const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
  // 3725.9 seconds is cut to 3725: 1 hour, 125 / 60 = 2 minutes and 5 seconds, printed 01:02:05.
  // Hours are not wrapped at a day, so 100 hours prints 100:00:00.
  const long long hours = whole / 3600;
  const long long minutes = (whole % 3600) / 60;
  const long long secs = whole % 60;
  std::fprintf(stderr, "%02lld:%02lld:%02lld", hours, minutes, secs);
  if (flag) std::fputs("\n", stderr);
}

void copy_vertex(const LdVector* vector, LdHVector* point) {
  point->x = vector->x;
  point->y = vector->y;
  point->z = vector->z;
  point->w = 1.0f;
}

void print_on_off(std::int16_t flag) { more_printf("%s", flag ? "on" : "off"); }

void print_token_name(LdToken token) {
  std::string text = LX_Token_Text(token);
  // Only a to z is raised, whatever the locale, and in a local copy, so the shared keyword text
  // stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  more_printf("%s", text.c_str());
}
