/* The Lumscript grammar: one statement per parse.
 *
 * Tokens: the named tokens and their codes come from the vocabulary
 * (toolkit/runtime/lumscript_vocabulary.def); the build writes them all
 * onto the first %token line below (lumscript_tokens.cmake), so line
 * numbers in bison's and the compiler's messages are those of this file.
 * Single characters are their own tokens; END_OF_FILE ends a file opened
 * by "read". Every symbol carries one float: a number, a keyword's code (a
 * keyword token's value is its code), a count, or 0. Bison's C skeleton is
 * compiled as C++; actions may throw (a fatal report, an abandoned run).
 *
 * Adding statements: a statement is one more alternative of `statement`,
 * written in the section of its group below, ending with ';' (or, for
 * "define object", its closing brace). Take its word out of
 * `statement_not_built` in the same change. Values come from the value
 * forms at the end (names, numbers, points, lists, colours, switches):
 * a name rule copies the lexer's text into a register the moment it is
 * reduced, so an action reads names from Lv_Lumscript_Registers, and
 * numbers from $n. An action calls one function of lumscript_statements.h
 * (or of a statements file of its group), which calls the toolkit; an
 * operation this build does not have reports ERR_FEATURE_NOT_AVAILABLE
 * through LX_Lumscript_Not_Available() and the statement has no effect.
 * A statement that builds an item (object, surface, camera, light) sets the
 * scene's definition flag when it starts, so that the recovery
 * (yacc_recover_from_error) can drop the item after a failure.
 *
 * Conflicts are pinned: %expect counts the shift/reduce conflicts this
 * grammar resolves by shifting (see the value forms); a change in the
 * count is a change in the language and must be looked at (bison
 * -Wcounterexamples shows the cases). A reduce/reduce conflict fails the
 * build: rewrite the rules so one token of look-ahead decides.
 */
%require "3.8"
%define api.pure full
%define api.token.prefix {TOK_}
%define api.value.type {float}
%define api.location.type {LumscriptLocation}
%define parse.error simple
%locations
%parse-param {LumscriptParseContext& ctx}
%expect 1

%code requires {
#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
}

%code {
#include <cmath>
#include <cstring>

#include "toolkit/files/lumscript_statements.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/files/lumscript_variables.h"
#include "toolkit/runtime/lumscript_vocabulary.h"

// The stacks start with 200 entries and double up to 10000; the parse
// context owns what they grow into, so an exception leaving an action
// frees it too.
#define YYINITDEPTH 200
#define YYMAXDEPTH LX_LUMSCRIPT_STACK_LIMIT
#define yyoverflow(message, states, states_bytes, values, values_bytes, places, places_bytes, size) \
  lumscript_grow_stack(ctx, states, states_bytes, values, values_bytes, places, places_bytes, size)

// With the stack growth above, the parser never runs out of memory itself.
#pragma GCC diagnostic ignored "-Wunused-label"

namespace {
LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }
}  // namespace

// The parser's error call; its own message is "syntax error".
static void yyerror(const LumscriptLocation* at, LumscriptParseContext&, const char* message) {
  yyerror(*at, std::strcmp(message, "syntax error") == 0 ? "parse error" : message);
}
}

%token @LUMSCRIPT_VOCABULARY_TOKENS@
%token YYEOF 0 "end of input"
%token END_OF_FILE 7 "end of script file"
/* Never made from script text: a test asks the lexer for it to parse the
   value forms on their own (LX_Lumscript_Probe_Next_Statement). */
%token VALUE_PROBE 844 "value-forms probe"

%start script_statement

%%

script_statement
    : %empty
    | statement                         { lumscript_statement_done(ctx); YYACCEPT; }
    ;

statement
    : ';'
    | END_OF_FILE
    | control_statement
    | variable_statement
    | listing_statement
    | probe_statement
    | statement_not_built
    | error                             { lumscript_error_statement(); yyclearin; }
    ;

/* ---- Control statements ------------------------------------------------ */

