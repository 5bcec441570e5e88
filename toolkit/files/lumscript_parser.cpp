// One statement per parse through the generated LALR(1) parser, the
// syntax-error report with line and column, and the recovery of items a
// failed statement left half-built.
#include "toolkit/files/lumscript_parser.h"

#include <string>

#include "toolkit/files/lumscript_grammar.hpp"
#include "toolkit/files/lumscript_camera_statements.h"
#include "toolkit/files/lumscript_surface_statements.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

// The grammar's tokens are the vocabulary's codes.
static_assert(TOK_DEFINE == lx_code::DEFINE);
static_assert(TOK_CENTROID == lx_code::CENTROID);
static_assert(TOK_UMINUS == lx_code::UMINUS);
static_assert(TOK_YYerror == LX_LUMSCRIPT_LEX_ERROR);
static_assert(TOK_YYEOF == LX_LUMSCRIPT_END_OF_INPUT);
static_assert(TOK_END_OF_FILE == LX_LUMSCRIPT_END_OF_FILE);
static_assert(TOK_VALUE_PROBE == LX_LUMSCRIPT_VALUE_PROBE);

namespace {

bool lexical_error = false;
bool recovering = false;
long statements_read = 0;
float probe_value = 0.0f;

// Longest token text shown after a syntax error.
constexpr std::size_t kShownText = 80;

}  // namespace

int yyparse() {
  LumscriptParseContext ctx;
  lexical_error = false;
  const int status = yyparse(ctx);
  if (ctx.stack_overflow) {
    // Reported and skipped like any statement that fails, at the token the
    // parser would have read next.
    const LumscriptPosition next = LX_Lumscript_Position();
    LumscriptLocation at;
    at.first_line = at.last_line = next.line;
    at.first_column = at.last_column = next.column;
    yyerror(at, "parser stack overflow");
    return LX_PARSE_OVERFLOW;
  }
  probe_value = ctx.probe_value;
  // Otherwise the parser gives up only at the end of the input during a
  // recovery.
  if (status != 0) return LX_PARSE_END;
  if (ctx.result != LX_PARSE_END && !ctx.nothing_read) ++statements_read;
  return ctx.result;
}

long LX_Lumscript_Statements_Read() { return statements_read; }

void LX_Lumscript_Clear_Statements_Read() { statements_read = 0; }

void yyerror(const LumscriptLocation& at, const char* message) {
  LX_Script_Error_State* errors = LX_Script_Errors();
  const Script_Level* level = LX_Script_Innermost();
  // An error at the end of a file is that file's, though it is closed now
  // and the file that read it reads on.
  const char* ended = LX_Lumscript_Ended_File();
  const char* file = ended ? ended : level ? level->name.c_str() : nullptr;
  if (errors) {
    if (file) {
      if (++errors->error_count >= errors->error_limit) {
        errors->error_count = 0;
        Lx_Report_Error(LX_FATAL, "FATAL_SCR_2MNY", kLumscriptCaller);
      }
    } else {
      errors->error_count = 0;
    }
  }
  const long line = at.first_line;
  const int column = at.first_column;
  // The input ends just after a file that left a definition open: the
  // file is cut there.
  std::string cut;
  if (!level && file && curr_scene && curr_scene->inside_object_definition) {
    const char* name = curr_scene->curr_object && curr_scene->curr_object->name ? curr_scene->curr_object->name : "";
    cut = LX_Format("the file ends inside the definition of object '%s'", name);
    message = cut.c_str();
  }
  std::string text;
  if (file)
    text = LX_Format("found near line %ld, column %d of script file '%s'. Cause:\n--> %s.\n", line, column, file,
                     message);
  else
    text = LX_Format("found near line %ld, column %d. Cause:\n--> %s.\n", line, column, message);
  LX_Deliver_Notice(LX_RECOVERABLE, text);
  if (!yytext.empty() && yytext[0] != '\n') {
    const std::string shown = yytext.size() > kShownText ? yytext.substr(0, kShownText) + "..." : yytext;
    LX_Deliver_Notice(LX_RECOVERABLE, LX_Format("Was not expecting: %s\n", shown.c_str()));
  }
  // At a file's end nothing of that file is left to pass over; the file
  // that read it goes on with its next statement.
  if (!ended && !(curr_scene && curr_scene->inside_object_definition)) yy_clear_error();
}

void yy_clear_error() { lex_skip_to_next_semicolon(); }

void LX_Lumscript_Note_Lexical_Error() { lexical_error = true; }

bool LX_Lumscript_Take_Lexical_Error() {
  const bool was = lexical_error;
  lexical_error = false;
  return was;
}

void yacc_recover_from_error() {
  if (recovering || !curr_scene) return;
  recovering = true;
  LX_Scene* scene = curr_scene;
  try {
    if (scene->inside_object_definition) {
      lex_skip_to_next_close_curly();
      const std::string name = scene->curr_object && scene->curr_object->name ? scene->curr_object->name : "";
      // Closing first: the removal is refused while a definition is open
      // (an object still empty is deleted by the close itself). A shortage
      // being said is all that is said of it.
      if (LX_Saying_Memory_Shortage()) {
        LX_Abandon_Object_Definition();
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_DEL_UNC_OBJ", kLumscriptCaller, name.c_str());
        Lx_Object_End(Lt_CMDEND);
      }
      scene->inside_object_definition = 0;
      if (!name.empty() && lookup_name(&scene->objects, name.c_str())) Lx_Remove(Lt_OBJECT, name.c_str(), Lt_CMDEND);
    }
    if (scene->surface_definition) {
      abort_surface_parse();
      scene->surface_definition = 0;
    }
    if (scene->camera_definition) {
      abort_camera_parse();
      scene->camera_definition = 0;
    }
    if (scene->light_definition) {
      abort_light_parse();
      scene->light_definition = 0;
    }
    // Display windows (X11, GL) do not exist in this system.
  } catch (...) {
    recovering = false;
    throw;
  }
  recovering = false;
}

// The statements that build surfaces, cameras and lights add the freeing
// of their half-built item here.
void abort_surface_parse() {
  if (!curr_scene || !curr_scene->surface_definition) {
    Lx_Report_Error(LX_FATAL, "YACC_NOT_DEF_SURF", "abort_surface_parse()");
    return;
  }
  ls_surface_abort();
}

void abort_camera_parse() {
  if (!curr_scene || !curr_scene->camera_definition) {
    Lx_Report_Error(LX_FATAL, "YACC_NOT_DEF_CAM", "abort_camera_parse()");
    return;
  }
  ls_camera_abort();
}

void abort_light_parse() {
  if (!curr_scene || !curr_scene->light_definition) {
    Lx_Report_Error(LX_FATAL, "YACC_NOT_DEF_LITE", "abort_light_parse()");
    return;
  }
  ls_light_abort();
}

void print_parse_error() { Lx_Report_Error(LX_FATAL, "YACC_PARSE_ERR", kLumscriptCaller); }

float LX_Lumscript_Probe_Value() { return probe_value; }
