// The Lumscript lexer. Characters come from the command text or from the
// innermost open script file; the lexer looks ahead by peeking and takes a
// character only when a rule has matched it, so a look-ahead never runs
// past the newline that every file ends with, and the end of a file is
// reached (and the file closed) only when a token is due there.
#include "toolkit/files/lumscript_lexer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/scene/scene_record.h"

char text_buf[LX_LUMSCRIPT_MAX_WORD + 1];
std::string yytext;
std::int32_t comment_start_lineno = 0;

namespace {

constexpr int kEnd = -1;      // the command text is used up
constexpr int kFileEnd = -2;  // the innermost file ends here
constexpr std::size_t kBlock = 65536;

struct Command_Source {
  std::string text;
  std::size_t at = 0;
  bool used_up = true;
  std::int32_t column = 0;
};
Command_Source command;

// The error recovery's skip flags: while one is set, the end of a file ends
// the skip instead of closing the file.
bool skip_to_semicolon = false;
bool skip_to_close_curly = false;
bool probe_next = false;
// The file whose end the last token was: an error at that token is still
// that file's, and so is one at the end of the input just after it (a
// definition the file left open), said where the file ends.
std::string ended_file;
LumscriptPosition ended_at;
bool ended_file_valid = false;

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_word_char(int c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '/' || c == ':' || c == '\\';
}
bool is_variable_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }

// One piece of a script line: up to 298 characters, through the newline.
bool read_piece(Script_Level& level, std::string& piece) {
  piece.clear();
  while (piece.size() < LX_SCRIPT_PIECE) {
    if (level.block_at == level.block_end) {
      if (level.read_failed) break;
      const bool file_start = level.block.empty();
      if (file_start) level.block.resize(kBlock);
      errno = 0;
      const std::size_t n = REMOTE_FREAD(level.block.data(), 1, level.block.size(), level.file);
      const int error = errno;
      // A read that fails ends the file, as an error of the script.
      if (REMOTE_FERROR(level.file) && !level.read_failed) {
        level.read_failed = true;
        Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", kLumscriptCaller, "Lumscript", level.path.c_str(),
                        std::strerror(error ? error : EIO));
      }
      if (n == 0 || level.read_failed) break;
      // A byte-order mark before the first line is no character of the
      // script; UTF-16 text is none the script reads, and ends the file as
      // a read that fails does.
      const std::string_view head(level.block.data(), n);
      if (file_start && LX_Pass_Over_UTF16_Text(head, kLumscriptCaller, "Lumscript", level.path.c_str())) {
        level.read_failed = true;
        break;
      }
      level.block_at = file_start ? LX_Byte_Order_Mark_Length(head) : 0;
      level.block_end = n;
      continue;
    }
    const char* from = level.block.data() + level.block_at;
    const std::size_t room = std::min<std::size_t>(LX_SCRIPT_PIECE - piece.size(), level.block_end - level.block_at);
    const void* newline = std::memchr(from, '\n', room);
    const std::size_t n = newline ? static_cast<const char*>(newline) - from + 1 : room;
    piece.append(from, n);
    level.block_at += n;
    if (newline) break;
  }
  return !piece.empty();
}

void echo(const std::string& piece) {
  LX_Script_State* state = LX_Script_Current_State();
  if (state && !state->listing_off) LX_Script_Send_Text(piece.c_str());
}

// A pending "comment" block: the rest of the current line and every line up
// to and including one that begins with "comment" are dropped.
void skip_comment_block(Script_Level& level, LX_Script_State& state) {
  state.comment_block_pending = 0;
  level.ahead.clear();
  level.at = 0;
  level.column = 0;
  if (level.file_exhausted) return;
  std::string piece;
  for (;;) {
    if (!read_piece(level, piece)) {
      Lx_Report_Error(LX_RECOVERABLE, "LEX_COMT1", kLumscriptCaller, static_cast<long>(comment_start_lineno - 1));
      return;
    }
    echo(piece);
    if (piece.back() == '\n') LX_Script_Set_Line(LX_Script_Line() + 1);
    if (piece.compare(0, 7, "comment") == 0) return;
  }
}

