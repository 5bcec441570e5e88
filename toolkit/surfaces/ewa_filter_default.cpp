// The elliptical weighted-average filter is not written yet: its tables
// need no set-up. The filter code replaces this file.
#include "toolkit/surfaces/textures.h"

void default_ewa_filter() {}
