// The user-interrupt handler: installed by the client, told when long
// operations begin and end, and asked during them whether to stop.
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/scene_access.h"

// Stores the client's interrupt handler in the shared callback table and polls it during long
// work. The check functions go through LX_Tell_User_Interrupt_Handler, which fills a record, calls
// the handler and returns 1 to stop or 0 to go on.
void Lx_Set_User_Interrupt_Handler(LX_User_Interrupt_Handler handler) {
  LX_Init_Lx_Function("Lx_Set_User_Interrupt_Handler()");
  Lv_Client_Callbacks.user_interrupt_handler = handler;
}

LX_User_Interrupt_Handler Lx_Inquire_User_Interrupt_Handler() {
  LX_Init_Lx_Function("Lx_Inquire_User_Interrupt_Handler()");
  return Lv_Client_Callbacks.user_interrupt_handler;
}

void Lx_Reset_User_Interrupt_Handler() { Lv_Client_Callbacks.user_interrupt_handler = nullptr; }

LdToken LX_Render_Level_Token(int level) {
  switch (level) {
    case 325: return Lt_ZBUFFER;
    case 412: return Lt_HIDDENRAS;
    case 413: return Lt_ZSCANLINE;
    case 487: return Lt_SHADOWMAP;
    case 511: return Lt_PAINTERS;
    // Any level not listed above is reported as wireframe.
    default: return Lt_WIREFRAME;
  }
}

void Lx_Setup_User_Interrupt_Struct(LX_User_Interrupt_Struct* record) {
  *record = {LX_INTERRUPT_PROGRESS, -1, -1, LX_Render_Level_Token(LX_Scene_Render_Level())};
}

int LX_Tell_User_Interrupt_Handler(int type, int done, int total, LdToken operation) {
  LX_User_Interrupt_Handler handler = Lv_Client_Callbacks.user_interrupt_handler;
  // With no handler installed the work simply goes on, and no record is built.
  if (!handler) return 0;
  LX_User_Interrupt_Struct record;
  // The defaults must come first, since the lines below overwrite them; a null operation keeps the
  // token of the current render level.
  Lx_Setup_User_Interrupt_Struct(&record);
  record.type = type;
  record.done = done;
  record.total = total;
  if (operation) record.operation = operation;
  // A handler that leaves the answer untouched lets the work continue; any nonzero answer becomes
  // 1.
  int answer = 0;
  handler(&record, &answer);
  return answer != 0 ? 1 : 0;
}

int LX_Check_For_User_Interrupt_With_Stats(int done, int total) {
  return LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, done, total, nullptr);
}

// A count of -1 is the same value the record gets by default, for callers with no progress
// figures.
int LX_Check_For_User_Interrupt() { return LX_Check_For_User_Interrupt_With_Stats(-1, -1); }
