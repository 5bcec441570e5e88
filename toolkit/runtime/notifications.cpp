// Client notifications: the handler list, suspensions and defer mode.
#include <cstdlib>

#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"

// Three singly linked lists in one process-wide state hold the handlers, the suspended keys and
// the queued messages. A broadcast first drops a message whose key is suspended, then calls the
// matching handlers at once or, in defer mode, queues the message until the outermost level ends.
// New nodes go to the head, so handlers are called, and queued messages sent, newest first. The
// lists are changed without a lock.
LX_Client_Callbacks Lv_Client_Callbacks = {};

namespace {

LX_Client_Callbacks& state() { return Lv_Client_Callbacks; }

template <typename Node>
Node* new_node(const char* caller) {
  return static_cast<Node*>(LX_Alloc_Mem(caller, 1, 1, static_cast<std::int64_t>(sizeof(Node))));
}

// The head is a reference and moves on before each free, so the caller's list ends up null and can
// be used again.
template <typename Node>
void free_list(Node*& head) {
  while (Node* node = head) {
    head = node->next;
    std::free(node);
  }
}

// A suspension made with key 0 silences every key.
bool suspended(int key) {
  for (auto* s = state().client_notification_suspend_list; s; s = s->next)
    if (s->key == key || s->key == 0) return true;
  return false;
}

// Deletion and renaming notices are told at once, whatever the defer state.
bool never_deferred(int key) { return key == LX_NOTIFY_NODE_DELETED || key == LX_NOTIFY_NODE_RENAMED; }

}  // namespace

// Adding the same triple twice makes two nodes, and the callback then runs twice for each message.
// Returns 0 when memory is short.
int Lx_Add_Client_Notification_Handler(LX_Notification_Callback callback, int user_data, int key_filter) {
  auto* node = new_node<LX_Notification_Handler>("Lx_Add_Client_Notification_Handler()");
  if (!node) return 0;
  *node = {callback, user_data, key_filter, state().client_notification_list};
  state().client_notification_list = node;
  return 1;
}

// All three values must match, and only the newest match goes. Walking the links rather than the
// nodes lets the head be unlinked like any other node.
int Lx_Remove_Client_Notification_Handler(LX_Notification_Callback callback, int user_data, int key_filter) {
  for (auto** link = &state().client_notification_list; *link; link = &(*link)->next) {
    LX_Notification_Handler* node = *link;
    if (node->callback == callback && node->user_data == user_data && node->key_filter == key_filter) {
      *link = node->next;
      std::free(node);
      return 1;
    }
  }
  return 0;
}

// Returns how many handlers were called. A handler added by a callback goes in at the head, behind
// the walk, and first hears the next message.
int Lx_Broadcast_Notification_Message_Without_Deferral(int key, const void* a, const void* b) {
  if (suspended(key)) return 0;
  std::int16_t called = 0;
  for (auto* node = state().client_notification_list; node;) {
    // Read on first: a handler may remove itself.
    LX_Notification_Handler* next = node->next;
    if (node->key_filter == 0 || node->key_filter == key) {
      node->callback(node->user_data, key, a, b);
      ++called;
    }
    node = next;
  }
  return called;
}

int Lx_Broadcast_Notification_Message(int key, const void* a, const void* b) {
  if (suspended(key)) return 0;
  if (!state().defer_flag || never_deferred(key)) return Lx_Broadcast_Notification_Message_Without_Deferral(key, a, b);
  // An identical message already waiting is not queued again. Only the pointers a and b are kept,
  // so what they point to must still be valid at the flush.
  for (auto* d = state().client_notification_deferral_list; d; d = d->next)
    if (d->key == key && d->a == a && d->b == b) return 0;
  auto* d = new_node<LX_Deferred_Notification>("Lx_Broadcast_Notification_Message()");
  if (!d) return 0;  // memory short: the message is lost
  *d = {key, a, b, state().client_notification_deferral_list};
  state().client_notification_deferral_list = d;
  return 0;
}

// Suspensions stack: a key suspended twice needs two calls of Lx_Unsuspend_Notification_Message
// before it is heard again.
int Lx_Suspend_Notification_Message(int key) {
  auto* node = new_node<LX_Notification_Suspension>("Lx_Suspend_Notification_Message()");
  if (!node) return 0;
  *node = {key, state().client_notification_suspend_list};
  state().client_notification_suspend_list = node;
  return 1;
}

int Lx_Unsuspend_Notification_Message(int key) {
  for (auto** link = &state().client_notification_suspend_list; *link; link = &(*link)->next) {
    // The key must match exactly: lifting key 5 leaves a suspension of key 0 in force.
    if ((*link)->key == key) {
      LX_Notification_Suspension* gone = *link;
      *link = gone->next;
      std::free(gone);
      return 1;
    }
  }
  return 0;
}

void Lx_Begin_Notification_Defer_Mode() {
  // Queued messages mean a flush is running or an outer level has queued:
  // joining that level keeps the messages in one batch.
  if (state().client_notification_deferral_list) return;
  ++state().defer_depth;
  state().defer_flag = 1;
}

// Returns the depth before the call, or 0 outside defer mode. After two begins with an empty
// queue, the first end returns 2 and sends nothing; the second returns 1 and flushes.
int Lx_EndAndFlush_Notification_Defer_Mode() {
  if (!state().defer_flag || state().defer_depth == 0) return 0;
  const std::int16_t old_depth = state().defer_depth--;
  if (state().defer_depth > 0) return old_depth;
  // Cleared before the loop, or the broadcasts below would go back to the queue instead of
  // reaching the handlers.
  state().defer_flag = 0;
  // Through the deferring broadcast, so suspensions made meanwhile drop messages.
  for (auto* d = state().client_notification_deferral_list; d; d = d->next)
    Lx_Broadcast_Notification_Message(d->key, d->a, d->b);
  // The nodes are freed only after the last message, because the loop still reads them.
  LX_Delete_Client_Notification_Defer_List();
  return old_depth;
}

void LX_Delete_Client_Notification_List() { free_list(state().client_notification_list); }
void LX_Delete_Notification_Suspend_List() { free_list(state().client_notification_suspend_list); }

void LX_Delete_Client_Notification_Defer_List() {
  free_list(state().client_notification_deferral_list);
  state().defer_depth = 0;
}
