// The Lumscript parser: one statement per call, its result codes, the
// syntax-error report, and the recovery that drops what a failed statement
// left half-built.
#pragma once
#include <cstring>
#include <memory>

#include "toolkit/files/lumscript_lexer.h"

// The reporting function named in the parser's messages.
inline constexpr const char* kLumscriptCaller = "Script File Parser";

// Results of yyparse().
inline constexpr int LX_PARSE_END = 0;        // the input has ended
inline constexpr int LX_PARSE_STATEMENT = 1;  // one statement was parsed (or failed and was skipped)
inline constexpr int LX_PARSE_OVERFLOW = 2;   // the parser stack overflowed
inline constexpr int LX_PARSE_RESET = 8888;   // "reset" in a command text
inline constexpr int LX_PARSE_QUIT = 9999;    // "quit"

// Deepest parser stack accepted; a deeper nesting is a stack overflow.
inline constexpr long LX_LUMSCRIPT_STACK_LIMIT = 10000;

// What the grammar's actions share with the parse call. It also owns the
// parser's stacks once they outgrow their first 200 entries, so they are
// freed however the parse ends.
struct LumscriptParseContext {
  int result = LX_PARSE_END;
  float probe_value = 0.0f;  // the value form a probe statement parsed
  bool stack_overflow = false;
  bool nothing_read = false;  // an empty statement, a file's end, or one that failed
  std::unique_ptr<unsigned char[]> stacks[3];
};

// The parser's stack growth (its yyoverflow): the three stacks (states,
// values, locations) double, up to the limit; beyond it the overflow is
// noted and the size left, which ends the parse.
template <typename State, typename Value, typename Place, typename Size>
void lumscript_grow_stack(LumscriptParseContext& ctx, State** states, long states_bytes, Value** values,
                          long values_bytes, Place** places, long places_bytes, Size* size) {
  if (*size >= LX_LUMSCRIPT_STACK_LIMIT) {
    ctx.stack_overflow = true;
    return;
  }
  const Size grown = *size * 2 < LX_LUMSCRIPT_STACK_LIMIT ? *size * 2 : LX_LUMSCRIPT_STACK_LIMIT;
  auto move = [grown](auto** stack, long bytes, std::unique_ptr<unsigned char[]>& owner) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(*stack)>>;
    std::unique_ptr<unsigned char[]> fresh(new unsigned char[static_cast<std::size_t>(grown) * sizeof(T)]);
    std::memcpy(fresh.get(), *stack, static_cast<std::size_t>(bytes));
    *stack = reinterpret_cast<T*>(fresh.get());
    owner = std::move(fresh);
  };
  move(states, states_bytes, ctx.stacks[0]);
  move(values, values_bytes, ctx.stacks[1]);
  move(places, places_bytes, ctx.stacks[2]);
  *size = grown;
}

// Parses one statement; one of the results above.
int yyparse();
// How many statements the parses since the count was last cleared read,
// leaving out empty ones, the ends of files and those that failed.
long LX_Lumscript_Statements_Read();
void LX_Lumscript_Clear_Statements_Read();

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
