// Allocations of the C++ heap (operator new) made to fail from a chosen
// one on, for tests that run a piece of work short of memory at each
// allocation in turn. Only a binary that links failing_allocations.cpp,
// which replaces operator new and delete, has them.
#pragma once

namespace vx_test {

// From the `left`-th allocation on (0: the next one), every allocation
// throws std::bad_alloc; -1: none does.
void Fail_Allocations_After(long left);

// Whether an allocation failed since the last Fail_Allocations_After (a
// piece of work may catch the shortage and go on, or return less).
bool Allocation_Failed();

}  // namespace vx_test
