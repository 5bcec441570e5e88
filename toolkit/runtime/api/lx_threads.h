// Thread services of the client, and the toolkit's time and console calls.
// The toolkit never makes threads or locks itself: each operation is one
// request to the callback a client installs with Lx_Option(Lt_MULTIPROCESSOR).
#pragma once
#include <cstdint>

// Request codes.
enum LX_T_Operation : std::int16_t {
  LX_T_OP_NUM_PROCESSORS = 2,
  LX_T_OP_CREATE = 7,
  LX_T_OP_KILL = 9,
  LX_T_OP_DIE = 10,
  LX_T_OP_JOIN = 13,
  LX_T_OP_CREATE_MUTEX = 14,
  LX_T_OP_DESTROY_MUTEX = 15,
  LX_T_OP_LOCK_MUTEX = 16,
  LX_T_OP_UNLOCK_MUTEX = 17,
  LX_T_OP_TRY_MUTEX = 18,
  LX_T_OP_CREATE_CONDITION = 19,
  LX_T_OP_DESTROY_CONDITION = 20,
  LX_T_OP_SLEEP_ON = 21,
  LX_T_OP_AWAKEN_ON = 22,
  LX_T_OP_UNAWAKEN_ON = 23,
};

// One request, built on the caller's stack. The callback writes its answer
// over arg1. Handles of threads, mutexes and conditions are the client's
// words; 0 means "no handle" (single-threaded).
struct LX_T_Services_Request {
  std::int16_t operation;
  std::intptr_t param1;  // the client's two words given with the callback
  std::intptr_t param2;
  std::intptr_t reserved;
  std::intptr_t arg1;  // first argument in, result out
  std::intptr_t arg2;
};

using LX_T_Services_Callback = void (*)(LX_T_Services_Request* request);
// What a thread made by request 7 runs (arg1 the function, arg2 its argument).
using LX_T_Function = void (*)(void* argument);

// Local date and time: month 0 to 11, year counted from 1900.
struct LX_DateTime {
  std::int16_t hour, minute, second, day, month, year;
};

void Lx_Get_Local_DateTime(LX_DateTime* date);
// One key from the terminal without echo; EOF (-1) at once when standard
// input is not a terminal or has ended.
int Lx_Get_Key();
