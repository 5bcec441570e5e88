// Client notifications of scene changes (with suspension and defer modes)
// and the user-interrupt handler that long operations ask whether to stop.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

// Notification keys and what a and b carry.
inline constexpr int LX_NOTIFY_FRAME_RATE = 3;       // null, null
inline constexpr int LX_NOTIFY_CURRENT_TIME = 4;     // null, null
inline constexpr int LX_NOTIFY_START_TIME = 5;       // null, null
inline constexpr int LX_NOTIFY_END_TIME = 6;         // null, null
inline constexpr int LX_NOTIFY_NODE_DELETED = 7;     // kind token, name; never deferred
inline constexpr int LX_NOTIFY_KEYS_CREATED = 8;     // Lt_CAMERA or Lt_INSTANCE, name
inline constexpr int LX_NOTIFY_KEYS_CHANGED = 9;     // as 8
inline constexpr int LX_NOTIFY_KEYS_DELETED = 10;    // as 8
inline constexpr int LX_NOTIFY_CHANNELS_REBUILT = 11;  // as 8
inline constexpr int LX_NOTIFY_CONTROLLER_KEYS = 14;   // null, null
inline constexpr int LX_NOTIFY_NODE_RENAMED = 15;      // old name, new name; never deferred

using LX_Notification_Callback = void (*)(int user_data, int key, const void* a, const void* b);

// 1, or 0 when memory is short. The handler added last is called first; a
// key filter of 0 takes every key.
int Lx_Add_Client_Notification_Handler(LX_Notification_Callback callback, int user_data, int key_filter);
// Removes the first handler with all three equal: 1, or 0 when none.
int Lx_Remove_Client_Notification_Handler(LX_Notification_Callback callback, int user_data, int key_filter);
// The number of handlers called; 0 when dropped or deferred.
int Lx_Broadcast_Notification_Message(int key, const void* a, const void* b);
int Lx_Broadcast_Notification_Message_Without_Deferral(int key, const void* a, const void* b);
// Key 0 suspends every key; each unsuspension undoes one suspension.
int Lx_Suspend_Notification_Message(int key);
int Lx_Unsuspend_Notification_Message(int key);
// Messages sent between Begin and the last EndAndFlush are told once per
// distinct (key, a, b), newest first, at that EndAndFlush.
void Lx_Begin_Notification_Defer_Mode();
int Lx_EndAndFlush_Notification_Defer_Mode();

// The record handed to the user-interrupt handler.
inline constexpr int LX_INTERRUPT_BEGIN = 1;
inline constexpr int LX_INTERRUPT_END = 2;
inline constexpr int LX_INTERRUPT_PROGRESS = 3;
struct LX_User_Interrupt_Struct {
  int type;           // LX_INTERRUPT_BEGIN, _END or _PROGRESS
  int done;           // work done, -1 when not counted
  int total;          // work in all, -1 when not counted
  LdToken operation;  // what is running
};

// Sets *answer (0 on entry) non-zero to ask the running operation to stop.
using LX_User_Interrupt_Handler = void (*)(LX_User_Interrupt_Struct* record, int* answer);

void Lx_Set_User_Interrupt_Handler(LX_User_Interrupt_Handler handler);
LX_User_Interrupt_Handler Lx_Inquire_User_Interrupt_Handler();
void Lx_Reset_User_Interrupt_Handler();
// A progress record: type 3, counts -1, the current render level's token.
void Lx_Setup_User_Interrupt_Struct(LX_User_Interrupt_Struct* record);
