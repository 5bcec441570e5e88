// The user-confirmation handler slot and the stock handler, which asks
// nobody: files are overwritten and maps recomputed, each with a report.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"

// Holds the one process-wide handler that answers confirmation requests. It starts as the stock
// handler, can be replaced and queried, and returns to the stock one on reset. The stock handler
// never waits for input: it writes its answer through the pointer and reports a recoverable error
// for the request types it knows.
LX_User_Confirmation_Handler Lv_User_Confirmation_Handler = LX_Default_User_Confirmation_Handler;

int Lx_Set_User_Confirmation_Handler(LX_User_Confirmation_Handler handler) {
  LX_Init_Lx_Function("Lx_Set_User_Confirmation_Handler()");
  Lv_User_Confirmation_Handler = handler;
  return 0;
}

LX_User_Confirmation_Handler Lx_Inquire_User_Confirmation_Handler() {
  LX_Init_Lx_Function("Lx_Inquire_User_Confirmation_Handler()");
  return Lv_User_Confirmation_Handler;
}

int Lx_Reset_User_Confirmation_Handler() {
  LX_Clear_Last_Error();
  Lv_User_Confirmation_Handler = LX_Default_User_Confirmation_Handler;
  return 0;
}

void LX_Default_User_Confirmation_Handler(LdConfirmRequest* request, int* answer) {
  *answer = 1;
  const char* caller = "LX_Default_User_Confirmation_Handler()";
  // The answer is already 1 here, so a file conflict or an unlisted type is confirmed, the latter
  // without a report; both map requests turn it to 0.
  switch (request->type) {
    case LX_CONFIRM_FILE_EXISTS:
      // A request may lack a name or directory; empty strings take their place in the message.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_USER_CONF", caller, request->name ? request->name : "",
                      request->directory ? request->directory : "");
      break;
    case LX_CONFIRM_SHADOW_MAPS:
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_USER_CONF_SM", caller);
      *answer = 0;
      break;
    case LX_CONFIRM_ENVIRONMENT_MAPS:
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_USER_CONF_ENV", caller);
      *answer = 0;
      break;
    default:
      break;
  }
}
