// Process times, the local date and time, and single key presses from the
// terminal.
#include <sys/times.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "toolkit/runtime/threads.h"

// Wraps the system calls for process times, the clock and the terminal. LX_Read_Answer_Key loops
// over Lx_Get_Key, whose -1 for no terminal, end of input or a failed read ends the loop with the
// fallback.
long get_cpu_time(double* user, double* system) {
  struct tms t;
  const clock_t elapsed = ::times(&t);
  const long ticks = ::sysconf(_SC_CLK_TCK);
  const float per_second = ticks > 0 ? static_cast<float>(ticks) : 100.0f;
  if (user) *user = static_cast<float>(t.tms_utime + t.tms_cutime) / per_second;
  if (system) *system = static_cast<float>(t.tms_stime + t.tms_cstime) / per_second;
  return static_cast<long>(elapsed);
}

// When the clock can be read, month and year stay as struct tm counts them, from 0 and from 1900:
// March 2024 is 2 and 124.
void Lx_Get_Local_DateTime(LX_DateTime* date) {
  const std::time_t now = std::time(nullptr);
  struct tm local;
  if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &local)) {
    *date = {0, 0, 0, 1, 1, 99};
    return;
  }
  *date = {static_cast<std::int16_t>(local.tm_hour), static_cast<std::int16_t>(local.tm_min),
           static_cast<std::int16_t>(local.tm_sec),  static_cast<std::int16_t>(local.tm_mday),
           static_cast<std::int16_t>(local.tm_mon),  static_cast<std::int16_t>(local.tm_year)};
}

int Lx_Get_Key() {
  // Without a terminal there is nobody to press a key: never wait.
  if (!::isatty(STDIN_FILENO)) return -1;
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  struct termios raw = saved;
  // Without ICANON a key arrives before Enter is pressed; without ECHO it is not shown.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Unsigned, so that byte 0xFF comes back as 255 and not as the failure value -1.
  unsigned char key = 0;
  const ssize_t n = ::read(STDIN_FILENO, &key, 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? key : -1;
}

int LX_Read_Answer_Key(const char* accepted, int fallback) {
  for (;;) {
    const int key = Lx_Get_Key();
    if (key < 0) return fallback;
    const int lower = std::tolower(key);
    // strchr also finds the terminating NUL, so a key of 0 must be ruled out first.
    if (lower != 0 && accepted && std::strchr(accepted, lower)) return lower;
  }
}
