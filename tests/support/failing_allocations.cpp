// Replaces operator new and delete for the whole binary (failing_allocations.h).
#include "tests/support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

// Every replaced new spends one count in a shared countdown before calling malloc, and every
// delete hands its block to free.
long allocations_left = -1;
bool failed = false;

void* allocate(std::size_t size) {
  // Zero is never decremented, so failure lasts until the count is set again: with 2, two
  // allocations pass and all later ones throw.
  if (allocations_left == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (allocations_left > 0) --allocations_left;
  // malloc(0) may return null, which would pass for a shortage, so an empty request takes one
  // byte. A real shortage throws without setting failed.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

void vx_test::Fail_Allocations_After(long left) {
  allocations_left = left;
  failed = false;
}

bool vx_test::Allocation_Failed() { return failed; }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