int level_peek(Script_Level& level, std::size_t k) {
  // The common case first: the character is fetched already.
  if (level.at + k < level.ahead.size() && !curr_scene->script->comment_block_pending)
    return static_cast<unsigned char>(level.ahead[level.at + k]);
  LX_Script_State* state = LX_Script_Current_State();
  for (;;) {
    if (state->comment_block_pending) skip_comment_block(level, *state);
    if (level.at + k < level.ahead.size()) return static_cast<unsigned char>(level.ahead[level.at + k]);
    if (level.file_exhausted) return kFileEnd;
    if (level.at == level.ahead.size()) {
      level.ahead.clear();
      level.at = 0;
    } else if (level.at > kBlock) {
      level.ahead.erase(0, level.at);
      level.at = 0;
    }
    std::string piece;
    if (read_piece(level, piece)) {
      echo(piece);
      level.ahead += piece;
    } else {
      level.ahead.push_back('\n');
      level.file_exhausted = true;
    }
  }
}

void normalise_command_text(const char* text) {
  std::string_view t = text ? text : "";
  std::size_t end = t.size();
  while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\t' || t[end - 1] == '\n')) --end;
  if (end == 0) {
    command.text = ";\n";
  } else if (t[end - 1] != ';') {
    command.text.assign(t.substr(0, end));
    command.text += ";\n";
  } else {
    command.text.assign(t);
  }
}

int peek(std::size_t k = 0) {
  if (Script_Level* level = LX_Script_Innermost()) return level_peek(*level, k);
  if (command.used_up || command.at + k >= command.text.size()) return kEnd;
  return static_cast<unsigned char>(command.text[command.at + k]);
}

void advance_line(std::int32_t& column, int c) {
  if (c == '\n') {
    LX_Script_Set_Line(LX_Script_Line() + 1);
    column = 0;
  } else {
    ++column;
  }
}

// The end of a file: the level closes and the reading level goes on.
void close_at_end() {
  if (const Script_Level* level = LX_Script_Innermost()) LX_Lumscript_Count_Closed_File(*level);
  LX_Script_Close_Level();
  reset_lex_ptrs();
  LX_Script_State* state = LX_Script_Current_State();
  if (state && state->levels.empty()) state->listing_off = 0;
}

// Takes the character peek() shows.
void consume() {
  if (Script_Level* level = LX_Script_Innermost()) {
    const int c = level_peek(*level, 0);
    if (c == kFileEnd) {
      close_at_end();
      return;
    }
    ++level->at;
    if (c == '\n') {
      level->end_line = LX_Script_Line();
      level->end_column = level->column + 1;
    }
    advance_line(level->column, c);
    return;
  }
  if (command.used_up) return;
  if (command.at < command.text.size()) advance_line(command.column, static_cast<unsigned char>(command.text[command.at++]));
  if (command.at >= command.text.size()) command.used_up = true;
}

// Takes n characters, appending them to yytext.
void take(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int c = peek();
    if (c < 0) return;
    yytext.push_back(static_cast<char>(c));
    consume();
  }
}

LumscriptPosition position() {
  const Script_Level* level = LX_Script_Innermost();
  return {LX_Script_Line(), (level ? level->column : command.column) + 1};
}

void set_text_buf(std::string_view text) {
  const std::size_t n = text.size() < LX_LUMSCRIPT_MAX_WORD ? text.size() : LX_LUMSCRIPT_MAX_WORD;
  std::memcpy(text_buf, text.data(), n);
  text_buf[n] = '\0';
}

int refuse_long(const LumscriptPosition& at) {
  Lx_Report_Error(LX_RECOVERABLE, "LEX_WORD_TOO_LONG", kLumscriptCaller, LX_LUMSCRIPT_MAX_WORD,
                  static_cast<long>(at.line), at.column);
  LX_Lumscript_Note_Lexical_Error();
  return LX_LUMSCRIPT_LEX_ERROR;
}

// The number just taken: a number the scene cannot hold (LX_Number_Held),
// such as one beyond a float, is a lexical error.
int number_token(float* yylval, const LumscriptPosition& at) {
  *yylval = LX_Lumscript_Number(yytext);
  if (LX_Number_Held(*yylval)) [[likely]]
    return lx_code::FLOAT_ARG;
  Lx_Report_Error(LX_RECOVERABLE, "LEX_NUMBER_NOT_HELD", kLumscriptCaller, yytext.c_str(), static_cast<long>(at.line),
                  at.column);
  LX_Lumscript_Note_Lexical_Error();
  return LX_LUMSCRIPT_LEX_ERROR;
}

