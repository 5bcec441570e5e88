// A client's thread services made of std::thread, as a program installs
// them with Lx_Option(Lt_MULTIPROCESSOR), answering as many processors as
// a test asks for, whatever the machine has.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/threads.h"

namespace test_threads {

// Answers the toolkit's thread requests with standard threads and mutexes and a small event
// object, each handed out in arg1 as an integer handle that later requests pass back. A test calls
// install() with the processor count to report, and uninstall() when done. An event stays set
// after a wake, so a sleeper that comes late passes at once until an unawaken request clears it.
struct Event {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
};

inline int processors = 4;
// Threads made since a test last set it to 0.
inline std::atomic<int> created{0};
// A client that cannot start threads answers every creation with 0.
inline bool refuse_threads = false;

inline void services(LX_T_Services_Request* r) {
  switch (r->operation) {
    case LX_T_OP_NUM_PROCESSORS: r->arg1 = processors; break;
    case LX_T_OP_CREATE:
      if (refuse_threads) {
        r->arg1 = 0;
        break;
      }
      ++created;
      // The request brings the function in arg1 and its argument in arg2; the handle then
      // overwrites arg1. The thread object lives on the heap until its one join request deletes
      // it.
      r->arg1 = reinterpret_cast<std::intptr_t>(
          new std::thread(reinterpret_cast<LX_T_Function>(r->arg1), reinterpret_cast<void*>(r->arg2)));
      break;
    case LX_T_OP_JOIN: {
      auto* t = reinterpret_cast<std::thread*>(r->arg1);
      t->join();
      delete t;
      break;
    }
    case LX_T_OP_CREATE_MUTEX: r->arg1 = reinterpret_cast<std::intptr_t>(new std::mutex); break;
    case LX_T_OP_DESTROY_MUTEX: delete reinterpret_cast<std::mutex*>(r->arg1); break;
    case LX_T_OP_LOCK_MUTEX: reinterpret_cast<std::mutex*>(r->arg1)->lock(); break;
    case LX_T_OP_UNLOCK_MUTEX: reinterpret_cast<std::mutex*>(r->arg1)->unlock(); break;
    case LX_T_OP_TRY_MUTEX: r->arg1 = reinterpret_cast<std::mutex*>(r->arg1)->try_lock() ? 1 : 0; break;
    case LX_T_OP_CREATE_CONDITION: r->arg1 = reinterpret_cast<std::intptr_t>(new Event); break;
    case LX_T_OP_DESTROY_CONDITION: delete reinterpret_cast<Event*>(r->arg1); break;
    case LX_T_OP_SLEEP_ON: {
      auto* e = reinterpret_cast<Event*>(r->arg1);
      std::unique_lock lock(e->m);
      // The flag check rides out spurious wakeups and lets a wake that came before the sleep
      // count.
      e->cv.wait(lock, [e] { return e->set; });
      break;
    }
    case LX_T_OP_AWAKEN_ON: {
      auto* e = reinterpret_cast<Event*>(r->arg1);
      std::lock_guard lock(e->m);
      e->set = true;
      e->cv.notify_all();
      break;
    }
    case LX_T_OP_UNAWAKEN_ON: {
      auto* e = reinterpret_cast<Event*>(r->arg1);
      std::lock_guard lock(e->m);
      e->set = false;
      break;
    }
    default: break;
  }
}

inline void install(int count) {
  processors = count;
  if (LX_Thread_Services* s = LX_Scene_Thread_Services()) *s = {services, 0, 0};
}

inline void uninstall() {
  // Each handle is zeroed once its mutex is destroyed, so no stale handle outlives the services
  // that made it.
  for (std::intptr_t& m : Lv_Global_Locks.mutex) {
    LX_T_Destroy_Mutex(m);
    m = 0;
  }
  Lv_Multithreading_Enabled = 0;
  Lv_Global_Locks.active = 0;
  if (LX_Thread_Services* s = LX_Scene_Thread_Services()) *s = {nullptr, 0, 0};
}

}  // namespace test_threads
