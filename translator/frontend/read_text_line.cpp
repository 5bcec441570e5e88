// Line reading in blocks through REMOTE_FGETS: long lines are gathered whole.
#include "translator/frontend/read_text_line.h"

#include <cstring>

#include "toolkit/runtime/remote_io.h"

bool Read_Text_Line(FILE* stream, std::string& line) {
  line.clear();
  char block[4096];
  while (REMOTE_FGETS(block, sizeof block, stream)) {
    std::size_t n = std::strlen(block);
    line.append(block, n);
    if (n > 0 && block[n - 1] == '\n') return true;
    if (n + 1 < sizeof block) break;  // a short piece without a line feed: end of file
  }
  return !line.empty();
}