// The length of the number at the current place, 0 when none starts here.
std::size_t number_length() {
  std::size_t p = peek(0) == '-' ? 1 : 0;
  std::size_t q;
  if (is_digit(peek(p))) {
    q = p;
    while (is_digit(peek(q))) ++q;
    if (peek(q) == '.') {
      ++q;
      while (is_digit(peek(q))) ++q;
    }
  } else if (peek(p) == '.' && is_digit(peek(p + 1))) {
    q = p + 1;
    while (is_digit(peek(q))) ++q;
  } else {
    return 0;
  }
  if (peek(q) == 'e' || peek(q) == 'E') {
    std::size_t r = q + 1;
    if (peek(r) == '+' || peek(r) == '-') ++r;
    if (is_digit(peek(r))) {
      while (is_digit(peek(r))) ++r;
      q = r;
    }
  }
  return q;
}

int scan_string(const LumscriptPosition& at) {
  take(1);
  std::string content;
  bool closed = false;
  for (;;) {
    const int c = peek();
    if (c == kEnd || c == kFileEnd) break;
    yytext.push_back(static_cast<char>(c));
    consume();
    if (c == '"') {
      closed = true;
      break;
    }
    // A NUL cannot be part of a name.
    if (c != '\0') content.push_back(static_cast<char>(c));
  }
  if (!closed) {
    Lx_Report_Error(LX_RECOVERABLE, "LEX_STRING_END", kLumscriptCaller, static_cast<long>(at.line), at.column);
    LX_Lumscript_Note_Lexical_Error();
    return LX_LUMSCRIPT_LEX_ERROR;
  }
  if (content.size() > LX_LUMSCRIPT_MAX_WORD) return refuse_long(at);
  set_text_buf(content);
  // "" is the only way to write an empty name.
  return content.empty() ? lx_code::NULLSTRING : lx_code::STRING;
}

// A plain word's token: a keyword, a procedural texture or a string.
int word_token(std::string_view word, float* yylval) {
  if (const int code = LX_Lumscript_Keyword_Code(word); code >= 0) {
    *yylval = static_cast<float>(code);
    return code;
  }
  if (const int code = LX_Lumscript_Procedural_Code(word); code >= 0) {
    *yylval = static_cast<float>(code);
    return lx_code::PROC_TEXTURE;
  }
  set_text_buf(word);
  return lx_code::STRING;
}

int scan_word(float* yylval, const LumscriptPosition& at) {
  std::size_t q = 1;
  bool letters_only = true;
  while (is_word_char(peek(q))) {
    letters_only = letters_only && is_letter(peek(q));
    ++q;
  }
  if (letters_only && peek(q) == '(') {
    std::string call;
    for (std::size_t i = 0; i <= q; ++i) call.push_back(static_cast<char>(peek(i)));
    const int code = LX_Lumscript_Math_Code(call);
    if (code >= 0) {
      take(q + 1);
      *yylval = static_cast<float>(code);
      return code == lx_code::POWER ? lx_code::POWER : lx_code::FUNC;
    }
  }
  take(q);
  if (yytext == "help" && peek() == ' ') {
    // The rest of the line after "help " is a help topic.
    while (peek() >= 0 && peek() != '\n') take(1);
    std::string_view topic = std::string_view(yytext).substr(5);
    if (!topic.empty() && topic.back() == '\r') topic.remove_suffix(1);
    if (topic.size() > LX_LUMSCRIPT_MAX_WORD) return refuse_long(at);
    set_text_buf(topic);
    return lx_code::HELPSTRING;
  }
  if (yytext.size() > LX_LUMSCRIPT_MAX_WORD) return refuse_long(at);
  return word_token(yytext, yylval);
}

int scan_variable(const LumscriptPosition& at) {
  std::size_t q = 2;
  while (is_variable_char(peek(q))) ++q;
  take(q);
  if (yytext.size() > LX_LUMSCRIPT_MAX_WORD) return refuse_long(at);
  set_text_buf(yytext);
  return lx_code::VARIABLE;
}

// ';' also takes blanks and a newline after it, or a '#' comment to the end
// of the line, so the statement's line is finished when it is parsed.
int scan_semicolon() {
  take(1);
  std::size_t k = 0;
  while (is_blank(peek(k)) || peek(k) == '\r') ++k;
  if (peek(k) == '\n') {
    take(k + 1);
  } else if (peek(k) == '#') {
    std::size_t e = k;
    while (peek(e) >= 0 && peek(e) != '\n') ++e;
    if (peek(e) == '\n') take(e + 1);
  }
  yytext = ";";
  return ';';
}

}  // namespace

LumscriptPosition LX_Lumscript_Position() { return position(); }

const char* LX_Lumscript_Ended_File() { return ended_file_valid ? ended_file.c_str() : nullptr; }

