// Allocators: the internal pair reports shortages as fatal (unless told not
// to) and counts bytes in the current scene; the public trio never aborts.
#include "toolkit/runtime/memory.h"

#include <cxxabi.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>
#include <string>
#include <utility>

#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/held_fatal.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/scene_access.h"

namespace {

std::int64_t shortages = 0;
std::int64_t shortages_said = 0;

bool saying = false;

// Memory kept aside so that a shortage can still be said: the message and
// the handler that shows it need blocks of their own. Given back to say
// one, taken again when a piece of work begins.
constexpr std::size_t kReserve = 256 * 1024;
void* reserve = std::malloc(kReserve);

void count(std::int64_t delta_current, std::int64_t delta_total) {
  LX_Memory_Stats* s = LX_Scene_Memory_Stats();
  if (!s) return;
  s->current += delta_current;
  s->total += delta_total;
  if (s->current > s->peak) s->peak = s->current;
}

// Large blocks (a big mesh's arrays) ask for transparent huge pages: much
// of the time a large translation spends when it first writes its arrays
// is 4 KB page faults.
void advise_huge_pages(void* block, std::size_t size) { LX_Advise_Huge_Pages(block, size); }

void* allocate(std::int16_t clear, std::int64_t size) {
  void* block = clear ? std::calloc(1, static_cast<std::size_t>(size)) : std::malloc(static_cast<std::size_t>(size));
  advise_huge_pages(block, static_cast<std::size_t>(size));
  return block;
}

void* reallocate(void* block, std::int64_t size) {
  void* moved = std::realloc(block, static_cast<std::size_t>(size));
  advise_huge_pages(moved, static_cast<std::size_t>(size));
  return moved;
}

}  // namespace

