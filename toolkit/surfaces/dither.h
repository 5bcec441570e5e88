// Internal side of ordered dithering: making one channel's dither set.
#pragma once
#include "toolkit/runtime/api/lx_colour.h"

// Allocates and fills the threshold matrix, value table and remainder table
// for n shades; *ok = 0 after ERR_MEM_DITH when memory is short.
void LX_AllocateDitherArrays(int n, LdDitherMatrix* matrix, unsigned char** values, unsigned char** remainders,
                             int* ok);
