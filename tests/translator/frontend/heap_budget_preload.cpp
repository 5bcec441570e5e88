// Preloaded (LD_PRELOAD) into a program a test starts: its heap holds at
// most VX_HEAP_BUDGET bytes in use, and an allocation beyond fails as one
// fails when memory runs out (malloc and its kin return null with ENOMEM,
// operator new throws std::bad_alloc), wherever it happens. A program
// built with AddressSanitizer cannot be held with "ulimit -v" (its shadow
// memory alone is more), and the sanitizer's own operator new ends the
// program when an allocation fails; this stands in front of the
// sanitizer's allocator, which still watches every block.
//
// VX_HEAP_FAIL_FROM=n runs the memory out at the n-th allocation (counted
// from 1, the process's very first, before any initialiser of the program
// runs): from there on the heap holds at most what it held then, so that
// allocation fails and so does every later one that would hold more. With
// VX_HEAP_REPORT_FILE set, the most the heap held and the number of
// allocations are written to that file as the program ends ("peak count"):
// a test learns what a run needs, and where along it to run the memory
// out, without searching.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Next_Allocator {
  void* (*malloc)(std::size_t) = nullptr;
  void* (*calloc)(std::size_t, std::size_t) = nullptr;
  void* (*realloc)(void*, std::size_t) = nullptr;
  void (*free)(void*) = nullptr;
  int (*posix_memalign)(void**, std::size_t, std::size_t) = nullptr;
  std::size_t (*usable_size)(void*) = nullptr;
  // AddressSanitizer's: its allocator hands out blocks of its own while it
  // starts, which its malloc_usable_size does not take.
  int (*sanitizer_owns)(const volatile void*) = nullptr;
  std::size_t (*sanitizer_size)(const volatile void*) = nullptr;
};

Next_Allocator next_allocator;
std::atomic<int> state{0};  // 0 not looked up, 1 looking up, 2 ready
std::atomic<long long> budget{0};  // 0: no limit (nor before the program starts)
std::atomic<long long> in_use{0};
std::atomic<long long> peak{0};
std::atomic<long long> allocations{0};
long long fail_from = 0;  // 0: never
const char* report_file = nullptr;

// What the lookup itself allocates (dlsym may) comes from here, never freed.
alignas(std::max_align_t) char early[1 << 16];
std::atomic<std::size_t> early_used{0};

bool is_early(const void* p) {
  return static_cast<const char*>(p) >= early && static_cast<const char*>(p) < early + sizeof early;
}

void* early_block(std::size_t n) {
  const std::size_t rounded = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  const std::size_t at = early_used.fetch_add(rounded);
  return at + rounded <= sizeof early ? early + at : nullptr;
}

