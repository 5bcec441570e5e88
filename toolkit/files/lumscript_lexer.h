// The Lumscript lexer: its character source (the command text, or the
// innermost open script file read in echoed pieces), the token rules, the
// skips the error recovery uses, and the value and location types the
// grammar's tokens carry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Line and column (both from 1) of a character; the column counts across
// the pieces of a long line.
struct LumscriptPosition {
  std::int32_t line = 1;
  std::int32_t column = 1;
};
// Where a token begins and ends, in the parser's shape. Every token carries
// a float besides (a number, or a keyword's code). Trivial, so that the
// parser's location stack (200 entries, made for every statement) is not
// filled in first; yylex sets every field.
struct LumscriptLocation {
  int first_line;
  int first_column;
  int last_line;
  int last_column;
};

// Token codes the lexer returns besides the vocabulary's (lx_code::...) and
// single characters.
inline constexpr int LX_LUMSCRIPT_END_OF_INPUT = 0;
inline constexpr int LX_LUMSCRIPT_END_OF_FILE = 7;  // the end of a file opened by "read"
inline constexpr int LX_LUMSCRIPT_LEX_ERROR = 256;  // reported already; the parser recovers silently
// Never made from text: LX_Lumscript_Probe_Next_Statement asks for it.
inline constexpr int LX_LUMSCRIPT_VALUE_PROBE = 844;

// Longest word, quoted string or variable accepted.
inline constexpr int LX_LUMSCRIPT_MAX_WORD = 255;

// The text of the last STRING, VARIABLE or HELPSTRING token.
extern char text_buf[LX_LUMSCRIPT_MAX_WORD + 1];
// The text of the last token (shown after a syntax error).
extern std::string yytext;

// The value of a number token, exactly as strtof reads it.
float LX_Lumscript_Number(std::string_view text);

// The next token; *yylval is set for numbers and keywords, *yylloc always.
int yylex(float* yylval, LumscriptLocation* yylloc);
// Where the next character stands.
LumscriptPosition LX_Lumscript_Position();
// The name of the script file whose end the last token was, else null.
const char* LX_Lumscript_Ended_File();

// The next character of the current source: -1 at the end of the command
// text, 7 after the end of a script file (which closes it).
int INPUT();

// The command text the next run reads; it need not end with ';'.
void LX_Lumscript_Set_Command_Text(const char* text);
// Forgets the command text and the scanner's flags (start of a run).
void reset_flex_parser();
// Clears the skip flags (a file level opened or closed).
void reset_lex_ptrs();
// True while the command text still has characters.
bool LX_Lumscript_Command_Text_Pending();
// The length of the current command text.
std::size_t LX_Lumscript_Command_Text_Size();

// The error recovery's skips (see the .cpp for their exact extent).
void lex_skip_to_next_semicolon();
void lex_skip_to_next_close_curly();
// Skips a statement the build cannot parse: to a ';' outside braces or to
// the '}' that closes a brace opened in it; quoted strings and '#' comments
// are passed over whole.
void lex_skip_statement();
// Skips the rest of one option of a list: to the ',' or ')' that ends it
// at `depth` 0 (not consumed), passing over nested parentheses.
void lex_skip_option_rest(int depth);
// Skips a C-style comment after its "/*" (nesting), at most to the end of
// the file it began in.
void skip_comment();

// The line at which the last "comment" statement began its block.
extern std::int32_t comment_start_lineno;