control_statement
    : READ file_name ';'                { lumscript_read(); }
    | READ '(' file_name ')' ';'        { lumscript_read(); }
    | QUIT ';'                          { ctx.result = LX_PARSE_QUIT; }
    | RESET ';'                         { lumscript_reset(ctx); }
    | PRINTF '(' expr ')' ';'           { lumscript_printf_value($3); }
    | PRINTF '(' printf_text ')' ';'    { lumscript_printf_text(); }
    | SETENV ';'                        { lumscript_list_settings(); }
    | SETENV '(' temp_string ',' setenv_value ')' ';'
                                        { lumscript_setenv(); }
    | LISTSCRIPT '=' on_off ';'         { lumscript_listscript($3 != 0.0f); }
    | COMMENT ';'                       { lumscript_comment(); }
    | WAITFORKEYPRESS ';'               { lumscript_wait_for_key(); }
    ;

printf_text
    : STRING                            { yacc_copy_temp_string(); }
    ;
setenv_value
    : STRING                            { regs().path = text_buf; }
    ;

/* ---- Variables ----------------------------------------------------------- */

variable_statement
    : FLOAT variable_target ';'         { set_variable(regs().variable_name.c_str(), 0.0f); }
    | FLOAT variable_target '=' expr ';'
                                        { set_variable(regs().variable_name.c_str(), $4); }
    | variable_target '=' expr ';'      { set_variable(regs().variable_name.c_str(), $3); }
    ;

variable_target
    : VARIABLE                          { yacc_copy_variable_name(); }
    ;

/* ---- Listings (the other "list" forms come with the scene statements) ---- */

listing_statement
    : LIST VARIABLES ';'                { list_variables(); }
    ;

/* ---- Statements this build does not parse yet ---------------------------
   Each is reported (ERR_SCRIPT_NOT_BUILT) and skipped to its ';' or to the
   '}' of its block. Remove a word here when its statements are added. */

statement_not_built
    : not_built_word                    { lumscript_not_built($1, yychar != TOK_YYEMPTY); yyclearin; }
    ;

not_built_word
    /* scene editing and utilities */
    : ADD | ATTACH | REATTACH | DETACH | BOUNDINGBOX | COPY | REMOVE | RENAME
    | NULLNODE | DIMEN | SURFACELINK | MATRIX | TRANSLATE | SCALE | ROTATE
    | SHEAR | ROTATE3D | PTRANSLATE | PSCALE | PROTATE | PSHEAR | PROTATE3D
    | LOCALAXES | INSTANCE | LIST | DISPLAY | SHOW | EXPORT | IMPORT
    | LOOK_UP | CHDIR | DIR_TOKEN | EDIT | EXEC | HISTORY | UNIXSOCKET | HELP
    | NEWS | SHELL_ESC | GRIPE | CLEAR | VIEWPORT
    /* object definitions */
    | DEFINE
    /* surfaces and textures */
    | SURFACE | TEXTURE | TXTRPARAM
    /* cameras and lights */
    | CAMERA | EYE | EYEROT | EYETRANS | LIGHT | MOVE
    /* options and rendering */
    | OPTION | ATMOSPHERE | BACKGROUND | OUTPUTDRIVER | SAVEWINDOW
    | MAKECUBICALENVMAP | MAKEPLANARREFLECTMAP | FLUSH | CLOSE | WIRE | HIDE
    | ZBUF | ZSCAN | PIPE
    ;

/* ---- The value-forms probe ------------------------------------------------
   VALUE_PROBE, a keyword choosing the form, the form, ';'. */

