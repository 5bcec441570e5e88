// Lumscript, the toolkit's command language: the entry that runs command
// texts and script files, the record its host callback receives, the
// result bits, and the keyword look-up offered to hosts.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// What the script callback receives: kind 0 a text to show (an echoed
// script line, a prompt, printed output), kind 1 an end of line after a
// statement.
struct LX_Script_Callback_Record {
  std::int16_t kind;
  const char* text;       // kind 0: the text; kind 1: null
  const char* file_name;  // the innermost open script file, or null
  std::int32_t line_number;
  std::int16_t prompt_length;
};

// The host callback; setting *abort to non-zero abandons the running script.
using LX_Script_Callback = void (*)(LX_Script_Callback_Record* record, std::int32_t* abort);

// Result bits of Lx_Script_Command, combined with the change bits below.
inline constexpr int LX_SCRIPT_END_OF_INPUT = 1;  // the run read its input to the end
inline constexpr int LX_SCRIPT_ABANDONED = 2;     // the callback asked to abort, or a fatal report ended the run
inline constexpr int LX_SCRIPT_RESET = 4;         // "reset" in a command text: the host is to reset the scene
inline constexpr int LX_SCRIPT_QUIT = 8;          // "quit" was parsed; the run stopped there
inline constexpr int LX_SCRIPT_HAD_ERRORS = 16;   // with bit 1 or 8: errors were counted in a script file
inline constexpr int LX_SCRIPT_READ_NOTHING = 32;  // with bit 16: no statement of it was read (refused, or all failed)
inline constexpr int LX_SCRIPT_FILE_OPENED = 0x1000;
inline constexpr int LX_SCRIPT_HIERARCHY_CHANGED = 0x2000;
inline constexpr int LX_SCRIPT_MATRIX_CHANGED = 0x4000;
inline constexpr int LX_SCRIPT_HIDDEN_CHANGED = 0x8000;

// Token list: Lt_ABORT (close every open script file); Lt_CBPTR and a
// callback (installs it; the end or separator in its place removes it);
// Lt_EXECUTE and a command text; Lt_MAXERRORS and a pointer to a positive
// 32-bit count; Lt_PRINTPROMPT; Lt_READ and a file name; Lt_QUIET and
// "on"/"off". Returns the result of the last run (1 when nothing was run)
// or-ed with the change bits gathered during the call.
int Lx_Script_Command(LdToken token, ...);

// Looks a word or a unique abbreviation up across the main keyword,
// procedural-texture and math-function tables. Status 1: *result is the
// word; -n: the candidates share their first n characters and *result is
// the first of them; 2: ambiguous; 0: no match. Candidates are printed
// when there are several. Returns the status.
int keyword_search(const char* word, const char** result, int* status);
