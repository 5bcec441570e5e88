// Console text output of listings and printed reports, with its
// redirections, and the printers of vectors, points and times.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"

// When set, more_printf writes here (a listing going to a file).
extern FILE* Lv_more_printf_file_handle;

// Writes the formatted text whole: to Lv_more_printf_file_handle when set,
// else to the script text callback when one is installed, else to standard
// output. Returns the length of the text.
int more_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Press any key to continue..." and one key; returns the key, or 0 at once
// when standard input is not a terminal.
int press_any_key();

// The paging question of listers: always 0 (go on), so listings never pause.
int ask_for_more(int* counter);

// "(%.2f %.2f %.2f)" of x, y, z, then ".\n" when flag is set.
void LX_Print_Vector(const LdVector* vector, std::int16_t flag);
void print_vertex(const LdHVector* point, std::int16_t flag);
// "(%g %g %g %g)", then ".\n" when flag is set.
void print_tuple(const LdHVector* tuple, std::int16_t flag);
// "(%g, %g, %g)" through the stream layer, then "\n" when flag is set.
void print_vertex_to_file(FILE* stream, const LdHVector* point, std::int16_t flag);
// "%02d:%02d:%02d" hours, minutes, seconds on the error stream, then "\n".
void print_time(double seconds, std::int16_t flag);
// x, y, z into a point with w = 1.
void copy_vertex(const LdVector* vector, LdHVector* point);
// "on" when flag is non-zero, else "off".
void print_on_off(std::int16_t flag);
// The token's keyword with its first letter made a capital.
void print_token_name(LdToken token);
