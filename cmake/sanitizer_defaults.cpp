// Linked into every program of the sanitizer build. Undefined behaviour
// traps there (an illegal instruction): the address sanitizer's handler
// then prints the stack with the trap's source line and ends the program
// with status 1, as the undefined-behaviour report did. ASAN_OPTIONS
// overrides these flag by flag: a run given other flags keeps this one.
extern "C" const char* __asan_default_options() { return "handle_sigill=1"; }
