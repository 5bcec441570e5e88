// The Lumscript parser: one statement per call, its result codes, the
// syntax-error report, and the recovery that drops what a failed statement
// left half-built.
#pragma once

#include "toolkit/files/lumscript_lexer.h"

// The reporting function named in the parser's messages.
inline constexpr const char* kLumscriptCaller = "Script File Parser";

// Results of yyparse().
inline constexpr int LX_PARSE_END = 0;        // the input has ended
inline constexpr int LX_PARSE_STATEMENT = 1;  // one statement was parsed (or failed and was skipped)
inline constexpr int LX_PARSE_OVERFLOW = 2;   // the parser stack overflowed
inline constexpr int LX_PARSE_RESET = 8888;   // "reset" in a command text
inline constexpr int LX_PARSE_QUIT = 9999;    // "quit"

// What the grammar's actions share with the parse call.
struct LumscriptParseContext {
  int result = LX_PARSE_END;
  float probe_value = 0.0f;  // the value form a probe statement parsed
};

// Parses one statement; one of the results above.
int yyparse();

// A syntax error at a token: counts it while a script file is open (the
// hundredth is the fatal FATAL_SCR_2MNY), reports the line and column with
// the parser's message and the token's text, and skips the rest of the
// statement unless an object definition is open.
void yyerror(const LumscriptLocation& at, const char* message);
// Drops the rest of the statement (the rest of a command text).
void yy_clear_error();
// The lexer refused a token (reported already); the statement is skipped
// as after a syntax error.
void LX_Lumscript_Note_Lexical_Error();
// Whether the statement that failed did so at the lexer, and forgets it.
bool LX_Lumscript_Take_Lexical_Error();

// Before every statement, and by a fatal report during a run: deletes or
// abandons an object, surface, camera or light whose statement failed.
void yacc_recover_from_error();
void abort_surface_parse();
void abort_camera_parse();
void abort_light_parse();
// The fatal YACC_PARSE_ERR.
void print_parse_error();

// The next parse begins with the value-forms probe token, so that a test
// can parse the value forms the statements share (names, numbers, points,
// lists, colours, switches) on their own.
void LX_Lumscript_Probe_Next_Statement();
// The value the last probe statement parsed.
float LX_Lumscript_Probe_Value();