template <typename F>
void look_up(F& slot, const char* name) {
  slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void read_settings();

// False while the lookup runs (the caller then takes an early block).
bool ready() {
  if (state.load(std::memory_order_acquire) == 2) return true;
  int expected = 0;
  if (!state.compare_exchange_strong(expected, 1)) return false;
  // The settings hold from the first allocation the lookup is made for:
  // the program's first allocations, made before any constructor of this
  // library runs, are counted and held like any other.
  read_settings();
  look_up(next_allocator.malloc, "malloc");
  look_up(next_allocator.calloc, "calloc");
  look_up(next_allocator.realloc, "realloc");
  look_up(next_allocator.free, "free");
  look_up(next_allocator.posix_memalign, "posix_memalign");
  look_up(next_allocator.usable_size, "malloc_usable_size");
  next_allocator.sanitizer_owns =
      reinterpret_cast<int (*)(const volatile void*)>(dlsym(RTLD_DEFAULT, "__sanitizer_get_ownership"));
  next_allocator.sanitizer_size =
      reinterpret_cast<std::size_t (*)(const volatile void*)>(dlsym(RTLD_DEFAULT, "__sanitizer_get_allocated_size"));
  state.store(2, std::memory_order_release);
  return true;
}

// The bytes a block counts for: none for one the sanitizer made for itself.
long long block_size(void* p) {
  const Next_Allocator& a = next_allocator;
  if (a.sanitizer_owns && a.sanitizer_size) return a.sanitizer_owns(p) ? static_cast<long long>(a.sanitizer_size(p)) : 0;
  return static_cast<long long>(a.usable_size(p));
}

// The environment the process started with, as the kernel keeps it: the
// C library's copy may not be set up yet at the first allocation. Read a
// chunk at a time, one entry held at once, into static storage, taking no
// memory of the heap: an environment of any size is read to its end, where
// a test's settings often are.
char chunk[1 << 12];
char entry[1 << 13];
std::size_t entry_size = 0;
bool entry_cut = false;  // longer than `entry` holds
char report_path[sizeof entry];
bool seen_budget = false, seen_fail_from = false, seen_report_file = false;

// Without the C library's string functions, which the sanitizer wraps.
long long number(const char* text) {
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

// The value of `name` in the entry held, or null; `*named` says whether
// the entry is of that name.
const char* setting(const char* name, bool* named) {
  std::size_t k = 0;
  while (name[k] && k < entry_size && entry[k] == name[k]) ++k;
  *named = !name[k] && k < entry_size && entry[k] == '=';
  return *named && !entry_cut ? entry + k + 1 : nullptr;
}

// The first entry of each name holds, as it would for getenv. A value cut
// short is none: a report file of a name too long for a path is not written
// (the test finds no numbers), rather than written elsewhere.
void take_entry() {
  entry[entry_size] = '\0';
  bool named = false;
  const char* text = setting("VX_HEAP_BUDGET", &named);
  if (named && !seen_budget) {
    seen_budget = true;
    if (text) budget = number(text);
  }
  text = setting("VX_HEAP_FAIL_FROM", &named);
  if (named && !seen_fail_from) {
    seen_fail_from = true;
    if (text) fail_from = number(text);
  }
  text = setting("VX_HEAP_REPORT_FILE", &named);
  if (named && !seen_report_file) {
    seen_report_file = true;
    if (text) {
      std::size_t k = 0;
      for (; text[k]; ++k) report_path[k] = text[k];
      report_path[k] = '\0';
      report_file = report_path;
    }
  }
}

// By the system calls themselves: the sanitizer, starting, may be what
// allocates first, and its wrappers of open and read must not run then.
void read_settings() {
  const long fd = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  for (long n; (n = ::syscall(SYS_read, fd, chunk, sizeof chunk)) > 0;)
    for (long i = 0; i < n; ++i) {
      if (chunk[i] == '\0') {
        take_entry();
        entry_size = 0;
        entry_cut = false;
      } else if (entry_size + 1 < sizeof entry) {
        entry[entry_size++] = chunk[i];
      } else {
        entry_cut = true;
      }
    }
  if (entry_size > 0) take_entry();  // a last entry without its end
  ::syscall(SYS_close, fd);
}

void note_peak(long long now) {
  for (long long seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
}

// Puts the decimal digits of v at `at`; the end of them.
char* decimal(long long v, char* at) {
  char* first = at;
  do *at++ = static_cast<char>('0' + v % 10);
  while ((v /= 10) > 0);
  std::reverse(first, at);
  return at;
}

// Written without the heap, whatever state the program left it in.
__attribute__((destructor)) void write_report() {
  if (!report_file || !*report_file) return;
  char text[48];
  char* end = decimal(peak.load(), text);
  *end++ = ' ';
  end = decimal(allocations.load(), end);
  const int fd = ::open(report_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::write(fd, text, static_cast<std::size_t>(end - text)) != end - text) {
    // A test that finds no numbers fails there.
  }
  ::close(fd);
}

// Set while the C library tells a thread its stack: the sanitizer asks at
// the start of every thread and stops the program when the answer fails
// (the library allocates for it). That memory is the sanitizer's.
thread_local bool sparing = false;
// Whether this library's thread-local storage may be used: not while the
// loader and the sanitizer start, whose allocations come first.
// Till then the process has one thread, and this stands in for it.
std::atomic<bool> started{false};
bool sparing_at_start = false;
__attribute__((constructor)) void start() { started = true; }
bool& sparing_now() { return started.load(std::memory_order_relaxed) ? sparing : sparing_at_start; }
bool spared() { return sparing_now(); }

// Counts `n` more bytes in use; false, counting nothing, past the budget.
bool take(std::size_t n) {
  const long long now = in_use.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
  if (allocations.fetch_add(1) + 1 == fail_from && !spared())
    budget = std::max(now - static_cast<long long>(n), 1LL);
  const long long most = budget.load(std::memory_order_relaxed);
  if (most <= 0 || now <= most || spared()) {
    note_peak(now);
    return true;
  }
  in_use.fetch_sub(static_cast<long long>(n));
  return false;
}

void give(long long n) { in_use.fetch_sub(n); }

// Counts what the allocator gave for a request of `asked` bytes (it may
// round up); null when it gave nothing.
void* counted(void* p, std::size_t asked) {
  if (!p) {
    give(static_cast<long long>(asked));
    return nullptr;
  }
  in_use.fetch_add(block_size(p) - static_cast<long long>(asked));
  return p;
}

void* refused() {
  errno = ENOMEM;
  return nullptr;
}

void* aligned_block(std::size_t alignment, std::size_t n) {
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (!ready()) return early_block(n);
  if (!take(n)) return refused();
  void* p = nullptr;
  const int status = next_allocator.posix_memalign(&p, alignment, n);
  if (status != 0) {
    give(static_cast<long long>(n));
    errno = status;
    return nullptr;
  }
  return counted(p, n);
}

void* new_block(std::size_t n, std::size_t alignment = 0) {
  void* p = alignment ? aligned_block(alignment, n ? n : 1) : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
  if (!ready()) return early_block(n);
  if (!take(n)) return refused();
  return counted(next_allocator.malloc(n), n);
}

void* calloc(std::size_t count, std::size_t size) {
  std::size_t n = 0;
  if (__builtin_mul_overflow(count, size, &n)) return refused();
  if (!ready()) return early_block(n);  // static storage is zeroed
  if (!take(n)) return refused();
  return counted(next_allocator.calloc(count, size), n);
}

void free(void* p) {
  if (!p || is_early(p)) return;
  if (!ready()) return;
  give(block_size(p));
  next_allocator.free(p);
}

void* realloc(void* p, std::size_t n) {
  if (!p) return malloc(n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  if (is_early(p)) {
    void* moved = malloc(n);
    const auto left = static_cast<std::size_t>(early + sizeof early - static_cast<char*>(p));
    if (moved) std::memcpy(moved, p, std::min(n, left));
    return moved;
  }
  ready();
  const auto old = static_cast<std::size_t>(block_size(p));
  const std::size_t grown = n > old ? n - old : 0;
  if (!take(grown)) return refused();
  void* moved = next_allocator.realloc(p, n);
  if (!moved) {
    give(static_cast<long long>(grown));
    return nullptr;
  }
  in_use.fetch_add(block_size(moved) - static_cast<long long>(old) - static_cast<long long>(grown));
  return moved;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = aligned_block(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* aligned_alloc(std::size_t alignment, std::size_t n) { return aligned_block(alignment, n); }
void* memalign(std::size_t alignment, std::size_t n) { return aligned_block(alignment, n); }
void* valloc(std::size_t n) { return aligned_block(4096, n); }

int pthread_getattr_np(pthread_t thread, pthread_attr_t* attributes) {
  static const auto next = reinterpret_cast<int (*)(pthread_t, pthread_attr_t*)>(dlsym(RTLD_NEXT, "pthread_getattr_np"));
  bool& spare = sparing_now();
  spare = true;
  const int status = next(thread, attributes);
  spare = false;
  return status;
}

}  // extern "C"

void* operator new(std::size_t n) { return new_block(n); }
void* operator new[](std::size_t n) { return new_block(n); }
void* operator new(std::size_t n, std::align_val_t a) { return new_block(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return new_block(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return aligned_block(static_cast<std::size_t>(a), n ? n : 1);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return aligned_block(static_cast<std::size_t>(a), n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