probe_statement
    : VALUE_PROBE FILE_TOKEN file_name ';'
    | VALUE_PROBE NAME handle_name ';'
    | VALUE_PROBE OBJECT object_name ';'
    | VALUE_PROBE INSTANCE instance_name ';'
    | VALUE_PROBE CHILDINSTANCE temp_handle_name ';'
    | VALUE_PROBE LIGHT light_name ';'
    | VALUE_PROBE GROUP node_name ';'
    | VALUE_PROBE SURFACE surface_name ';'
    | VALUE_PROBE PATTERN temp_string ';'
    | VALUE_PROBE COPY colour_name ',' second_colour_name ';'
    | VALUE_PROBE FLOAT expr ';'                     { ctx.probe_value = $3; }
    | VALUE_PROBE INTENSITY positive_float ';'       { ctx.probe_value = $3; }
    | VALUE_PROBE OPACITY normalised_float ';'       { ctx.probe_value = $3; }
    | VALUE_PROBE NUMSAMPLES positive_integer ';'    { ctx.probe_value = $3; }
    | VALUE_PROBE COLOUR1 colour_term ';'            { ctx.probe_value = $3; }
    | VALUE_PROBE METAL optional_normalised_float ';' { ctx.probe_value = $3; }
    | VALUE_PROBE spin_angle ';'                     { ctx.probe_value = $2; }
    | VALUE_PROBE LIGHT_POINT point1 ';'
    | VALUE_PROBE SHINEAT point2 ';'
    | VALUE_PROBE LOOK_UP point3 ';'
    | VALUE_PROBE TRANSLATE triple ';'
    | VALUE_PROBE RADIUS one_float ';'
    | VALUE_PROBE URANGE two_floats ';'
    | VALUE_PROBE VIEWPORT four_floats ';'
    | VALUE_PROBE VERTEX separate_floats ';'
    | VALUE_PROBE LIST float_list ';'
    | VALUE_PROBE COLOUR colour ';'
    | VALUE_PROBE ENABLED on_off ';'                 { ctx.probe_value = $3; }
    | VALUE_PROBE UPAXIS axis ';'                    { ctx.probe_value = $3; }
    | VALUE_PROBE SUBDIVISIONS optional_path_subdiv optional_contour_subdiv
      optional_u_subdiv optional_v_subdiv ';'
    ;

/* ---- Value forms ------------------------------------------------------------ */

/* Names: a word that is no keyword, or a quoted string. */
file_name
    : STRING                            { yacc_copy_verify_filename(); }
    ;
handle_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::path); }
    ;
temp_handle_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::second); }
    ;
object_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::object); }
    ;
instance_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::instance); }
    ;
node_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::node); }
    ;
light_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::light); }
    ;
/* A surface name that may be empty ("", the lexer's NULLSTRING). */
surface_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::path); }
    | NULLSTRING                        { yacc_copy_empty_name(); }
    ;
colour_name
    : STRING                            { yacc_copy_colour_name(0); }
    ;
second_colour_name
    : STRING                            { yacc_copy_colour_name(1); }
    ;
/* Unchecked: the setenv name, the pattern of binary scene transfers. */
temp_string
    : STRING                            { yacc_copy_temp_string(); }
    ;

/* Numbers, in single precision. A number carries its own minus sign
   (2-1 is two numbers), so a difference needs blanks: 2 - 1. */
expr
    : product
    | expr '+' product                  { $$ = $1 + $3; }
    | expr '-' product                  { $$ = $1 - $3; }
    ;
product
    : factor
    | product '*' factor                { $$ = $1 * $3; }
    | product '/' factor                { $$ = $1 / $3; }
    ;
factor
    : f
    | '-' f                             { $$ = -$2; }
    ;
f
    : FLOAT_ARG
    | '(' expr ')'                      { $$ = $2; }
    | VARIABLE                          { $$ = lookup_variable(text_buf + 1); }
    | POWER expr ',' expr ')'           { $$ = static_cast<float>(std::pow(static_cast<double>($2), static_cast<double>($4))); }
    | FUNC expr ')'                     { $$ = static_cast<float>(eval_mathops(LX_Lumscript_Integer($1), $2)); }
    ;

/* Checked numbers: a value out of range is replaced after a warning. */
positive_float
    : expr                              { $$ = yacc_positive_float($1); }
    ;
normalised_float
    : expr                              { $$ = yacc_norm_float($1); }
    ;
positive_integer
    : expr                              { $$ = yacc_positive_int($1); }
    ;
colour_term
    : expr                              { $$ = yacc_colour_term($1); }
    ;
spin_angle
    : ANGLE '=' positive_float          { $$ = yacc_spin_angle($3); }
    ;
optional_normalised_float
    : %empty                            { $$ = 0.0f; }
    | normalised_float
    ;

/* Grouped numbers. */
point1
    : '(' expr ',' expr ',' expr ')'    { yacc_set_point(0, $2, $4, $6); }
    ;
point2
    : '(' expr ',' expr ',' expr ')'    { yacc_set_point(1, $2, $4, $6); }
    ;
