// Runs the option parser on a token list as vx or an option file would give
// it: where it stopped, its exit request and what it printed (its messages
// on the error stream, the usage text on standard output).
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/option_parser.h"

namespace vx_test_support {

struct Parse_Result {
  int exit_status = -1;  // -1: parsing returned
  std::size_t position = 0;
  std::string out;
  std::string err;
};

inline Parse_Result parse(Argument_Vector tokens, bool from_file = false) {
  Parse_Result r;
  r.position = 1;
  tokens.insert(tokens.begin(), "vx");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    Parse_Command_Options(tokens, r.position, Option_Source{from_file ? "setup.ini" : "vx", from_file});
  } catch (const Front_End_Exit_Request& request) {
    r.exit_status = request.status;
  }
  r.err = testing::internal::GetCapturedStderr();
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

}  // namespace vx_test_support
