// Runs a piece of a test on a thread of a chosen stack size: a small one
// shows that code does not recurse once per level of a deep structure, a
// large one lets code that does reach its other faults.
#pragma once
#include <pthread.h>

#include <cstddef>

#include <gtest/gtest.h>

namespace vx_test {

// Runs f() on a new thread whose stack holds `bytes`, and waits for it.
template <typename F>
void Run_On_Stack(std::size_t bytes, F f) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attributes,
      [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
      },
      &f);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(made, 0);
  pthread_join(thread, nullptr);
}

}  // namespace vx_test
