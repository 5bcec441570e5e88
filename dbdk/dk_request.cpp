// Console requests of the database layer.
#include "dbdk/dk_request.h"

#include <unistd.h>

#include <string>

// Asks the user on the console what to do when a file can't be saved, and returns the index of the
// chosen button. SI_dbMRequest2 picks the streams, and SI_dbMRequest2On builds the text, prompts
// and reads lines until one fits. SI_dBWorkFname must hold the file name before a share request,
// since the message is made from it.
std::string SI_dBWorkFname;

namespace {

struct request_Button {
  const char* label;
  char key;
};

struct request_Request {
  std::string lines[3];
  // A button's position is the answer returned for it, so the order matters. The third entry
  // counts only when count is 3.
  request_Button buttons[3] = {{"Cancel", 'c'}, {"Ok", 'o'}, {nullptr, 0}};
  int count = 2;
};

// The work name as shown: control characters of a file name would steer
// the terminal, so each becomes '?'.
std::string request_shown_name() {
  std::string text = SI_dBWorkFname.substr(0, 1023);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return text;
}

request_Request request_describe(int code) {
  request_Request r;
  if (code == SI_REQUEST_SHARE_NO_WRITE || code == SI_REQUEST_SHARE_NOT_WRITABLE) {
    r.lines[0] = request_shown_name();
    if (code == SI_REQUEST_SHARE_NO_WRITE) {
      r.lines[1] = "..cannot be overwritten in SHARE (Missing";
      r.lines[2] = "write permission... Skip?";
    } else {
      r.lines[1] = "..is a shared file, but the SHARE isn't";
      r.lines[2] = "writable or couldn't be created... Skip?";
    }
    // "Cancel All" ends the whole save, so it has a key of its own.
    r.buttons[0] = {"Skip", 'c'};
    r.buttons[1] = {"Skip All", 'o'};
    r.buttons[2] = {"Cancel All", 'a'};
    r.count = 3;
  }
  return r;
}

// Only picks the label to highlight; SI_dbMRequest2On returns the default answer itself unchanged.
int request_default_button(const request_Request& r, int answer) {
  if (r.count == 2) return answer == 0 ? 0 : 1;
  return answer == 0 ? 0 : answer == 1 ? 1 : 2;
}

std::string request_prompt(const request_Request& r, int defaultAnswer) {
  const int bold = request_default_button(r, defaultAnswer);
  std::string text;
  for (int i = 0; i < r.count; ++i) {
    if (i > 0) text += i == r.count - 1 ? " or " : ", ";
    std::string label = r.buttons[i].label;
    if (i == bold) label = "\x1b[1;4m" + label + "\x1b[m";
    text += label + " [" + std::string(1, r.buttons[i].key) + "]";
  }
  return text + " ? > ";
}

}  // namespace

int SI_dbMGetInputLineFrom(std::FILE* in, char* buffer) {
  int n = 0;
  int c = EOF;
  // Characters beyond the limit are read but dropped, so the rest of a long line can't answer the
  // next prompt. buffer needs SI_REQUEST_LINE_MAX + 1 bytes.
  while (in && (c = std::fgetc(in)) != EOF && c != '\n')
    if (n < SI_REQUEST_LINE_MAX) buffer[n++] = static_cast<char>(c);
  buffer[n] = '\0';
  // An empty line counts as input; only an end of file with nothing before it gives 0.
  return c == EOF && n == 0 ? 0 : 1;
}

void SI_dbMGetInputLine(char* buffer) { SI_dbMGetInputLineFrom(stdin, buffer); }

int SI_dbMRequest2(int code, int count1, int count2, int defaultAnswer) {
  // Without a terminal on stdin the default is taken at once, so batch runs don't wait.
  return SI_dbMRequest2On(isatty(fileno(stdin)) ? stdin : nullptr, stderr, code, count1, count2, defaultAnswer);
}

int SI_dbMRequest2On(std::FILE* in, std::FILE* out, int code, int, int, int defaultAnswer) {
  const request_Request r = request_describe(code);
  if (out) std::fprintf(out, "\n%s %s %s\n", r.lines[0].c_str(), r.lines[1].c_str(), r.lines[2].c_str());
  const std::string ask = request_prompt(r, defaultAnswer);
  for (;;) {
    if (out) {
      std::fputs(ask.c_str(), out);
      std::fflush(out);
    }
    char line[SI_REQUEST_LINE_MAX + 1];
    if (!in || !SI_dbMGetInputLineFrom(in, line)) {
      if (out) std::fputc('\n', out);
      return defaultAnswer;
    }
    if (line[0] == '\0') return defaultAnswer;
    // Only the first character counts, in lower case: "ok" picks 'o', while "Ok" matches nothing
    // and prompts again.
    for (int i = 0; i < r.count; ++i)
      if (line[0] == r.buttons[i].key) return i;
  }
}