void LX_Advise_Huge_Pages(void* block, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  if (!block || size < kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* LX_Alloc_Huge_Block(std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{1} << 21;
  if (size < kHugePage / 2) return std::malloc(size > 0 ? size : 1);
  if (size > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
  void* block = std::aligned_alloc(kHugePage, whole);
  if (block) madvise(block, whole, MADV_HUGEPAGE);
  return block;
}

void* LX_Alloc_Line_Block(std::size_t size, bool zero) {
  if (size > SIZE_MAX - 63) return nullptr;
  const std::size_t whole = (size + 63) & ~std::size_t(63);
  void* block = std::aligned_alloc(64, whole > 0 ? whole : 64);
  if (block && zero) std::memset(block, 0, whole);
  return block;
}

void LX_Populate_Pages(void* from, std::size_t bytes) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(from) / 4096 * 4096;
  const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(from) + bytes + 4095) / 4096 * 4096;
  if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
}

void LX_Return_Free_Memory() { malloc_trim(0); }

void LX_Note_Memory_Shortage() { ++shortages; }
std::int64_t LX_Memory_Shortages() { return shortages; }
std::int64_t LX_Memory_Shortages_Said() { return shortages_said; }
bool LX_Saying_Memory_Shortage() { return saying; }

void LX_Keep_Memory_Reserve() {
  if (!reserve) reserve = std::malloc(kReserve);
}

void LX_Release_Memory_Reserve() { std::free(std::exchange(reserve, nullptr)); }

namespace {

// Says a shortage by `key` (its built-in text takes the caller's name and
// `argument`), with the reserve given back for the saying, and counts it
// said. Without memory even for the report, or before the toolkit is
// started, the text goes out as it stands.
template <class Argument>
void say_shortage(int severity, const char* key, const char* caller, Argument argument) {
  // A fatal one held on its thread (held_fatal.h) is said by the thread
  // that waits for it, which takes the reserve then: given back now, the
  // other workers would take it meanwhile.
  const bool held = severity == LX_FATAL && LX_Fatal_Reports_Are_Held();
  if (!held) LX_Release_Memory_Reserve();
  struct Saying {
    Saying() { saying = true; }
    ~Saying() { saying = false; }
  } now;
  // Between a reset and the next start (the toolkit started again for a
  // run's next input) no report can be made: the message is said as it
  // stands, as every other shortage is, and a fatal one ends the run.
  if (!Lv_library_initialized) {
    char text[512];
    std::snprintf(text, sizeof text, LX_Builtin_Message(key), caller ? caller : "", argument);
    LX_Deliver_Notice(severity, text);
    ++shortages_said;
    if (severity == LX_FATAL) Lx_Abort_Program();
    return;
  }
  try {
    Lx_Report_Error(severity, key, caller, argument);
  } catch (const std::bad_alloc&) {
    // Held, it goes on as the shortage it is, for that thread to say.
    if (held) throw;
    // Not even the reserve was room enough for the report: the text goes
    // to the error stream as it stands, without a block of the heap.
    char text[512];
    std::snprintf(text, sizeof text, LX_Builtin_Message(key), caller ? caller : "", argument);
    std::fputs(text, stderr);
  } catch (const LX_Held_Fatal&) {
    throw;  // not said yet
  } catch (...) {
    ++shortages_said;  // a handler that leaves by exception has shown it
    throw;
  }
  ++shortages_said;
}

// A shortage nothing can catch: one met in a static initialiser, before
// the program's own start (its exception ends it by std::terminate), or
// one so deep that no exception could be made for it (std::terminate
// without one: the emergency pool the C++ runtime keeps for that could not
// be had either). Said as a shortage before the toolkit starts is, from a
// buffer of the stack: one message, the unfinished files removed (the
// exit's own work), status 1. Any other end of std::terminate is as it was.
std::terminate_handler previous_terminate = nullptr;

bool memory_is_short() {
  if (const std::type_info* thrown = abi::__cxa_current_exception_type())
    return *thrown == typeid(std::bad_alloc) || *thrown == typeid(std::bad_array_new_length);
  // No exception: one that could not be made, when not even a small block
  // is to be had now.
  void* probe = std::malloc(256);
  std::free(probe);
  return probe == nullptr;
}

[[noreturn]] void end_on_terminate() {
  static bool ending = false;
  if (!ending && memory_is_short()) {
    ending = true;
    LX_Release_Memory_Reserve();
    char text[512];
    std::snprintf(text, sizeof text, LX_Builtin_Message("FATAL_OUT_OF_MEMORY"), program_invocation_short_name);
    LdErrorReport report{LX_FATAL, "FATAL_OUT_OF_MEMORY", text};
    LX_Print_Error_Type(&report, stderr);  // ends the program
  }
  if (ending) std::_Exit(1);
  (previous_terminate ? previous_terminate : std::abort)();
  std::abort();
}

// First of the program's initialisers, so that those after it are covered.
__attribute__((constructor(101))) void catch_shortages_at_start() {
  previous_terminate = std::set_terminate(end_on_terminate);
}

}  // namespace

void LX_Report_Memory_Shortage(int severity, const char* caller, long long bytes, bool resizing) {
  ++shortages;
  const char* key = bytes <= 0 ? "FATAL_OUT_OF_MEMORY" : resizing ? "FATAL_OUT_OF_MEM2" : "FATAL_OUT_OF_MEM";
  say_shortage(severity, key, caller, bytes);
}

void LX_Report_Memory_Shortage_After_Written(int severity, const char* caller, const char* written) {
  say_shortage(severity, "FATAL_OUT_OF_MEMORY_WRITTEN", caller, written);
}

LX_Shortage_Watch::LX_Shortage_Watch()
    : met_(LX_Memory_Shortages()), said_(LX_Memory_Shortages_Said()), outputs_(LX_Run_Output_Count()) {
  LX_Keep_Memory_Reserve();
}

void LX_Shortage_Watch::Say(int severity, const char* caller, long long bytes) const {
  if (Said()) return;
  if (LX_Say_Shortage_After_Outputs(severity, caller, outputs_, "the files it wrote"))
    LX_Note_Memory_Shortage();
  else
    LX_Report_Memory_Shortage(severity, caller, bytes);
}

void* LX_Alloc_Mem(const char* caller, std::int16_t clear, std::int16_t no_fatal, std::int64_t size) {
  if (size <= 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_ALLOC_BAD", caller, static_cast<long long>(size));
    return nullptr;
  }
  void* block = allocate(clear, size);
  if (!block) {
    if (no_fatal)
      LX_Note_Memory_Shortage();
    else
      LX_Report_Memory_Shortage(LX_FATAL, caller, static_cast<long long>(size));
    return nullptr;
  }
  count(size, size);
  return block;
}

void* LX_Realloc_Mem(const char* caller, std::int16_t no_fatal, void* block, std::int64_t new_size,
                     std::int64_t old_size) {
  if (new_size <= 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_REALLOC_BAD", caller, static_cast<long long>(new_size));
    return nullptr;
  }
  void* moved = reallocate(block, new_size);
  if (!moved) {
    if (no_fatal)
      LX_Note_Memory_Shortage();
    else
      LX_Report_Memory_Shortage(LX_FATAL, caller, static_cast<long long>(new_size), true);
    return nullptr;
  }
  count(new_size - old_size, new_size - old_size);
  return moved;
}

void LX_Free_Mem(void* block, std::int64_t size) {
  if (!block) return;
  std::free(block);
  count(-size, 0);
}

void* Lx_Alloc_Memory(std::int16_t report, std::int16_t clear, std::int64_t size) {
  if (size <= 0) {
    if (report) Lx_Report_Error(LX_RECOVERABLE, "FATAL_ALLOC_BAD", "Lx_Alloc_Memory()", static_cast<long long>(size));
    return nullptr;
  }
  void* block = allocate(clear, size);
  if (!block && report)
    LX_Report_Memory_Shortage(LX_RECOVERABLE, "Lx_Alloc_Memory()", static_cast<long long>(size));
  else if (!block)
    LX_Note_Memory_Shortage();
  return block;
}

void* Lx_Realloc_Memory(std::int16_t report, void* block, std::int64_t size) {
  if (size <= 0) {
    if (report)
      Lx_Report_Error(LX_RECOVERABLE, "FATAL_REALLOC_BAD", "Lx_Realloc_Memory()", static_cast<long long>(size));
    return nullptr;
  }
  void* moved = reallocate(block, size);
  if (!moved && report)
    LX_Report_Memory_Shortage(LX_RECOVERABLE, "Lx_Realloc_Memory()", static_cast<long long>(size), true);
  else if (!moved)
    LX_Note_Memory_Shortage();
  return moved;
}

void Lx_Free_Memory(void* block) { std::free(block); }

void LX_Repoint_String(char** slot, const char* text) {
  char* copy = nullptr;
  if (text) {
    const std::size_t n = std::strlen(text) + 1;
    copy = static_cast<char*>(LX_Alloc_Mem("LX_Repoint_String()", 0, 0, static_cast<std::int64_t>(n)));
    std::memcpy(copy, text, n);
  }
  std::free(*slot);  // after the copy: text may be the slot's own
  *slot = copy;
}

void LX_Free_String(char** slot) {
  std::free(*slot);
  *slot = nullptr;
}
