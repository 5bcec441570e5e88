// Ending the program from inside the front end: the request unwinds to
// Front_End_Main, which returns the status, so files close and owned
// memory is released on the way out.
#pragma once

struct Front_End_Exit_Request {
  int status;
};

[[noreturn]] inline void Front_End_Exit(int status) { throw Front_End_Exit_Request{status}; }
