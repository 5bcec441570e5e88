// The runtime's tests run as if Lx_Initialize had run, but without a
// current scene: reports take their normal path under the print handler.
// Tests that need a scene's state make one (rt_test::WithScene).
#include <gtest/gtest.h>

#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/lumora.h"

namespace {

class Initialised : public ::testing::Environment {
 public:
  void SetUp() override {
    Lv_library_initialized = 1;
    Lv_Error_Handler = Lx_Print_Err_Handler;
  }
};

const auto* const kInitialised = ::testing::AddGlobalTestEnvironment(new Initialised);

}  // namespace
