// Internal side of client notifications and user interrupts: the process-
// wide lists and handler (they survive Lx_Reset), their clean-up, and the
// questions long operations ask.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_notify.h"

struct LX_Notification_Handler {
  LX_Notification_Callback callback;
  int user_data;
  int key_filter;
  LX_Notification_Handler* next;
};

struct LX_Notification_Suspension {
  int key;
  LX_Notification_Suspension* next;
};

struct LX_Deferred_Notification {
  int key;
  const void* a;
  const void* b;
  LX_Deferred_Notification* next;
};

// Process-wide callback state; every list is newest first.
struct LX_Client_Callbacks {
  LX_Notification_Handler* client_notification_list;
  LX_Notification_Suspension* client_notification_suspend_list;
  LX_Deferred_Notification* client_notification_deferral_list;
  std::int16_t defer_flag;
  std::int16_t defer_depth;
  LX_User_Interrupt_Handler user_interrupt_handler;
};

extern LX_Client_Callbacks Lv_Client_Callbacks;

void LX_Delete_Client_Notification_List();
void LX_Delete_Notification_Suspend_List();
// Also sets the defer depth to 0.
void LX_Delete_Client_Notification_Defer_List();

// The operation token of a render level code: 325 zbuffer, 412 hiddenras,
// 413 zscanline, 487 shadowmap, 511 painters, anything else wireframe.
LdToken LX_Render_Level_Token(int level);

// Tells the installed handler (if any) that an operation begins (type 1),
// ends (2) or progresses (3); operation null means the render level's
// token. Returns 1 when the handler asks to stop.
int LX_Tell_User_Interrupt_Handler(int type, int done, int total, LdToken operation);
// Progress questions: 0 at once without a handler, 1 when asked to stop.
int LX_Check_For_User_Interrupt_With_Stats(int done, int total);
int LX_Check_For_User_Interrupt();
