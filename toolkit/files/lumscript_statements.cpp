// The control statements of Lumscript and the report of statements this
// build cannot parse yet.
#include "toolkit/files/lumscript_statements.h"

#include <cstdio>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/scene_record.h"

namespace {

LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }

}  // namespace

void lumscript_statement_done(LumscriptParseContext& ctx) {
  if (ctx.result == LX_PARSE_END) ctx.result = LX_PARSE_STATEMENT;
}

void lumscript_error_statement(bool at_statement_end) {
  // A refusal said already (a word or a number the lexer or a value
  // refused): the rest of the statement is passed over, unless its ';' was
  // the next token already.
  if (LX_Lumscript_Take_Lexical_Error() && !at_statement_end && !(curr_scene && curr_scene->inside_object_definition))
    yy_clear_error();
}

void lumscript_read() { LX_Open_Script_File(regs().path.c_str()); }

void lumscript_reset(LumscriptParseContext& ctx) {
  if (const Script_Level* level = LX_Script_Innermost()) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_RESET_SCR", kLumscriptCaller, level->name.c_str());
    return;
  }
  ctx.result = LX_PARSE_RESET;
}

void lumscript_printf_value(float value) {
  LX_Script_Send_Text(LX_Format("\tAnswer = %g\n", static_cast<double>(value)).c_str());
}

void lumscript_printf_text() {
  LX_Script_Send_Text(regs().second_name.c_str());
  LX_Script_Send_Text("\n");
}

void lumscript_list_settings() { LX_List_Env_Var(); }

// Only the toolkit's own table changes: the process environment, and with
// it what a child process or the C library sees, stays as it was.
void lumscript_setenv() { Lx_Set_Environment(regs().second_name.c_str(), regs().path.c_str()); }

void lumscript_listscript(bool on) {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state) return;
  if (on) {
    state->listing_off = 0;
  } else if (LX_Script_Depth() > 0) {
    state->listing_off = 1;
  } else {
    Lx_Report_Error(LX_WARNING, "YACC_LISTSC", kLumscriptCaller);
  }
}

void lumscript_comment() {
  LX_Script_State* state = LX_Script_Current_State();
  if (!state) return;
  if (LX_Script_Depth() == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_COMMENT_SCR", kLumscriptCaller);
    return;
  }
  comment_start_lineno = LX_Script_Line();
  state->comment_block_pending = 1;
}

void lumscript_wait_for_key() {
  press_any_key();
  std::fputs("\n", stdout);
}

void lumscript_not_built(float code, bool lookahead_read) {
  const char* word = token_to_word(LX_Lumscript_Integer(code));
  Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_NOT_BUILT", kLumscriptCaller, word ? word : "");
  // A ';' read as the look-ahead already ended the statement.
  if (!(lookahead_read && yytext == ";")) lex_skip_statement();
}

void LX_Lumscript_Not_Available(const char* operation) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", kLumscriptCaller, operation ? operation : "");
}
