// Remote I/O services: a client may take over every file operation of the
// toolkit by installing a handler that receives each one as a request.
#pragma once
#include <cstdint>

// One operation, built on the caller's stack: the operation code and its
// argument words (pointers and integers) in the order the wrapper lists them.
struct LX_Remote_Services_Request {
  int operation;
  int argc;
  std::intptr_t* args;
};

// Carries out the request and stores the result word through `result`.
using LX_Remote_Services_Handler = void (*)(LX_Remote_Services_Request* request, std::intptr_t* result);

int Lx_Set_Remote_Services_Handler(LX_Remote_Services_Handler handler);
LX_Remote_Services_Handler Lx_Inquire_Remote_Services_Handler();
int Lx_Reset_Remote_Services_Handler();
