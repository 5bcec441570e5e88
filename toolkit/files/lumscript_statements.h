// The actions of the statements the grammar parses: statement framing, the
// control statements (read, quit, reset, printf, setenv, listscript,
// comment, waitforkeypress) and the report of statements this build does
// not parse yet.
#pragma once

struct LumscriptParseContext;

// A statement was parsed: the parse yields 1 unless it chose its result.
void lumscript_statement_done(LumscriptParseContext& ctx);
// After a syntax error (skipped already), a token the lexer refused or a
// computed number refused; `at_statement_end` when the look-ahead was the
// statement's ';'.
void lumscript_error_statement(bool at_statement_end);

void lumscript_read();
void lumscript_reset(LumscriptParseContext& ctx);
void lumscript_printf_value(float value);
void lumscript_printf_text();
void lumscript_list_settings();
void lumscript_setenv();
void lumscript_listscript(bool on);
void lumscript_comment();
void lumscript_wait_for_key();

// A statement whose word the build has no rules for: reported with
// ERR_SCRIPT_NOT_BUILT and skipped. lookahead_read tells whether the parser
// had already read the token after the word.
void lumscript_not_built(float code, bool lookahead_read);

// For an action whose toolkit operation this build does not have: reports
// ERR_FEATURE_NOT_AVAILABLE (severity 4, counted as a script error).
void LX_Lumscript_Not_Available(const char* operation);