void LX_Lumscript_Probe_Next_Statement() { probe_next = true; }

int INPUT() {
  const int c = peek();
  consume();
  return c == kFileEnd ? LX_LUMSCRIPT_END_OF_FILE : c;
}

void LX_Lumscript_Set_Command_Text(const char* text) {
  normalise_command_text(text);
  command.at = 0;
  command.used_up = command.text.empty();
  command.column = 0;
}

void reset_flex_parser() {
  command.text.clear();
  command.at = 0;
  command.used_up = true;
  command.column = 0;
  reset_lex_ptrs();
  yytext.clear();
}

void reset_lex_ptrs() {
  skip_to_semicolon = false;
  skip_to_close_curly = false;
}

bool LX_Lumscript_Command_Text_Pending() { return !command.used_up; }

namespace {

void locate(LumscriptLocation* at, const LumscriptPosition& begin, const LumscriptPosition& end) {
  at->first_line = begin.line;
  at->first_column = begin.column;
  at->last_line = end.line;
  at->last_column = end.column;
}

// The common tokens of a script file, read straight from the characters
// fetched already. Each rule looks at the same characters as the general
// rules below; when one would look past what is fetched (which fetches and
// echoes the next piece), nothing is taken and the general rules read the
// token instead, so pieces are fetched exactly as before.
constexpr int kFastSlow = -1;     // left to the general rules
constexpr int kFastSkipped = -2;  // blanks, newlines or a comment taken; look again

// Takes n fetched characters as consume() does.
void fast_advance(Script_Level& level, std::size_t n) {
  std::int32_t line = LX_Script_Line();
  const char* p = level.ahead.data() + level.at;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\n') {
      level.end_line = line;
      level.end_column = level.column + 1;
      ++line;
      level.column = 0;
    } else {
      ++level.column;
    }
  }
  level.at += n;
  LX_Script_Set_Line(line);
}

// Takes n fetched characters without a newline among them.
void fast_advance_in_line(Script_Level& level, std::size_t n) {
  level.at += n;
  level.column += static_cast<std::int32_t>(n);
}

int fast_token(Script_Level& level, float* yylval, LumscriptLocation* yylloc) {
  // Blanks, newlines and '#' comments before the token, one by one in the
  // general rules.
  for (;;) {
    const std::string_view rest = std::string_view(level.ahead).substr(level.at);
    std::size_t n = 0;
    while (n < rest.size() && (is_blank(rest[n]) || rest[n] == '\r' || rest[n] == '\n')) ++n;
    if (n == 0 && !rest.empty() && rest[0] == '#') {
      n = rest.find('\n');
      if (n == std::string_view::npos) return kFastSlow;
    }
    if (n == 0) break;
    fast_advance(level, n);
    if (n == rest.size()) return kFastSkipped;
  }
  const std::string_view s = std::string_view(level.ahead).substr(level.at);
  if (s.empty()) return kFastSlow;
  bool outside = false;
  const auto ch = [&](std::size_t k) -> int {
    if (k < s.size()) return static_cast<unsigned char>(s[k]);
    outside = true;
    return -3;
  };
  const int c = ch(0);
  const LumscriptPosition begin{LX_Script_Line(), level.column + 1};
  int token = kFastSlow;
  if (c == '-' || c == '.' || is_digit(c)) {
    // number_length() over the fetched characters.
    std::size_t p = c == '-' ? 1 : 0;
    std::size_t q = 0;
    if (is_digit(ch(p))) {
      q = p;
      while (is_digit(ch(q))) ++q;
      if (ch(q) == '.') {
        ++q;
        while (is_digit(ch(q))) ++q;
      }
    } else if (ch(p) == '.' && is_digit(ch(p + 1))) {
      q = p + 1;
      while (is_digit(ch(q))) ++q;
    }
    if (q > 0 && (ch(q) == 'e' || ch(q) == 'E')) {
      std::size_t r = q + 1;
      if (ch(r) == '+' || ch(r) == '-') ++r;
      if (is_digit(ch(r))) {
        while (is_digit(ch(r))) ++r;
        q = r;
      }
    }
    if (outside || q == 0) return kFastSlow;
    yytext.assign(s.substr(0, q));
    fast_advance_in_line(level, q);
    token = number_token(yylval, begin);
  } else if (is_letter(c)) {
    std::size_t q = 1;
    bool letters_only = true;
    while (is_word_char(ch(q))) {
      letters_only = letters_only && is_letter(ch(q));
      ++q;
    }
    if (outside || q > LX_LUMSCRIPT_MAX_WORD) return kFastSlow;
    if (letters_only && s[q] == '(') {
      if (const int code = LX_Lumscript_Math_Code(s.substr(0, q + 1)); code >= 0) {
        yytext.assign(s.substr(0, q + 1));
        fast_advance_in_line(level, q + 1);
        *yylval = static_cast<float>(code);
        token = code == lx_code::POWER ? lx_code::POWER : lx_code::FUNC;
      }
    }
    if (token < 0) {
      const std::string_view word = s.substr(0, q);
      if (word == "help") return kFastSlow;
      yytext.assign(word);
      fast_advance_in_line(level, q);
      token = word_token(word, yylval);
    }
  } else if (c == '"') {
    const std::size_t close = s.find('"', 1);
    if (close == std::string_view::npos) return kFastSlow;
    const std::string_view content = s.substr(1, close - 1);
    if (content.size() > LX_LUMSCRIPT_MAX_WORD || content.find('\0') != std::string_view::npos) return kFastSlow;
    yytext.assign(s.substr(0, close + 1));
    fast_advance(level, close + 1);
    set_text_buf(content);
    token = content.empty() ? lx_code::NULLSTRING : lx_code::STRING;
  } else if (c == ';') {
    // scan_semicolon() over the fetched characters.
    std::size_t k = 1;
    while (is_blank(ch(k)) || ch(k) == '\r') ++k;
    std::size_t n = 1;
    if (ch(k) == '\n') {
      n = k + 1;
    } else if (ch(k) == '#') {
      std::size_t e = k;
      while (ch(e) >= 0 && ch(e) != '\n') ++e;
      n = e + 1;
    }
    if (outside) return kFastSlow;
    fast_advance(level, n);
    yytext = ";";
    token = ';';
  } else if (c == '=' || c == '+' || c == '(' || c == ')' || c == '{' || c == '}' || c == '?' || c == ',') {
    yytext.assign(1, static_cast<char>(c));
    fast_advance_in_line(level, 1);
    token = c;
  } else {
    return kFastSlow;
  }
  locate(yylloc, begin, position());
  return token;
}

}  // namespace

