// The thread layer: every thread, mutex, condition and toggle operation is a
// request to the client's thread-services callback; without one (or with
// one processor) creations give 0 handles and lock operations do nothing.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_threads.h"

// The callback and its two client words, kept with the current scene.
struct LX_Thread_Services {
  LX_T_Services_Callback callback;
  std::intptr_t param1;
  std::intptr_t param2;
};

// Mutex 0 guards shared data built on first use, 1 the renderer's memory,
// 2 error reporting (only ever tried) and the ray tracer's hand-over.
inline constexpr int LX_LOCK_SHARED_DATA = 0;
inline constexpr int LX_LOCK_RENDER_MEMORY = 1;
inline constexpr int LX_LOCK_ERROR_REPORT = 2;

struct LX_Global_Locks {
  std::intptr_t mutex[3];
  std::int16_t active;
};

extern std::int16_t Lv_Multithreading_Enabled;
extern LX_Global_Locks Lv_Global_Locks;

int LX_T_Num_Processors();
// A thread running function(argument); 0 when none could be made (for
// want of memory too: it never throws).
std::intptr_t LX_T_Create(LX_T_Function function, void* argument);
std::intptr_t LX_T_Kill(std::intptr_t thread);
void LX_T_Die();
void LX_T_Join(std::intptr_t thread);
std::intptr_t LX_T_Create_Mutex();
void LX_T_Destroy_Mutex(std::intptr_t mutex);
void LX_T_Lock_Mutex(std::intptr_t mutex);
void LX_T_Unlock_Mutex(std::intptr_t mutex);
// Non-zero when the lock was taken; always 1 while the layer is off.
int LX_T_Try_Mutex(std::intptr_t mutex);
std::intptr_t LX_T_Create_Condition_Variable();
void LX_T_Destroy_Condition_Variable(std::intptr_t condition);
void LX_T_Sleep_On(std::intptr_t condition);
void LX_T_Awaken_On(std::intptr_t condition);
void LX_T_UnAwaken_On(std::intptr_t condition);

// True while requests pass to the callback.
bool LX_T_Active();
void LX_T_Init_Locks();
void LX_T_Destroy_Locks();

// A two-state flag that threads hand back and forth: switching it to the
// state it already has waits until another thread switches it away.
struct LX_T_Toggle {
  std::int16_t state;
  std::intptr_t mutex;
  std::intptr_t condition;
};

LX_T_Toggle* LX_T_Create_Toggle(int initial);
void LX_T_Toggle_On(LX_T_Toggle* toggle);
void LX_T_Toggle_Off(LX_T_Toggle* toggle);
void LX_T_Destroy_Toggle(LX_T_Toggle* toggle);

// Processor time of the process and its children in seconds; returns the
// elapsed real time in clock ticks.
long get_cpu_time(double* user, double* system);

// Reads keys until one of `accepted` (any letter case) and returns it in
// lower case; returns fallback at once when standard input is not a
// terminal, and when it ends.
int LX_Read_Answer_Key(const char* accepted, int fallback);
