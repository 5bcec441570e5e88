// The one console line that information and progress messages share. On a
// terminal each message takes the place of the one before: a carriage
// return, blanks over exactly what was shown, and the new text. Anywhere
// else (a log file, a pipe) there is nothing to overwrite: each message is
// written once, on its own line, with no carriage returns and no blanks.
#pragma once
#include <string_view>

// 1 terminal, 0 not, -1 decided by standard output itself (the default).
void Set_Console_Line_Terminal(int terminal);
// Shows text (without its line break) in place of what the line showed.
void Console_Line_Show(std::string_view text);
// Blanks what the line shows, for other text to start at its beginning.
void Console_Line_Clear();
// Ends a line that shows something, so that the next text starts below it.
void Console_Line_End();