float LX_Lumscript_Number(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc{} && end == text.data() + text.size()) return value;
  // Out of range (strtof gives the infinity or the underflowed value) or a
  // form from_chars reads otherwise.
  return std::strtof(std::string(text).c_str(), nullptr);
}

int yylex(float* yylval, LumscriptLocation* yylloc) {
  LX_Script_Check_Abandon();
  if (probe_next) {
    probe_next = false;
    yytext.clear();
    locate(yylloc, position(), position());
    return LX_LUMSCRIPT_VALUE_PROBE;
  }
  const bool after_file_end = ended_file_valid;
  ended_file_valid = false;
  for (;;) {
    yytext.clear();
    if (Script_Level* level = LX_Script_Innermost(); level && !curr_scene->script->comment_block_pending) {
      int token = fast_token(*level, yylval, yylloc);
      if (token == kFastSlow && level->at == level->ahead.size() && !level->file_exhausted) {
        // Fetches the next piece as the general rules' first peek() would.
        peek();
        token = fast_token(*level, yylval, yylloc);
      }
      if (token == kFastSkipped) continue;
      if (token >= 0) return token;
    }
    const int c = peek();
    const LumscriptPosition at = position();
    locate(yylloc, at, at);
    int token = -1;
    if (c == kEnd) {
      if (after_file_end) {
        ended_file_valid = true;
        locate(yylloc, ended_at, ended_at);
        yytext.clear();
        return LX_LUMSCRIPT_END_OF_INPUT;
      }
      token = LX_LUMSCRIPT_END_OF_INPUT;
    } else if (c == kFileEnd) {
      // The end stands just after the file's last character.
      const Script_Level* level = LX_Script_Innermost();
      const LumscriptPosition end{level->end_line, level->end_column};
      locate(yylloc, end, end);
      ended_file = level->name;
      ended_at = end;
      ended_file_valid = true;
      consume();
      yytext.clear();
      return LX_LUMSCRIPT_END_OF_FILE;
    } else if (is_blank(c)) {
      consume();
    } else if (c == '#') {
      while (peek() >= 0 && peek() != '\n') consume();
    } else if (c == '/' && peek(1) == '*') {
      take(2);
      if (LX_Script_Depth() > 0)
        skip_comment();
      else
        Lx_Report_Error(LX_RECOVERABLE, "LEX_C_STYLE", kLumscriptCaller);
    } else if (c == '*' && peek(1) == '/') {
      take(2);
      Lx_Report_Error(LX_RECOVERABLE, "LEX_C_ENDCOMMENT", kLumscriptCaller);
    } else if (c == '\\') {
      std::size_t k = 1;
      while (is_blank(peek(k)) || peek(k) == '\r') ++k;
      take(peek(k) == '\n' ? k + 1 : 1);
    } else if (const std::size_t n = (c == '-' || c == '.' || is_digit(c)) ? number_length() : 0; n > 0) {
      take(n);
      token = number_token(yylval, at);
    } else if (c == '"') {
      token = scan_string(at);
    } else if (is_letter(c)) {
      token = scan_word(yylval, at);
    } else if (c == '!' && is_letter(peek(1))) {
      token = scan_variable(at);
    } else if (c == ';') {
      token = scan_semicolon();
    } else if (std::strchr("=+-*/(){}?,", c) && c != 0) {
      take(1);
      token = c;
    } else if (c == LX_LUMSCRIPT_END_OF_FILE) {
      take(1);
      token = LX_LUMSCRIPT_END_OF_FILE;
    } else {
      // Newlines, carriage returns and any other character.
      consume();
    }
    if (token >= 0) {
      if (token == LX_LUMSCRIPT_END_OF_FILE || token == LX_LUMSCRIPT_END_OF_INPUT) yytext.clear();
      locate(yylloc, at, position());
      return token;
    }
  }
}

