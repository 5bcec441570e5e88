// Line reading in blocks through REMOTE_FGETS: long lines are gathered
// whole. Option texts are read whole and checked before any line is taken.
#include "translator/frontend/read_text_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"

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

Option_Text Read_Option_Text(FILE* stream) {
  Option_Text text;
  std::string whole;
  char block[4096];
  errno = 0;
  for (std::size_t n; (n = REMOTE_FREAD(block, 1, sizeof block, stream)) > 0;) whole.append(block, n);
  if (REMOTE_FERROR(stream)) {
    text.refused = std::strerror(errno ? errno : EIO);
    return text;
  }
  if (LX_Is_UTF16_Text(std::string_view(whole).substr(0, kLX_UTF16_Head))) {
    text.refused = kLX_UTF16_Cause;
    return text;
  }
  // A line read up to a NUL would lose the rest of it, and the rest of the
  // file with it: what the user wrote there would be lost in silence.
  if (const std::size_t nul = whole.find('\0'); nul != std::string::npos) {
    const auto line = std::count(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
    text.refused = LX_Format("line %lld holds a NUL byte, which no text does", static_cast<long long>(line));
    return text;
  }
  std::string_view rest(whole);
  rest.remove_prefix(LX_Byte_Order_Mark_Length(rest));
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    text.lines.emplace_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  return text;
}
