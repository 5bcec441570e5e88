// vx: command-line translator of 3D scene and geometry files.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "translator/frontend/front_end_main.h"

namespace {

// A large translation spends much of its time faulting in the fresh 4 KB
// pages of its arrays (a third of a million-polygon OBJ's). glibc's malloc
// asks for transparent huge pages for its heap and its large blocks only
// when told so before the program starts (the tunable below), so vx starts
// itself again once with it added. Sanitizer builds bring their own
// allocator, on which it has no effect.
void restart_with_huge_pages(char** argv) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  constexpr char kTunable[] = "glibc.malloc.hugetlb=";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  // Given already (by the restart or by the user): left as it is.
  if (tunables && std::strstr(tunables, kTunable)) return;
  // Under valgrind the new image would run outside it, unwatched.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload && std::strstr(preload, "vgpreload")) return;
  std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
  value += kTunable;
  value += "1";
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not restarted (no /proc): run as we are.
  if (tunables)
    setenv("GLIBC_TUNABLES", tunables, 1);
  else
    unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  restart_with_huge_pages(argv);
  return Front_End_Main(argc, argv, Default_Front_End_Converters());
}
