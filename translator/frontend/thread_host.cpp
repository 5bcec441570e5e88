// vx's thread services (see thread_host.h). Handles are the addresses of
// the objects made here; every object is also kept in a registry, so that
// whatever the toolkit never destroys stays reachable to the end.
#include "translator/frontend/thread_host.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <variant>

#include "toolkit/runtime/lumora.h"

namespace {

// A condition the toolkit sleeps on until another thread awakens it; it
// stays awake until it is put back (UnAwaken).
struct Event {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
};

// The toolkit's threads are ray-tracing workers and the workers that parse
// and format text (which need little), and their stacks are far smaller
// than the 8 MB default: the deepest worker stack measured was
// 46 KB (the ray tree at its fixed ceiling between facing mirrors, with
// refraction, textures and sub-grid builds at every depth), under 256 KB
// in the sanitizer build. glibc keeps up to 40 MB of freed stacks for new
// threads; at 8 MB most of the crew's stacks were unmapped one by one when
// it was joined, every frame.
constexpr std::size_t kStackSize = std::size_t(2) << 20;

struct Thread {
  pthread_t id{};
  bool joinable = false;
  ~Thread() {
    // Only a thread never joined is left at exit; waiting for it could hang.
    if (joinable) pthread_detach(id);
  }
};

struct Start {
  LX_T_Function function;
  void* argument;
};

void* run(void* p) {
  const Start start = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  start.function(start.argument);
  return nullptr;
}

// A thread running function(argument); false when none could be made.
bool start_thread(Thread& t, LX_T_Function function, void* argument) {
  auto* start = new (std::nothrow) Start{function, argument};
  if (!start) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete start;
    return false;
  }
  const bool made = pthread_attr_setstacksize(&attr, kStackSize) == 0 && pthread_create(&t.id, &attr, run, start) == 0;
  pthread_attr_destroy(&attr);
  if (!made) delete start;
  t.joinable = made;
  return made;
}

// Recursive, so that a thread trying a lock it already holds (the error
// reporter tries the lock the frame loop holds) gets a defined answer.
using Lock = std::recursive_mutex;
using Object = std::variant<std::unique_ptr<Lock>, std::unique_ptr<Event>, std::unique_ptr<Thread>>;

struct Registry {
  std::mutex lock;
  std::map<std::intptr_t, Object> objects;

  template <typename T>
  std::intptr_t add(std::unique_ptr<T> p) {
    const auto handle = reinterpret_cast<std::intptr_t>(p.get());
    std::lock_guard hold(lock);
    objects.emplace(handle, std::move(p));
    return handle;
  }
  // Removes and returns the object, so it dies outside the registry's lock.
  Object take(std::intptr_t handle) {
    std::lock_guard hold(lock);
    auto it = objects.find(handle);
    if (it == objects.end()) return {};
    Object o = std::move(it->second);
    objects.erase(it);
    return o;
  }
};

// Never destroyed: a run that ends on a fatal report ends beside threads
// still at work or asleep (one of a crew may be making the others), which
// must not find it gone. What it holds stays reachable to the end.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// A thread running function(argument), its handle; 0 when none could be
// made. Registered before it starts: a thread the registry could not take
// would run with nobody to join it.
std::intptr_t create_thread(LX_T_Function function, void* argument) {
  auto t = std::make_unique<Thread>();
  Thread& thread = *t;
  const std::intptr_t handle = registry().add(std::move(t));
  if (start_thread(thread, function, argument)) return handle;
  registry().take(handle);
  return 0;
}

template <typename T>
T* as(std::intptr_t handle) {
  return reinterpret_cast<T*>(handle);
}

void services(LX_T_Services_Request* r) {
  switch (r->operation) {
    case LX_T_OP_NUM_PROCESSORS: r->arg1 = Thread_Host_Processors(); break;
    case LX_T_OP_CREATE: r->arg1 = create_thread(reinterpret_cast<LX_T_Function>(r->arg1), reinterpret_cast<void*>(r->arg2)); break;
    case LX_T_OP_JOIN: {
      Object o = registry().take(r->arg1);
      if (auto* t = std::get_if<std::unique_ptr<Thread>>(&o); t && *t && (*t)->joinable) {
        pthread_join((*t)->id, nullptr);
        (*t)->joinable = false;
      }
      break;
    }
    case LX_T_OP_CREATE_MUTEX: r->arg1 = registry().add(std::make_unique<Lock>()); break;
    case LX_T_OP_DESTROY_MUTEX:
    case LX_T_OP_DESTROY_CONDITION: registry().take(r->arg1); break;
    case LX_T_OP_LOCK_MUTEX: as<Lock>(r->arg1)->lock(); break;
    case LX_T_OP_UNLOCK_MUTEX: as<Lock>(r->arg1)->unlock(); break;
    case LX_T_OP_TRY_MUTEX: r->arg1 = as<Lock>(r->arg1)->try_lock() ? 1 : 0; break;
    case LX_T_OP_CREATE_CONDITION: r->arg1 = registry().add(std::make_unique<Event>()); break;
    case LX_T_OP_SLEEP_ON: {
      Event* e = as<Event>(r->arg1);
      std::unique_lock hold(e->m);
      e->cv.wait(hold, [e] { return e->set; });
      break;
    }
    case LX_T_OP_AWAKEN_ON: {
      Event* e = as<Event>(r->arg1);
      std::lock_guard hold(e->m);
      e->set = true;
      e->cv.notify_all();
      break;
    }
    case LX_T_OP_UNAWAKEN_ON: {
      Event* e = as<Event>(r->arg1);
      std::lock_guard hold(e->m);
      e->set = false;
      break;
    }
    // Threads are never killed from outside nor end themselves early here.
    default: r->arg1 = 0; break;
  }
}

}  // namespace

int Thread_Host_Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (n < 1) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 8);
}

void Install_Thread_Host() {
  Lx_Option(Lt_MULTIPROCESSOR, Lt_CBPTR, reinterpret_cast<void*>(&services), Lt_CMDEND);
}
