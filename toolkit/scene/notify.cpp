// Node-deleted and node-renamed notifications, sent at once.
#include "toolkit/scene/notify.h"

#include "toolkit/scene/runtime_services.h"

// Each call forwards its two arguments unchanged behind a fixed message key; a rename passes the
// old name first.
void LX_Notify_Deleted(LdToken kind, const char* name) {
  Lx_Broadcast_Notification_Message_Without_Deferral(7, kind, name);
}

void LX_Notify_Renamed(const char* old_name, const char* new_name) {
  Lx_Broadcast_Notification_Message_Without_Deferral(15, old_name, new_name);
}
