// The front end's settings that it hands to the toolkit with Lx_Option.
#pragma once
#include <array>

// Lx_Option with the keywords of `words` (null-ended) and then "on" or "off".
void Push_Toolkit_Switch(const std::array<const char*, 3>& words, bool on);

// The four switches of start-up (confirm overwrites, quiet, second
// triangulator, complex polygons) from the front end's globals.
void Push_Toolkit_Switches();

// The NURBS tessellation settings from the front end's globals.
void Push_NURBS_Settings();