void lex_skip_to_next_semicolon() {
  if (LX_Script_Depth() == 0) {
    // The rest of a command text is forgotten; the newline given back in its
    // place still counts as a line.
    if (!command.used_up) {
      command.used_up = true;
      LX_Script_Set_Line(LX_Script_Line() + 1);
    }
    return;
  }
  skip_to_semicolon = true;
  for (;;) {
    const int c = peek();
    if (c == kFileEnd || c == kEnd) break;
    consume();
    if (c == ';') break;
  }
  skip_to_semicolon = false;
}

void lex_skip_to_next_close_curly() {
  if (LX_Script_Depth() == 0) {
    lex_skip_to_next_semicolon();
    return;
  }
  const std::int32_t began = LX_Script_Line();
  skip_to_close_curly = true;
  int depth = 1;
  for (;;) {
    const int c = peek();
    if (c == kFileEnd || c == kEnd) {
      Lx_Report_Error(LX_RECOVERABLE, "LEX_CURLY1", kLumscriptCaller, static_cast<long>(began));
      break;
    }
    consume();
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) break;
  }
  skip_to_close_curly = false;
}

void lex_skip_statement() {
  int depth = 0;
  for (;;) {
    const int c = peek();
    if (c == kFileEnd || c == kEnd) return;
    if (c == '"') {
      consume();
      while (peek() >= 0 && peek() != '"') consume();
      if (peek() == '"') consume();
      continue;
    }
    if (c == '#') {
      while (peek() >= 0 && peek() != '\n') consume();
      continue;
    }
    consume();
    if (c == '{') ++depth;
    if (c == '}' && depth > 0 && --depth == 0) {
      // A definition's closing brace may carry a ';' of its own.
      if (peek() == ';') consume();
      return;
    }
    if (c == ';' && depth == 0) return;
  }
}

void skip_comment() {
  int depth = 1;
  for (;;) {
    const int c = peek();
    if (c == kEnd || c == kFileEnd) {
      // A comment ends with the file it began in, whose end still ends it.
      Lx_Report_Error(LX_RECOVERABLE, "LEX_COMMENT_END", kLumscriptCaller);
      return;
    }
    consume();
    if (c == '*' && peek() == '/') {
      consume();
      if (--depth == 0) return;
    } else if (c == '/' && peek() == '*') {
      consume();
      ++depth;
    }
  }
}

std::size_t LX_Lumscript_Command_Text_Size() { return command.text.size(); }

void lex_skip_option_rest(int depth) {
  for (;;) {
    const int c = peek();
    if (c == kFileEnd || c == kEnd) return;
    if (depth == 0 && (c == ',' || c == ')' || c == ';')) return;
    if (c == '"') {
      consume();
      while (peek() >= 0 && peek() != '"') consume();
      if (peek() == '"') consume();
      continue;
    }
    consume();
    if (c == '(') ++depth;
    if (c == ')') --depth;
  }
}