point3
    : '(' expr ',' expr ',' expr ')'    { yacc_set_point(2, $2, $4, $6); }
    ;
triple
    : '(' expr ',' expr ',' expr ')'    { yacc_set_triple($2, $4, $6); }
    ;
one_float
    : expr                              { yacc_set_point(0, $1, 0.0f, 0.0f); }
    ;
two_floats
    : '(' expr ',' expr ')'             { yacc_set_point(0, $2, $4, 0.0f); }
    ;
four_floats
    : '(' expr ',' expr ',' expr ',' expr ')'
                                        { yacc_set_point(0, $2, $4, $6); yacc_set_point_w($8); }
    ;
/* Without commas: 1 2 3 or 1 2 3 4. A '-' after a number, with blanks
   after it, always continues that number (1 2 - 3 is 1, -1), so the
   numbers after the first cannot begin with a '-' of their own; -3
   written together is one number and can. */
separate_floats
    : expr unsigned_expr unsigned_expr  { yacc_set_point(0, $1, $2, $3); $$ = 3.0f; }
    | expr unsigned_expr unsigned_expr unsigned_expr
                                        { yacc_set_point(0, $1, $2, $3); yacc_set_point_w($4); $$ = 4.0f; }
    ;
unsigned_expr
    : unsigned_product
    | unsigned_expr '+' product         { $$ = $1 + $3; }
    | unsigned_expr '-' product         { $$ = $1 - $3; }
    ;
unsigned_product
    : f
    | unsigned_product '*' factor       { $$ = $1 * $3; }
    | unsigned_product '/' factor       { $$ = $1 / $3; }
    ;
/* One number, or 1 to 10 in parentheses. "(5)" is the grouped number 5,
   a list of one either way: the one pinned conflict. */
float_list
    : expr                              { yacc_clear_float_list(); yacc_append_float_list($1); }
    | '(' float_items ')'
    ;
float_items
    : expr                              { yacc_clear_float_list(); yacc_append_float_list($1); }
    | float_items ',' expr              { yacc_append_float_list($3); }
    ;

/* Colours: by name, or terms in a colour model (RGB when none is named). */
colour
    : '(' NAME ',' colour_name ')'      { yacc_colour_by_name(); }
    | '(' colour_terms ')'              { yacc_convert_colour(lx_code::RGB); }
    | '(' colour_model ',' colour_terms ')'
                                        { yacc_convert_colour(static_cast<int>($2)); }
    ;
colour_terms
    : colour_term                       { yacc_colour_terms(1, $1, 0, 0, 1); }
    | colour_term ',' colour_term ',' colour_term
                                        { yacc_colour_terms(3, $1, $3, $5, 1); }
    | colour_term ',' colour_term ',' colour_term ',' colour_term
                                        { yacc_colour_terms(4, $1, $3, $5, $7); }
    ;
colour_model
    : RGB | RGB2 | HSV | HLS | CMY | XYZ1 | XYZ2 | XYZ3 | xyY1 | xyY2 | xyY3 | YIQ
    ;

/* Switches and axes. */
on_off
    : ON                                { $$ = yacc_switch(1); }
    | OFF                               { $$ = yacc_switch(0); }
    ;
axis
    : X_AXIS | Y_AXIS | Z_AXIS
    ;

/* Optional subdivision prefixes of primitives; -1 (the toolkit's default)
   when omitted. The contour and v subdivisions share one register. */
optional_path_subdiv
    : %empty                            { regs().path_subdiv = -1; }
    | PATHSUBDIV '=' expr ','           { regs().path_subdiv = $3; }
    ;
optional_contour_subdiv
    : %empty                            { regs().contour_subdiv = -1; }
    | CONTOURSUBDIV '=' expr ','        { regs().contour_subdiv = $3; }
    ;
optional_u_subdiv
    : %empty                            { regs().u_subdiv = -1; }
    | USUBDIV '=' expr ','              { regs().u_subdiv = $3; }
    ;
optional_v_subdiv
    : %empty                            { regs().contour_subdiv = -1; }
    | VSUBDIV '=' expr ','              { regs().contour_subdiv = $3; }
    ;

%%
