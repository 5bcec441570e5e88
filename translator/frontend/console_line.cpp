// The shared console line of information and progress messages.
#include "translator/frontend/console_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "toolkit/runtime/string_utils.h"

namespace {

// Stays -1 until the first question, then keeps the answer. Passing -1 to
// Set_Console_Line_Terminal makes the next call ask standard output again.
int terminal_mode = -1;
std::size_t shown = 0;  // characters the terminal line shows now
std::string last;       // the last message written as a line of its own

bool on_terminal() {
  if (terminal_mode < 0) terminal_mode = ::isatty(::fileno(stdout)) ? 1 : 0;
  return terminal_mode == 1;
}

void blank_out() {
  if (shown == 0) return;
  std::fputc('\r', stdout);
  for (std::size_t i = 0; i < shown; ++i) std::fputc(' ', stdout);
  std::fputc('\r', stdout);
  shown = 0;
}

}  // namespace

void Set_Console_Line_Terminal(int terminal) {
  terminal_mode = terminal;
  shown = 0;
  last.clear();
}

void Console_Line_Show(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // The copy is measured as well as written, so shown matches what blank_out must cover. text
  // points into it.
  const std::string shown_text = LX_Shown_Text(line);
  const std::string_view text = shown_text;
  if (!on_terminal()) {
    // Drops a message equal to the one before. An empty message right after a reset is dropped
    // too.
    if (text == last) return;
    last.assign(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return;
  }
  blank_out();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\r', stdout);
  shown = text.size();
}

void Console_Line_Clear() {
  if (on_terminal()) blank_out();
}

void Console_Line_End() {
  // Cleared even off a terminal, so the same message can be written again after this.
  last.clear();
  if (!on_terminal() || shown == 0) return;
  std::fputc('\n', stdout);
  shown = 0;
}
