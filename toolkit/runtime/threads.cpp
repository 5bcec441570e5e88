// Thread, mutex, condition and toggle requests to the client's callback, and
// the global lock set of the renderers and the error reporter.
#include "toolkit/runtime/threads.h"

#include <cstdlib>
#include <new>

#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/unfinished_files.h"

std::int16_t Lv_Multithreading_Enabled = 0;
LX_Global_Locks Lv_Global_Locks = {{0, 0, 0}, 0};

namespace {

LX_Thread_Services* services() {
  LX_Thread_Services* s = LX_Scene_Thread_Services();
  return s && s->callback ? s : nullptr;
}

// Sends one request; the answer comes back in arg1.
std::intptr_t send(LX_T_Operation op, std::intptr_t arg1 = 0, std::intptr_t arg2 = 0) {
  LX_Thread_Services* s = services();
  if (!s) return 0;
  LX_T_Services_Request request{op, s->param1, s->param2, 0, arg1, arg2};
  s->callback(&request);
  return request.arg1;
}

void set_toggle(LX_T_Toggle* toggle, std::int16_t wanted) {
  if (!LX_T_Active()) {
    // Nothing could ever switch it back: waiting would never end.
    toggle->state = wanted;
    return;
  }
  for (;;) {
    LX_T_Lock_Mutex(toggle->mutex);
    const bool changed = toggle->state != wanted;
    if (changed) {
      toggle->state = wanted;
      LX_T_Awaken_On(toggle->condition);
    }
    LX_T_Unlock_Mutex(toggle->mutex);
    if (changed) return;
    LX_T_Sleep_On(toggle->condition);
    LX_T_UnAwaken_On(toggle->condition);
  }
}

}  // namespace

bool LX_T_Active() { return Lv_Multithreading_Enabled && Lv_Global_Locks.active && services(); }

int LX_T_Num_Processors() {
  if (!services() || !Lv_Multithreading_Enabled) return 1;
  const auto answer = static_cast<std::int16_t>(send(LX_T_OP_NUM_PROCESSORS));
  // A failing callback answers 0: that is one processor, not none.
  return answer > 8 ? 8 : answer < 1 ? 1 : answer;
}

std::intptr_t LX_T_Create(LX_T_Function function, void* argument) {
  if (!LX_T_Active()) return 0;
  // Whoever's services make it, the thread starts with the ending signals
  // held for good: they come to the threads of the run itself, so that the
  // handler never runs on a helper while the caller forgets a name it
  // would remove.
  const LX_Ending_Signals_Held held;
  // Services short of memory for a thread's records make no thread: the
  // caller goes on without it, as without any thread that cannot be made
  // (a worker that starts others could not give the shortage on).
  try {
    return send(LX_T_OP_CREATE, reinterpret_cast<std::intptr_t>(function), reinterpret_cast<std::intptr_t>(argument));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::intptr_t LX_T_Kill(std::intptr_t thread) { return LX_T_Active() && thread ? send(LX_T_OP_KILL, thread) : 0; }

void LX_T_Die() {
  if (LX_T_Active()) send(LX_T_OP_DIE);
}

void LX_T_Join(std::intptr_t thread) {
  if (LX_T_Active() && thread) send(LX_T_OP_JOIN, thread);
}

std::intptr_t LX_T_Create_Mutex() { return LX_T_Active() ? send(LX_T_OP_CREATE_MUTEX) : 0; }

// A 0 handle is the single-threaded layer's: it is never sent to the client.
void LX_T_Destroy_Mutex(std::intptr_t mutex) {
  if (LX_T_Active() && mutex) send(LX_T_OP_DESTROY_MUTEX, mutex);
}

void LX_T_Lock_Mutex(std::intptr_t mutex) {
  if (LX_T_Active() && mutex) send(LX_T_OP_LOCK_MUTEX, mutex);
}

void LX_T_Unlock_Mutex(std::intptr_t mutex) {
  if (LX_T_Active() && mutex) send(LX_T_OP_UNLOCK_MUTEX, mutex);
}

int LX_T_Try_Mutex(std::intptr_t mutex) {
  if (!LX_T_Active() || !mutex) return 1;
  return static_cast<std::int16_t>(send(LX_T_OP_TRY_MUTEX, mutex)) != 0 ? 1 : 0;
}

std::intptr_t LX_T_Create_Condition_Variable() { return LX_T_Active() ? send(LX_T_OP_CREATE_CONDITION) : 0; }

void LX_T_Destroy_Condition_Variable(std::intptr_t condition) {
  if (LX_T_Active() && condition) send(LX_T_OP_DESTROY_CONDITION, condition);
}

void LX_T_Sleep_On(std::intptr_t condition) {
  if (LX_T_Active() && condition) send(LX_T_OP_SLEEP_ON, condition);
}

void LX_T_Awaken_On(std::intptr_t condition) {
  if (LX_T_Active() && condition) send(LX_T_OP_AWAKEN_ON, condition);
}

void LX_T_UnAwaken_On(std::intptr_t condition) {
  if (LX_T_Active() && condition) send(LX_T_OP_UNAWAKEN_ON, condition);
}

void LX_T_Init_Locks() {
  Lv_Multithreading_Enabled = 1;
  Lv_Global_Locks.active = 1;
  Lv_Multithreading_Enabled = LX_T_Num_Processors() > 1 ? 1 : 0;
  for (std::intptr_t& m : Lv_Global_Locks.mutex) m = LX_T_Create_Mutex();
  // The report queue's lock is made here, on the client's thread, before
  // any worker can report.
  LX_Init_Err_Queue_Lock();
}

void LX_T_Destroy_Locks() {
  LX_T_Destroy_Mutex(Lv_Global_Locks.mutex[LX_LOCK_SHARED_DATA]);
  Lv_Global_Locks.mutex[LX_LOCK_SHARED_DATA] = 0;
}

LX_T_Toggle* LX_T_Create_Toggle(int initial) {
  auto* toggle = static_cast<LX_T_Toggle*>(LX_Alloc_Mem("LX_T_Create_Toggle()", 1, 0, sizeof(LX_T_Toggle)));
  toggle->state = initial ? 1 : 0;
  toggle->mutex = LX_T_Create_Mutex();
  toggle->condition = LX_T_Create_Condition_Variable();
  return toggle;
}

void LX_T_Toggle_On(LX_T_Toggle* toggle) { set_toggle(toggle, 1); }
void LX_T_Toggle_Off(LX_T_Toggle* toggle) { set_toggle(toggle, 0); }

void LX_T_Destroy_Toggle(LX_T_Toggle* toggle) {
  if (!toggle) return;
  LX_T_Destroy_Mutex(toggle->mutex);
  LX_T_Destroy_Condition_Variable(toggle->condition);
  std::free(toggle);
}
