// In-place sorts of arrays of fixed-size elements with the caller's
// comparison, which returns a value above 0 when the first element belongs
// after the second. Both are unstable.
#pragma once
#include <cstddef>

using LX_Compare_Function = int (*)(const void* a, const void* b);

// Quicksort with selection sort below 9 elements; nothing for count < 2 or
// a zero element size.
void LX_QSort(void* base, std::size_t count, std::size_t element_size, LX_Compare_Function compare);
void LX_ShellSort(void* base, std::size_t count, std::size_t element_size, LX_Compare_Function compare);
