// Lx_Script_Command, the public entry to Lumscript: its token list, and the
// runs of a command text or a script file, one statement per parse, with
// the reset between statements and the abandoning of a run (the callback's
// abort answer, or a fatal report that a host's handler turns into an
// exception).
#include <cstdarg>
#include <new>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/script_state.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_script.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

namespace {

const char kCaller[] = "Lx_Script_Command()";

// Between statements: a half-built item of a failed statement goes, the
// render pipeline closes, abort flags clear, and the prompt is sent.
void per_statement_reset(bool prompt) {
  if (prompt) LX_Script_Check_Abandon();
  yacc_recover_from_error();
  close_pipeline();
  Lv_Doing_Abort = 0;
  if (Lv_Rodi) Lv_Rodi->aborting = 0;
  LX_Script_State* state = LX_Script_Current_State();
  if (prompt && state && !state->listing_off) LX_Script_Send_Prompt(false);
}

// Whether the run's script files had errors: kept once seen, since an
// error said after the last file closed (the recovery from a definition
// it left open) clears the count.
bool file_errors = false;

void note_errors() {
  const LX_Script_Error_State* errors = LX_Script_Errors();
  if (errors && errors->error_count > 0) file_errors = true;
}

// A script file with errors that read no statement (a file refused, or
// one whose every statement failed) built nothing its host should write.
int error_bit() {
  note_errors();
  if (!file_errors) return 0;
  return LX_SCRIPT_HAD_ERRORS | (LX_Lumscript_Statements_Read() == 0 ? LX_SCRIPT_READ_NOTHING : 0);
}

// The statements of the current input, one parse each.
int statement_loop(bool eol_after_end) {
  bool ended = false;
  for (;;) {
    per_statement_reset(true);
    if (ended && LX_Script_Depth() == 0) return LX_SCRIPT_END_OF_INPUT | error_bit();
    const int parsed = yyparse();
    note_errors();
    // A quit after errors still tells of them: the host must not take the
    // script for a success.
    if (parsed == LX_PARSE_QUIT) return LX_SCRIPT_QUIT | error_bit();
    if (parsed == LX_PARSE_RESET) return LX_SCRIPT_RESET;
    if (parsed == LX_PARSE_END) {
      ended = true;
      if (eol_after_end) LX_Script_SendEOLToCallback();
    } else {
      LX_Script_SendEOLToCallback();
    }
  }
}

// One run: a script file (file set) or a command text.
int run(const char* file, const char* text) {
  LX_Script_State* state = LX_Script_Current_State();
  LX_Script_Error_State* errors = LX_Script_Errors();
  if (!state || !errors) return LX_SCRIPT_END_OF_INPUT;
  if (errors->parser_active) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_BUSY", kCaller);
    return LX_SCRIPT_ABANDONED;
  }
  int result = LX_SCRIPT_ABANDONED;
  bool run_begun = false;
  const LX_Shortage_Watch shortages;
  errors->error_count = 0;
  state->abandon_run = false;
  LX_Lumscript_Clear_Statements_Read();
  file_errors = false;
  try {
    reset_flex_parser();
    if (file) {
      LX_Script_Set_Line(1);
      LX_Open_Script_File(file);
      const Script_Level* level = LX_Script_Innermost();
      LX_Lumscript_Run_Begin(level ? level->path.c_str() : file);
      run_begun = true;
      errors->error_count = 0;
      state->listing_off = 0;
      state->prompt_length = 0;
    } else {
      LX_Lumscript_Run_Begin(nullptr);
      run_begun = true;
      LX_Lumscript_Set_Command_Text(text);
    }
    errors->parser_active = 1;
    result = statement_loop(file == nullptr);
    per_statement_reset(true);
  } catch (const LX_Script_Abort_Request&) {
    // The callback asked to stop: the reset runs without a prompt, which
    // would ask the callback again.
    try {
      per_statement_reset(false);
    } catch (const LX_Abort&) {
    }
  } catch (const LX_Abort&) {
    // A fatal report that the host's handler left by exception; the report
    // ran the recovery already.
  } catch (const std::bad_alloc&) {
    shortages.Say(LX_RECOVERABLE, kCaller);
  }
  // A run that stops early (quit, reset, abort) leaves no file open behind it.
  if (curr_scene) curr_scene->script_errors.parser_active = 0;
  if ((result & ~LX_SCRIPT_READ_NOTHING) != LX_SCRIPT_END_OF_INPUT &&
      (result & ~LX_SCRIPT_READ_NOTHING) != (LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS))
    LX_Script_Close_All(curr_scene);
  if (curr_scene && curr_scene->script) curr_scene->script->abandon_run = false;
  if (run_begun) LX_Lumscript_Run_End();
  return result;
}

// The list of Lx_Script_Command: 0 at its end, 1 after a failure.
int command_list(LX_Arg_List& list, int* result) {
  for (;;) {
    LdToken token = nullptr;
    const int step = LX_Next_Option(kCaller, list, &token);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    LX_Script_State* state = LX_Script_Current_State();
    if (token == Lt_ABORT) {
      LX_Script_Shutdown_Scene(curr_scene);
    } else if (token == Lt_CBPTR) {
      const void* w = list.next();
      // The end or a separator in place of the callback removes it.
      if (w == Lt_CMDEND || w == Lt_CMDSEP) {
        if (state) state->callback = nullptr;
        if (w == Lt_CMDEND) return 0;
        continue;
      }
      const void* callback = nullptr;
      if (LX_Parse_Raw_Address(kCaller, list, w, &callback, token)) return 1;
      if (state) state->callback = reinterpret_cast<LX_Script_Callback>(const_cast<void*>(callback));
    } else if (token == Lt_EXECUTE) {
      const void* text = nullptr;
      if (LX_Parse_Ptr(kCaller, list.next(), &text, token)) return 1;
      *result = run(nullptr, static_cast<const char*>(text));
    } else if (token == Lt_MAXERRORS) {
      std::int32_t most = 0;
      if (LX_Parse_Pos_NZ_Long(kCaller, list.next(), &most, token)) return 1;
      if (curr_scene) curr_scene->script_errors.error_limit = static_cast<std::int16_t>(most > 32767 ? 32767 : most);
    } else if (token == Lt_PRINTPROMPT) {
      if (state && !state->listing_off) LX_Script_Send_Prompt(true);
    } else if (token == Lt_READ) {
      const char* name = nullptr;
      if (LX_Parse_Filename(kCaller, 0, list.next(), &name, token)) return 1;
      *result = run(name, nullptr);
    } else if (token == Lt_QUIET) {
      std::int16_t on = 0;
      if (LX_Parse_OnOff(kCaller, list.next(), &on, token)) return 1;
      if (state) state->quiet = on;
    } else {
      if (LX_ShowError_And_SkiptoNext(kCaller, token, list)) return 1;
      continue;
    }
    const int after = LX_After_Values(kCaller, list, token);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}

}  // namespace

int Lx_Script_Command(LdToken token, ...) {
  LX_Check_If_Initialized(kCaller);
  LX_Clear_Last_Error();
  if (curr_scene) curr_scene->change_flags = 0;
  LX_Script_Current_State();
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  int result = LX_SCRIPT_END_OF_INPUT;
  command_list(list, &result);
  va_end(ap);
  return result | static_cast<int>(curr_scene ? curr_scene->change_flags : 0);
}
