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
 * "define object", its closing brace). An option or primitive this build
 * cannot apply is parsed by word only, reported and skipped
 * (ls_skip_option, ls_not_built_primitive). Values come from the value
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
/* 7 = "(5)" as a list or a grouped number (value forms); a blank-form
   polygon cannot begin with a parenthesised number, which starts the
   parenthesised form; and five places where a '-' standing alone after a
   blank-separated number continues that number (1 2 - 3 is 1, -1), as in
   the value forms. */
%expect 7

%code requires {
#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
// The location type is trivial: the look-ahead's location starts at 1:1.
#define YYLTYPE_IS_TRIVIAL 1
}

%code {
#include <cmath>
#include <cstring>

#include "toolkit/files/lumscript_camera_statements.h"
#include "toolkit/files/lumscript_object_statements.h"
#include "toolkit/files/lumscript_render_statements.h"
#include "toolkit/files/lumscript_scene_statements.h"
#include "toolkit/files/lumscript_statements.h"
#include "toolkit/files/lumscript_surface_statements.h"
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

// A computed number the scene cannot hold (1 / 0, 0 / 0, 1e30 * 1e30)
// refuses its statement, as one written does in the lexer.
#define HOLD_NUMBER(value, at)                                      \
  do {                                                              \
    if (!yacc_computed_number_held((value), (at))) YYERROR;         \
  } while (0)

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
    : ';'                               { ctx.nothing_read = true; }
    | END_OF_FILE                       { ctx.nothing_read = true; }
    | control_statement
    | variable_statement
    | listing_statement
    | scene_statement
    | object_definition
    | render_statement
    | camera_statement
    | scene_render_statement
    | surface_statement
    | texture_statement
    | probe_statement
    | error                             { ctx.nothing_read = true; lumscript_error_statement(yychar == ';'); yyclearin; }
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

/* ---- Scene editing and utilities --------------------------------------- */

scene_statement
    : ADD COLOUR '(' colour_name ',' colour_model ',' expr ',' expr ',' expr ')' ';'
                                        { ls_add_colour($6, $8, $10, $12); }
    | ADD INSTANCE '(' instance_name ',' object_name ')' ';'
                                        { ls_add_instance(); }
    | ADD INSTANCE '(' INSTANCE '=' instance_name ',' OBJECT '=' object_name ')' ';'
                                        { ls_add_instance(); }
    | ADD TO GROUP node_name '(' group_members ')' ';'
    | ATTACH '(' CAMERA '=' temp_handle_name ',' PARENTINSTANCE '=' instance_name ')' ';'
                                        { ls_attach_camera(); }
    | ATTACH '(' LIGHT '=' light_name ',' PARENTINSTANCE '=' instance_name ')' ';'
                                        { ls_attach_light(); }
    | ATTACH '(' CHILDINSTANCE '=' temp_handle_name ',' PARENTINSTANCE '=' instance_name ')' ';'
                                        { ls_attach_child(lx_code::INSTANCE, false); }
    | ATTACH '(' CHILDINSTANCE '=' temp_handle_name ',' PARENTOBJECT '=' object_name ')' ';'
                                        { ls_attach_child(lx_code::OBJECT, false); }
    | ATTACH '(' CHILDINSTANCE '=' temp_handle_name ')' ';'
                                        { ls_attach_child(lx_code::INSTANCE, true); }
    | REATTACH '(' CHILDINSTANCE '=' temp_handle_name ',' PARENTINSTANCE '=' instance_name ')' ';'
                                        { ls_reattach(lx_code::INSTANCE); }
    | REATTACH '(' CHILDINSTANCE '=' temp_handle_name ',' PARENTOBJECT '=' object_name ')' ';'
                                        { ls_reattach(lx_code::OBJECT); }
    | DETACH '(' CAMERA '=' temp_handle_name ')' ';'
                                        { ls_detach_camera(); }
    | DETACH '(' INSTANCE '=' instance_name ')' ';'
                                        { ls_detach_instance(); }
    | DETACH '(' LIGHT '=' light_name ')' ';'
                                        { ls_detach_light(); }
    | BOUNDINGBOX '(' OBJECT '=' object_name ',' point1 ',' point2 ')' ';'
                                        { ls_boundingbox(); }
    | COPY '(' copy_kind ',' handle_name ',' temp_handle_name ')' ';'
                                        { ls_copy($3); }
    | COPY '(' COLOUR ',' colour_name ',' second_colour_name ')' ';'
                                        { ls_copy_colour(); }
    | REMOVE '(' node_type '=' handle_name ')' ';'
                                        { ls_remove($3); }
    | REMOVE GROUP ENTRY '(' member_kind '=' handle_name ')' ';'
                                        { ls_remove_group_entry($5); }
    | RENAME '(' node_type ',' handle_name ',' temp_handle_name ')' ';'
                                        { ls_rename($3); }
    | NULLNODE '(' INSTANCE '=' handle_name ')' ';'
                                        { ls_nullnode(true); }
    | NULLNODE '(' OBJECT '=' handle_name ')' ';'
                                        { ls_nullnode(false); }
    | DIMEN '(' INSTANCE '=' handle_name ')' ';'
                                        { ls_dimen(true); }
    | DIMEN '(' OBJECT '=' handle_name ')' ';'
                                        { ls_dimen(false); }
    | SURFACELINK '(' INSTANCE '=' node_name ',' SURFACE '=' surface_name ')' ';'
                                        { ls_surfacelink(true); }
    | SURFACELINK '(' OBJECT '=' node_name ',' SURFACE '=' surface_name ')' ';'
                                        { ls_surfacelink(false); }
    | MATRIX '(' matrix_kind '=' handle_name ',' matrix ')' ';'
                                        { ls_set_matrix($3); }
    | triple_op '(' op_target '=' handle_name ',' triple ')' ';'
                                        { ls_matrix_op($1, $3, 0, 0, 0); }
    | rotate_op '(' op_target '=' handle_name ',' axis ',' expr ')' ';'
                                        { ls_matrix_op($1, $3, $7, $9, 1); }
    | line_op '(' op_target '=' handle_name ',' expr ',' point1 ',' point2 ')' ';'
                                        { ls_matrix_op($1, $3, 0, $7, 2); }
    | LOCALAXES '(' OBJECT '=' object_name localaxes_start localaxes_options ')' ';'
                                        { ls_localaxes_end(); }
    | LOCALAXES '(' INSTANCE '=' instance_name localaxes_instance_start localaxes_options ')' ';'
                                        { ls_localaxes_end(); }
    | INSTANCE instance_name instance_start '(' instance_options ')' ';'
    | LIST ';'                          { ls_list_all(false); }
    | LIST FILENAME file_name ';'       { ls_list_all(true); }
    | LIST list_type ';'                { ls_list($2, 0); }
    | LIST list_type file_name ';'      { ls_list($2, 1); }
    | LIST list_type '(' node_name ')' ';'
                                        { ls_list($2, 2); }
    | LIST list_type node_name file_name ';'
                                        { ls_list($2, 3); }
    | LIST list_type '(' node_name ',' file_name ')' ';'
                                        { ls_list($2, 3); }
    | LIST SPLINECRAFT ';'              { ls_list_splinecraft(); }
    | DISPLAY ';'                       { ls_display(0); }
    | DISPLAY '(' INSTANCE '=' handle_name ')' ';'
                                        { ls_display(1); }
    | DISPLAY '(' GROUP '=' handle_name ')' ';'
                                        { ls_display(2); }
    | SHOW ';'                          { ls_show(false); }
    | SHOW '(' INSTANCE '=' handle_name ')' ';'
                                        { ls_show(true); }
    | EXPORT '(' bdf_transfer ',' FILENAME '=' file_name transfer_options ')' ';'
                                        { ls_bdf_export(); }
    | IMPORT '(' bdf_transfer ',' FILENAME '=' file_name transfer_options ')' ';'
                                        { ls_bdf_import(); }
    | EXPORT '(' export_format ',' FILENAME '=' file_name ')' ';'
                                        { ls_export($3); }
    | IMPORT '(' CAD3D cad3d_options ')' ';'
                                        { ls_import_cad3d(); }
    | LOOK_UP '(' colour_name ')' ';'   { ls_lookup_colour(); }
    | CHDIR '(' file_name ')' ';'       { ls_chdir(); }
    | DIR_TOKEN '(' temp_string ')' ';' { ls_empty_utility(); }
    | DIR_TOKEN ';'                     { ls_empty_utility(); }
    | EDIT '(' temp_string ')' ';'      { ls_empty_utility(); }
    | EXEC '(' temp_string ')' ';'      { ls_empty_utility(); }
    | HISTORY '(' expr ')' ';'          { ls_empty_utility(); }
    | HISTORY ';'                       { ls_empty_utility(); }
    | UNIXSOCKET '(' expr ',' variable_target ',' temp_string ')' ';'
                                        { ls_empty_utility(); }
    | HELP ';'                          { ls_empty_utility(); }
    | NEWS ';'                          { ls_empty_utility(); }
    | SHELL_ESC ';'                     { ls_empty_utility(); }
    | GRIPE ';'                         { ls_empty_utility(); }
    | CLEAR ';'                         { ls_empty_utility(); }
    | VIEWPORT ';'                      { ls_empty_utility(); }
    ;

group_members
    : group_member
    | group_members ',' group_member
    ;
group_member
    : OBJECT '=' temp_handle_name       { ls_group_append(lx_code::OBJECT); }
    | INSTANCE '=' temp_handle_name     { ls_group_append(lx_code::INSTANCE); }
    | LIGHT '=' temp_handle_name        { ls_group_append(lx_code::LIGHT); }
    ;
copy_kind
    : CAMERA | INSTANCE | CHILDREN | LIGHT | SURFACE | TEXTURE
    ;
node_type
    : CAMERA | INSTANCE | GROUP | LIGHT | OBJECT | SURFACE | TEXTURE | OUTPUTDRIVER
    ;
member_kind
    : OBJECT | INSTANCE | LIGHT
    ;
matrix_kind
    : OBJECT | INSTANCE | TEXTURE | LIGHT
    ;
op_target
    : OBJECT | INSTANCE | TEXTURE | LIGHT | GROUP
    ;
triple_op
    : TRANSLATE | SCALE | PTRANSLATE | PSCALE
    ;
rotate_op
    : ROTATE | PROTATE
    ;
line_op
    : SHEAR | ROTATE3D | PSHEAR | PROTATE3D
    ;
/* Four rows of three: rotation and scale, then the translation. */
matrix
    : '(' matrix_row0 ',' matrix_row1 ',' matrix_row2 ',' matrix_row3 ')'
    ;
matrix_row0
    : '(' expr ',' expr ',' expr ')'    { ls_matrix_clear(); ls_matrix_row(0, $2, $4, $6); }
    ;
matrix_row1
    : '(' expr ',' expr ',' expr ')'    { ls_matrix_row(1, $2, $4, $6); }
    ;
matrix_row2
    : '(' expr ',' expr ',' expr ')'    { ls_matrix_row(2, $2, $4, $6); }
    ;
matrix_row3
    : '(' expr ',' expr ',' expr ')'    { ls_matrix_row(3, $2, $4, $6); }
    ;

localaxes_start
    : %empty                            { ls_localaxes_begin(false); }
    ;
localaxes_instance_start
    : %empty                            { ls_localaxes_begin(true); }
    ;
localaxes_options
    : %empty
    | localaxes_options ',' localaxes_option
    ;
localaxes_option
    : %empty
    | MATRIX '=' matrix                 { ls_localaxes_matrix(); }
    | SCALE '=' expr                    { ls_localaxes_scale($3); }
    | AXESVALID '=' on_off              { ls_localaxes_switch(0, $3); }
    | ORIGINVALID '=' on_off            { ls_localaxes_switch(1, $3); }
    | GLOBALAXESALIGNED '=' on_off      { ls_localaxes_switch(2, $3); }
    ;

instance_start
    : %empty                            { ls_instance_begin(); }
    ;
instance_options
    : instance_option
    | instance_options ',' instance_option
    ;
instance_option
    : %empty
    | CASTSSHADOWS '=' on_off           { ls_instance_flag(1, $3); }
    | SHADOWED '=' on_off               { ls_instance_flag(2, $3); }
    | HIDDEN '=' on_off                 { ls_instance_flag(4, $3); }
    | INHERITHIDDENFLAG '=' on_off      { ls_instance_flag(8, $3); }
    | CULLINGOVERRIDE '=' culling_override
                                        { ls_instance_culling($3); }
    | LIGHTOVERRIDE light_name '(' light_component '=' on_off ')'
                                        { ls_instance_lightoverride($4, $6); }
    | AUTOCUBENVMAP automap_instance_cubical '(' instance_automap_options ')'
    | AUTOREFLECTMAP automap_instance_planar '(' instance_automap_options ')'
    ;
automap_instance_cubical
    : %empty                            { ls_automap_target(2); }
    ;
automap_instance_planar
    : %empty                            { ls_automap_target(3); }
    ;
culling_override
    : DISABLED | BACK | FRONT | OFF
    ;
light_component
    : ILLUMINATION | DIFFUSE_COMP | SPECULAR_COMP
    ;

list_type
    : OBJECT | INSTANCE | TEXTURE | LIGHT | COLOURS | GROUP | CHILDREN | NAMES | SURFACE
    | CAD3DOBJECTS | MATRICES | CAMERA | OUTPUTDRIVER | USERDATA | INDEXEDPOLYGONS
    ;

bdf_transfer
    : BDF                               { ls_transfer_begin(); }
    ;
transfer_options
    : %empty
    | transfer_options ',' transfer_option
    ;
transfer_option
    : %empty
    | transfer_kind                     { ls_transfer_option($1); }
    | PATTERN '=' temp_string           { ls_transfer_pattern(); }
    ;
transfer_kind
    : ALL | OBJECT | INSTANCE | TEXTURE | LIGHT | GROUP | SURFACE | CAMERA | OPTION | USERDATA
    ;
export_format
    : DXF | RIB | TDS | VRML | WAVEFRONT
    ;
cad3d_options
    : %empty
    | cad3d_options ',' cad3d_option
    ;
cad3d_option
    : %empty
    | FILENAME '=' file_name
    | AUTOINSTANCE '=' on_off
    | VERBOSE '=' on_off
    | CALCNORMALS '=' on_off
    ;

/* ---- Object definitions -------------------------------------------------- */

object_definition
    : DEFINE OBJECT object_name define_start '{' object_body '}'
                                        { ls_define_end(); }
    ;
define_start
    : %empty                            { ls_define_begin(); }
    ;
object_body
    : %empty
    | object_body object_item
    ;
object_item
    : ';'
    | END_OF_FILE
    | READ file_name ';'                { lumscript_read(); }
    | READ '(' file_name ')' ';'        { lumscript_read(); }
    | TRANSLATE triple ';'              { ls_define_translate(); }
    | SCALE triple ';'                  { ls_define_scale(); }
    | ROTATE '(' axis ',' expr ')' ';'  { ls_define_rotate($3, $5); }
    | ROTATE3D '(' expr ',' point1 ',' point2 ')' ';'
                                        { ls_define_rotate3d($3); }
    | SURFACE '=' handle_name ';'       { ls_define_surface(); }
    | primitive                         { ls_primitive_done(); }
    | primitive_not_built               { ls_not_built_primitive($1, yychar != TOK_YYEMPTY); yyclearin; }
    ;
primitive_not_built
    : SWEPTCYL | BEZIER | FRACTAL
    ;

primitive
    : box_word '(' box_options ')' ';'                 { ls_box(static_cast<std::int16_t>($1)); }
    | cone_word '(' cone_options ')' ';'               { ls_cylcone(static_cast<std::int16_t>($1)); }
    | DISC prim_disc '(' disc_options ')' ';'          { ls_disc(); }
    | RECTANGLE prim_rectangle '(' rectangle_options ')' ';' { ls_rectangle(); }
    | SPHERE prim_sphere '(' sphere_options ')' ';'    { ls_sphere(); }
    | SUPERQUADRIC prim_superquadric '(' superquadric_options ')' ';'
                                                        { ls_superquadric(); }
    | LINE '(' point1 ',' point2 ')' ';'                { ls_line(); }
    | POLYGON polygon_start '(' polygon_entries ')' ';' { ls_polygon_end(); }
    | POLYGON polygon_start polygon_blank_entries END   { ls_polygon_end(); }
    | INDEXEDPOLYGONS ip_start '(' ip_header ip_create ip_arrays ')' ';'
                                                        { ls_ip_end(); }
    | PATCH patch_start '(' patch_header patch_create patch_vertices ')' ')' ';'
                                                        { ls_patch_end(); }
    | NURBPATCH nurb_start '(' nurb_header UKNOTS '=' '(' nurb_create nurb_uknots ')' ',' VKNOTS '=' '(' nurb_vknots ')' ','
      nurb_texture VERTICES '=' '(' nurb_points ')' ')' ';'
                                                        { ls_nurb_end(); }
    | REVOLVE revolve_start '(' revolve_prefix CONTOUR '=' '(' revolve_begin revolve_basis revolve_points ')' ')' ';'
                                                        { ls_revolve_end(); }
    | GENCYL gencyl_start '(' gencyl_prefix gencyl_begin gencyl_sections ')' ';'
                                                        { ls_gencyl_end(); }
    ;
/* Each primitive starts from its defaults. */
box_word
    : BOX                               { ls_prim_reset(lx_code::BOX); }
    | PRISM                             { ls_prim_reset(lx_code::PRISM); }
    ;
cone_word
    : CONE                              { ls_prim_reset(lx_code::CONE); }
    | CYLINDER                          { ls_prim_reset(lx_code::CYLINDER); }
    ;
prim_disc
    : %empty                            { ls_prim_reset(lx_code::DISC); }
    ;
prim_rectangle
    : %empty                            { ls_prim_reset(lx_code::RECTANGLE); }
    ;
prim_sphere
    : %empty                            { ls_prim_reset(lx_code::SPHERE); }
    ;
prim_superquadric
    : %empty                            { ls_prim_reset(lx_code::SUPERQUADRIC); }
    ;

box_options
    : box_option
    | box_options ',' box_option
    ;
box_option
    : %empty
    | CENTERVERTEX '=' point1           { ls_prim_vertex(); }
    | LENGTH '=' positive_float         { ls_prim_set(Prim_Field::length, $3); }
    | HEIGHT '=' expr                   { ls_prim_set(Prim_Field::height, $3); }
    | WIDTH '=' positive_float          { ls_prim_set(Prim_Field::width, $3); }
    | FACESELECT '=' expr               { ls_prim_set(Prim_Field::face_select, $3); }
    ;
cone_options
    : cone_option
    | cone_options ',' cone_option
    ;
cone_option
    : %empty
    | spin_angle                        { ls_prim_set(Prim_Field::angle, $1); }
    | APEXRADIUS '=' positive_float     { ls_prim_set(Prim_Field::radius2, $3); }
    | BASERADIUS '=' positive_float     { ls_prim_set(Prim_Field::radius1, $3); }
    | BASEVERTEX '=' point1             { ls_prim_vertex(); }
    | LENGTH '=' expr                   { ls_prim_set(Prim_Field::length, $3); }
    | CAPPED '=' on_off                 { ls_prim_set(Prim_Field::capped, $3); }
    | CLOSED '=' on_off                 { ls_prim_set(Prim_Field::closed, $3); }
    | SUBDIV '=' expr                   { ls_prim_set(Prim_Field::usub, $3); }
    | UPAXIS '=' axis                   { ls_prim_set(Prim_Field::up_axis, $3); }
    ;
disc_options
    : disc_option
    | disc_options ',' disc_option
    ;
disc_option
    : %empty
    | spin_angle                        { ls_prim_set(Prim_Field::angle, $1); }
    | CENTERVERTEX '=' point1           { ls_prim_vertex(); }
    | INNERRADIUS '=' positive_float    { ls_prim_set(Prim_Field::radius1, $3); }
    | OUTERRADIUS '=' positive_float    { ls_prim_set(Prim_Field::radius2, $3); }
    | SUBDIV '=' expr                   { ls_prim_set(Prim_Field::usub, $3); }
    | TWIST '=' on_off                  { ls_prim_set(Prim_Field::mode, $3); }
    | UPAXIS '=' axis                   { ls_prim_set(Prim_Field::up_axis, $3); }
    ;
rectangle_options
    : rectangle_option
    | rectangle_options ',' rectangle_option
    ;
rectangle_option
    : %empty
    | CENTERVERTEX '=' point1           { ls_prim_vertex(); }
    | LENGTH '=' positive_float         { ls_prim_set(Prim_Field::length, $3); }
    | YACC_OFFSET '=' expr              { ls_prim_set(Prim_Field::height, $3); }
    | REVERSE '=' on_off                { ls_prim_set(Prim_Field::mode, $3); }
    | WIDTH '=' positive_float          { ls_prim_set(Prim_Field::width, $3); }
    | UPAXIS '=' axis                   { ls_prim_set(Prim_Field::up_axis, $3); }
    ;
sphere_options
    : sphere_option
    | sphere_options ',' sphere_option
    ;
sphere_option
    : %empty
    | spin_angle                        { ls_prim_set(Prim_Field::angle, $1); }
    | CENTERVERTEX '=' point1           { ls_prim_vertex(); }
    | CLOSED '=' on_off                 { ls_prim_set(Prim_Field::closed, $3); }
    | RADIUS '=' positive_float         { ls_prim_set(Prim_Field::radius1, $3); }
    | USUBDIV '=' expr                  { ls_prim_set(Prim_Field::usub, $3); }
    | VSUBDIV '=' expr                  { ls_prim_set(Prim_Field::vsub, $3); }
    ;
superquadric_options
    : superquadric_option
    | superquadric_options ',' superquadric_option
    ;
superquadric_option
    : %empty
    | MODEL '=' ELLIPSOID               { ls_prim_set(Prim_Field::model, $3); }
    | MODEL '=' TOROID                  { ls_prim_set(Prim_Field::model, $3); }
    | CLOSED '=' on_off                 { ls_prim_set(Prim_Field::closed, $3); }
    | YACC_E1 '=' positive_float        { ls_prim_set(Prim_Field::width, $3); }
    | YACC_E2 '=' positive_float        { ls_prim_set(Prim_Field::length, $3); }
    | SCALE '=' point1                  { ls_prim_vertex(); }
    | TAPER '=' expr                    { ls_prim_set(Prim_Field::height, $3); }
    | TOROIDRADIUS '=' expr             { ls_prim_set(Prim_Field::radius1, $3); }
    | TWISTANGLE '=' expr               { ls_prim_set(Prim_Field::angle, $3); }
    | USUBDIV '=' expr                  { ls_prim_set(Prim_Field::usub, $3); }
    | VSUBDIV '=' expr                  { ls_prim_set(Prim_Field::vsub, $3); }
    | URANGE '=' '(' normalised_float ',' normalised_float ')'
                                        { ls_prim_urange($4, $6); }
    | VRANGE '=' '(' normalised_float ',' normalised_float ')'
                                        { ls_prim_vrange($4, $6); }
    ;

/* Polygons: "(" entries ")" or blank-separated entries up to "end". */
polygon_start
    : %empty                            { ls_polygon_begin(); }
    ;
polygon_entries
    : polygon_entry
    | polygon_entries ',' polygon_entry
    ;
polygon_entry
    : %empty
    | VERTEX '=' point1                 { ls_polygon_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | COLOUR '=' colour                 { ls_polygon_colour(); }
    | NORMAL '=' point1                 { ls_polygon_normal(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | TANGENTS '=' '(' point1 ',' point2 ')'
                                        { ls_polygon_tangents(regs().point[0], regs().point[1]); }
    | TEXTURE '=' point1                { ls_polygon_texture(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | TEXTURE '=' two_floats            { ls_polygon_texture(regs().point[0][0], regs().point[0][1], 1.0f); }
    ;
polygon_blank_entries
    : %empty
    | polygon_blank_entries polygon_blank_entry
    ;
polygon_blank_entry
    : VERTEX three_numbers              { ls_polygon_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | three_numbers                     { ls_polygon_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | COLOUR '=' colour                 { ls_polygon_colour(); }
    | COLOUR three_numbers              { ls_polygon_rgb(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | NORMAL three_numbers              { ls_polygon_normal(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | TANGENTS expr unsigned_expr unsigned_expr unsigned_expr unsigned_expr unsigned_expr
                                        { const float u[3] = {$2, $3, $4}, v[3] = {$5, $6, $7}; ls_polygon_tangents(u, v); }
    | TEXTURE expr unsigned_expr        { ls_polygon_texture($2, $3, 1.0f); }
    ;
three_numbers
    : expr unsigned_expr unsigned_expr  { yacc_set_point(0, $1, $2, $3); }
    ;

/* Indexed polygons: counts and settings, then the arrays with commas
   ("vertices" "=" "(" ... ")") or without ("vertices" x y z ...). */
ip_start
    : %empty                            { ls_ip_begin(); }
    ;
ip_header
    : NUMPOLYGONS '=' expr ',' NUMINDICES '=' expr ',' NUMVERTICES '=' expr ',' ip_settings
                                        { ls_ip_count(IP_Count::polygons, $3); ls_ip_count(IP_Count::indices, $7);
                                          ls_ip_count(IP_Count::vertices, $11); }
    ;
ip_settings
    : %empty
    | ip_settings ip_setting ','
    ;
ip_setting
    : NUMNORMALS '=' expr               { ls_ip_count(IP_Count::normals, $3); }
    | NUMCOLORS '=' expr                { ls_ip_count(IP_Count::colours, $3); }
    | NUMTEXTURES '=' expr              { ls_ip_count(IP_Count::textures, $3); }
    | NUMUTANGENTS '=' expr             { ls_ip_count(IP_Count::utangents, $3); }
    | NUMVTANGENTS '=' expr             { ls_ip_count(IP_Count::vtangents, $3); }
    | NUMOPACITIES '=' expr             { ls_ip_count(IP_Count::opacities, $3); }
    | INDICEOFFSET '=' expr             { ls_ip_count(IP_Count::offset, $3); }
    | SHAREDINDICES '(' ip_shared_kinds ')'
    | CALCNORMALS '(' ENABLED '=' on_off ',' ANGLE '=' positive_float ')'
                                        { ls_ip_calcnormals($5, $9); }
    | CLOCKWISE '=' on_off              { ls_ip_clockwise($3); }
    | BOUNDINGBOX '=' '(' point1 ',' point2 ')'
                                        { ls_ip_boundingbox(); }
    ;
ip_shared_kinds
    : ip_shared_kind
    | ip_shared_kinds ',' ip_shared_kind
    ;
ip_shared_kind
    : NORMALS                           { ls_ip_shared(0x1); }
    | COLOURS                           { ls_ip_shared(0x2); }
    | TEXTURES                          { ls_ip_shared(0x4); }
    | UTANGENTS                         { ls_ip_shared(0x8); }
    | VTANGENTS                         { ls_ip_shared(0x10); }
    | OPACITIES                         { ls_ip_shared(0x20); }
    ;
ip_create
    : %empty                            { ls_ip_create(); }
    ;
ip_arrays
    : VERTICES '=' '(' ip_points ')' ',' INDICES '=' '(' ip_vertex_polygons ')' ip_comma_arrays
    | VERTICES ip_blank_points INDICES ip_blank_polygons ip_blank_arrays
    ;
ip_points
    : ip_point
    | ip_points ',' ip_point
    ;
ip_point
    : '(' expr ',' expr ',' expr ')'    { ls_ip_point($2, $4, $6); }
    | '(' expr ',' expr ')'             { ls_ip_point($2, $4, 1.0f); }
    ;
ip_vertex_polygons
    : ip_vertex_polygon
    | ip_vertex_polygons ',' ip_vertex_polygon
    ;
ip_vertex_polygon
    : expr ',' '(' ip_entries ')'       { ls_ip_vertex_polygon_end($1); }
    | SMOOTHING '=' '(' ip_smoothing_list ')' ',' expr ',' '(' ip_entries ')'
                                        { ls_ip_vertex_polygon_end($7); }
    ;
ip_smoothing_list
    : expr                              { ls_ip_smoothing($1); }
    | ip_smoothing_list ',' expr        { ls_ip_smoothing($3); }
    ;
ip_entries
    : ip_entry
    | ip_entries ',' ip_entry
    ;
ip_entry
    : expr                              { ls_ip_index($1); }
    | ip_surface_name
    | SURFACE '=' ip_surface_name
    ;
ip_surface_name
    : STRING                            { yacc_copy_verify_handle_name(Lumscript_Name_Register::path); ls_ip_surface(); }
    ;
ip_comma_arrays
    : %empty
    | ip_comma_arrays ',' ip_array_kind '=' '(' ip_points ')' ',' ip_comma_indices
    ;
ip_array_kind
    : NORMALS                           { ls_ip_kind(lx_code::NORMAL); }
    | COLOURS                           { ls_ip_kind(lx_code::COLOUR); }
    | TEXTURES                          { ls_ip_kind(lx_code::TEXTURE); }
    | UTANGENTS                         { ls_ip_kind(lx_code::UTANGENT); }
    | VTANGENTS                         { ls_ip_kind(lx_code::VTANGENT); }
    | OPACITIES                         { ls_ip_kind(lx_code::OPACITY); }
    ;
ip_comma_indices
    : SHAREDINDICES
    | INDICES '=' '(' ip_index_lists ')'
    ;
ip_index_lists
    : ip_index_list
    | ip_index_lists ',' ip_index_list
    ;
ip_index_list
    : '(' ip_list_entries ')'           { ls_ip_list_end(); }
    ;
ip_list_entries
    : expr                              { ls_ip_index($1); }
    | ip_list_entries ',' expr          { ls_ip_index($3); }
    ;
ip_blank_points
    : three_numbers                     { ls_ip_point(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | ip_blank_points three_numbers     { ls_ip_point(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    ;
ip_blank_pairs
    : expr unsigned_expr                { ls_ip_point($1, $2, 1.0f); }
    | ip_blank_pairs expr unsigned_expr { ls_ip_point($2, $3, 1.0f); }
    ;
ip_blank_polygons
    : ip_blank_polygon
    | ip_blank_polygons ',' ip_blank_polygon
    ;
ip_blank_polygon
    : ip_blank_smoothing expr ip_blank_indices ip_blank_surface
                                        { ls_ip_vertex_polygon_end($2); }
    ;
ip_blank_smoothing
    : %empty
    | SMOOTHING '(' ip_blank_smoothing_list ')'
    ;
ip_blank_smoothing_list
    : expr                              { ls_ip_smoothing($1); }
    | ip_blank_smoothing_list unsigned_expr
                                        { ls_ip_smoothing($2); }
    ;
ip_blank_indices
    : unsigned_expr                     { ls_ip_index($1); }
    | ip_blank_indices unsigned_expr    { ls_ip_index($2); }
    ;
ip_blank_surface
    : %empty
    | ip_surface_name
    ;
ip_blank_arrays
    : %empty
    | ip_blank_arrays ip_array_kind_blank ip_blank_points ip_blank_indices_part
    | ip_blank_arrays TEXTURES ip_texture_kind ip_blank_pairs ip_blank_indices_part
    ;
ip_array_kind_blank
    : NORMALS                           { ls_ip_kind(lx_code::NORMAL); }
    | COLOURS                           { ls_ip_kind(lx_code::COLOUR); }
    | UTANGENTS                         { ls_ip_kind(lx_code::UTANGENT); }
    | VTANGENTS                         { ls_ip_kind(lx_code::VTANGENT); }
    | OPACITIES                         { ls_ip_kind(lx_code::OPACITY); }
    ;
ip_texture_kind
    : %empty                            { ls_ip_kind(lx_code::TEXTURE); }
    ;
ip_blank_indices_part
    : SHAREDINDICES
    | INDICES ip_blank_lists
    ;
ip_blank_lists
    : ip_blank_list                     { ls_ip_list_end(); }
    | ip_blank_lists ',' ip_blank_list  { ls_ip_list_end(); }
    ;
ip_blank_list
    : expr                              { ls_ip_index($1); }
    | ip_blank_list unsigned_expr       { ls_ip_index($2); }
    ;

/* Bicubic patches. */
patch_start
    : %empty                            { ls_patch_begin(); }
    ;
patch_header
    : %empty
    | patch_header patch_setting ','
    ;
patch_setting
    : NUMUCTRLPNTS '=' expr             { ls_patch_count(true, $3); }
    | NUMVCTRLPNTS '=' expr             { ls_patch_count(false, $3); }
    | UBASIS '(' basis_options ')'      { ls_patch_basis(true); }
    | VBASIS '(' basis_options ')'      { ls_patch_basis(false); }
    | USUBDIV '=' expr                  { ls_patch_subdiv(true, $3); }
    | VSUBDIV '=' expr                  { ls_patch_subdiv(false, $3); }
    ;
basis_options
    : basis_start basis_option
    | basis_options ',' basis_option
    ;
basis_start
    : %empty                            { ls_basis_begin(); }
    ;
basis_option
    : TYPE '=' basis_type               { ls_basis_type($3); }
    | BIAS '=' expr                     { ls_basis_bias($3); }
    | TENSION '=' expr                  { ls_basis_tension($3); }
    ;
basis_type
    : BETA | BETA2 | BEZIER | CARDINAL | TENSION
    ;
patch_create
    : VERTICES '=' '('                  { ls_patch_create(); }
    ;
patch_vertices
    : patch_vertex
    | patch_vertices ',' patch_vertex
    ;
patch_vertex
    : point1                            { ls_patch_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | VERTEX '=' point1                 { ls_patch_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | three_numbers                     { ls_patch_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | VERTEX three_numbers              { ls_patch_vertex(regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    ;

/* NURB patches: the settings, then the knots in u and v, optional
   texture corners and the control points (x, y, z or x, y, z, w). */
nurb_start
    : %empty                            { ls_nurb_begin(); }
    ;
nurb_header
    : %empty
    | nurb_header nurb_setting ','
    ;
nurb_setting
    : NUMUCTRLPNTS '=' expr             { ls_nurb_count(0, $3); }
    | NUMVCTRLPNTS '=' expr             { ls_nurb_count(1, $3); }
    | UORDER '=' expr                   { ls_nurb_count(2, $3); }
    | VORDER '=' expr                   { ls_nurb_count(3, $3); }
    | USUBDIV '=' expr                  { ls_nurb_count(4, $3); }
    | VSUBDIV '=' expr                  { ls_nurb_count(5, $3); }
    | RATIONAL '=' on_off               { ls_nurb_switch(0, $3); }
    | REVERSENORMALS '=' on_off         { ls_nurb_switch(1, $3); }
    | URANGE '=' two_floats             { ls_nurb_range(0, regs().point[0][0], regs().point[0][1]); }
    | VRANGE '=' two_floats             { ls_nurb_range(1, regs().point[0][0], regs().point[0][1]); }
    ;
nurb_create
    : %empty                            { ls_nurb_create(); }
    ;
nurb_uknots
    : expr                              { ls_nurb_knot(0, $1); }
    | nurb_uknots ',' expr              { ls_nurb_knot(0, $3); }
    ;
nurb_vknots
    : expr                              { ls_nurb_knot(1, $1); }
    | nurb_vknots ',' expr              { ls_nurb_knot(1, $3); }
    ;
nurb_texture
    : %empty
    | TEXTURE '=' '(' nurb_texture_values ')' ','
                                        { ls_nurb_texture_end(); }
    ;
nurb_texture_values
    : expr                              { ls_nurb_texture_value($1); }
    | nurb_texture_values ',' expr      { ls_nurb_texture_value($3); }
    ;
nurb_points
    : nurb_point
    | nurb_points ',' nurb_point
    ;
nurb_point
    : point1                            { ls_nurb_point(3); }
    | VERTEX '=' point1                 { ls_nurb_point(3); }
    | VERTEX three_numbers              { ls_nurb_point(3); }
    | four_floats                       { ls_nurb_point(4); }
    | separate_floats                   { ls_nurb_point(static_cast<int>($1)); }
    ;

/* Surfaces of revolution. */
revolve_start
    : %empty                            { ls_revolve_begin(); }
    ;
revolve_prefix
    : %empty
    | revolve_prefix revolve_setting ','
    ;
revolve_setting
    : CENTERED '=' on_off               { ls_revolve_centered($3); }
    | PATHSUBDIV '=' expr               { regs().path_subdiv = $3; }
    | CONTOURSUBDIV '=' expr            { regs().contour_subdiv = $3; }
    | spin_angle                        { ls_revolve_angle($1); }
    ;
revolve_begin
    : %empty                            { ls_revolve_start(); }
    ;
revolve_basis
    : %empty
    | BASIS '(' TYPE '=' revolve_basis_type ',' TENSION '=' expr ')' ','
                                        { ls_revolve_basis($5, $9); }
    ;
revolve_basis_type
    : BETA2 | CARDINAL
    ;
revolve_points
    : revolve_point
    | revolve_points ',' revolve_point
    ;
revolve_point
    : two_floats                        { ls_revolve_point(regs().point[0][0], regs().point[0][1]); }
    | VERTEX '=' two_floats             { ls_revolve_point(regs().point[0][0], regs().point[0][1]); }
    | expr unsigned_expr                { ls_revolve_point($1, $2); }
    | VERTEX expr unsigned_expr         { ls_revolve_point($2, $3); }
    ;

/* Generalised cylinders: the settings, then the sections in any order.
   Every entry form is accepted in every section, so that an entry of the
   wrong kind is reported by its section's rule rather than as a parse
   error. */
gencyl_start
    : %empty                            { ls_gencyl_begin(); }
    ;
gencyl_prefix
    : %empty
    | gencyl_prefix gencyl_setting ','
    ;
gencyl_setting
    : CAPPED '=' on_off                 { ls_gencyl_capped($3); }
    | PATHSUBDIV '=' expr               { regs().path_subdiv = $3; }
    | CONTOURSUBDIV '=' expr            { regs().contour_subdiv = $3; }
    | TWISTANGLE '=' expr               { ls_gencyl_twist($3); }
    | YACC_OFFSET '=' '(' expr ',' expr ')'
                                        { ls_gencyl_offset($4, $6); }
    ;
gencyl_begin
    : %empty                            { ls_gencyl_start(); }
    ;
gencyl_sections
    : gencyl_section
    | gencyl_sections ',' gencyl_section
    ;
gencyl_section
    : gencyl_spline_word '=' '(' gencyl_basis gencyl_entries ')'
    | gencyl_plain_word '=' '(' gencyl_entries ')'
    ;
gencyl_spline_word
    : PATH                              { ls_gencyl_section($1); }
    | CONTOUR                           { ls_gencyl_section($1); }
    ;
gencyl_plain_word
    : SCALE                             { ls_gencyl_section($1); }
    | ROTATE                            { ls_gencyl_section($1); }
    | COLOUR                            { ls_gencyl_section($1); }
    ;
gencyl_basis
    : %empty
    | BASIS '(' TYPE '=' revolve_basis_type ',' TENSION '=' expr ')' ','
                                        { ls_gencyl_basis($5, $9); }
    ;
gencyl_entries
    : gencyl_entry
    | gencyl_entries ',' gencyl_entry
    ;
gencyl_entry
    : %empty
    | expr                              { ls_gencyl_number($1); }
    | two_floats                        { ls_gencyl_point(2, regs().point[0][0], regs().point[0][1], 0.0f); }
    | point1                            { ls_gencyl_point(3, regs().point[0][0], regs().point[0][1], regs().point[0][2]); }
    | COLOUR '=' colour                 { ls_gencyl_colour(); }
    ;

/* ---- Options and rendering ------------------------------------------------ */

render_statement
    : OPTION '(' option_items ')' ';'
    | OPTION ';'                        { ls_show_options(); }
    | CLOSE ';'                         { ls_close_device(); }
    | WIRE ';'                          { ls_render_method(lx_code::WIREFRAME); }
    | HIDE ';'                          { ls_render_method(lx_code::HIDDENRAS); }
    | ZBUF ';'                          { ls_render_method(lx_code::ZBUFFER); }
    | ZSCAN ';'                         { ls_render_method(lx_code::ZSCANLINE); }
    | PIPE ';'                          { ls_render_method(lx_code::IRISPIPE); }
    ;
option_items
    : option_item
    | option_items ',' option_item
    ;
option_item
    : %empty
    | RESOLUTION '=' '(' expr ',' expr ')'
                                        { ls_option_resolution($4, $6); }
    | RENDERLEVEL '=' render_level
    | SHADING '=' shading_mode          { ls_option_code(Option_Code::shading, $3); }
    | CULLING '=' culling_mode          { ls_option_code(Option_Code::culling, $3); }
    | FIELD '=' field_mode              { ls_option_code(Option_Code::field, $3); }
    | LINESTYLE '=' SOLID               { ls_option_linestyle(false, 0); }
    | LINESTYLE '=' DASHED '=' expr     { ls_option_linestyle(true, $5); }
    | option_switch '=' on_off          { ls_toggle_option($1, $3); }
    | MAXPROCESSORS '=' positive_integer
                                        { ls_option_code(Option_Code::processors, $3); }
    | AUTOREFLECTMAPRENDERCOUNT '=' expr
                                        { ls_option_code(Option_Code::autoreflect_count, $3); }
    | COMPUTEAUTOREFLECTMAPS '=' on_off { ls_option_code(Option_Code::compute_autoreflect, $3); }
    | CONFIRM '(' confirm_kind '=' on_off ')'
                                        { ls_option_confirm($3, $5); }
    | ANTIALIAS '(' ENABLED '=' on_off ',' OVERSAMPLE '=' '(' expr ',' expr ')' ')'
                                        { ls_option_antialias($5, $10, $12); }
    | AXES '(' ENABLED '=' on_off ',' SCALE '=' positive_float ')'
                                        { ls_option_axes($5, $9); }
    | SUBDIVISIONS '(' subdivision_entries ')'
    | AUTOCUBENVMAP automap_scene_cubical '(' automap_options ')'
    | AUTOREFLECTMAP automap_scene_planar '(' automap_options ')'
    | SHADOWMAP '(' global_shadowmap_options ')'
    | SHOWNORMALS '(' show_options_list ')'
    | SHOWTANGENTS '(' show_tangent_list ')'
    | RAYTRACE '(' raytrace_options ')'
    | TEXTURE '(' texture_option_list ')'
    | ZBUFFER '(' CHEAP '=' on_off ')'  { ls_option_zbuffer_cheap($5); }
    | FILTER '(' EWA '(' ewa_kernel '=' expr ')' ')'
                                        { ls_option_ewa_filter($5, $7, false); }
    | FILTER '(' EWA '(' ewa_kernel '=' expr ',' ')' ')'
                                        { ls_option_ewa_filter($5, $7, false); }
    | FILTER '(' EWA '(' ewa_kernel '=' expr ',' float_list ')' ')'
                                        { ls_option_ewa_filter($5, $7, true); }
    | SOLARIZE '(' ENABLED '=' on_off ',' FILENAME '=' file_name ')'
                                        { ls_option_solarize($5, true); }
    | SOLARIZE '(' ENABLED '=' on_off ',' FILENAME '=' NULLSTRING ')'
                                        { ls_option_solarize($5, false); }
    | ZBUFFER '(' DEPTHMAP '(' FILENAME '=' file_name ',' ENABLED '=' on_off ')' ')'
                                        { ls_option_depthmap($11); }
    ;
ewa_kernel
    : BOX | TENT | QUADRATIC | CUBIC | CATROM | SINC | BESSEL | GAUSSIAN | MITCHELL
    ;
automap_scene_cubical
    : %empty                            { ls_automap_target(0); }
    ;
automap_scene_planar
    : %empty                            { ls_automap_target(1); }
    ;
automap_options
    : automap_option
    | automap_options ',' automap_option
    ;
automap_option
    : %empty
    | ANTIALIASOVERRIDE '=' on_off      { ls_automap_value(0, $3); }
    | ANTIALIAS '(' ENABLED '=' on_off ',' OVERSAMPLE '=' '(' expr ',' expr ')' ')'
                                        { ls_automap_value(1, $5, $10, $12); }
    | CULLINGOVERRIDE '=' culling_override
                                        { ls_automap_value(2, $3); }
    | FRAMECOUNT '=' positive_integer   { ls_automap_value(3, $3); }
    | IMAGERESOLUTION '=' positive_integer
                                        { ls_automap_value(4, $3); }
    | SHADOWS '=' on_off                { ls_automap_value(5, $3); }
    | SHADOWSOVERRIDE '=' on_off        { ls_automap_value(6, $3); }
    | TEXTURE '=' on_off                { ls_automap_value(7, $3); }
    | TEXTUREOVERRIDE '=' on_off        { ls_automap_value(8, $3); }
    ;
instance_automap_options
    : instance_automap_option
    | instance_automap_options ',' instance_automap_option
    ;
instance_automap_option
    : automap_option
    | ORIGINOFFSET '=' point1           { ls_automap_origin_offset(); }
    | USEGLOBALVALUES '=' on_off        { ls_automap_value(9, $3); }
    | DISABLED '(' INSTANCE '=' temp_handle_name ',' ADD ')'
                                        { ls_automap_disabled(false); }
    | DISABLED '(' INSTANCE '=' temp_handle_name ',' REMOVE ')'
                                        { ls_automap_disabled(true); }
    ;
global_shadowmap_options
    : global_shadowmap_option
    | global_shadowmap_options ',' global_shadowmap_option
    ;
global_shadowmap_option
    : %empty
    | ATTENUATION2 '=' positive_float   { ls_option_shadowmap(0, $3); }
    | NUMSAMPLES '=' positive_integer   { ls_option_shadowmap(1, $3); }
    | RESFACTOR '=' positive_float      { ls_option_shadowmap(2, $3); }
    | BIAS0 '=' positive_float          { ls_option_shadowmap(3, $3); }
    | BIAS1 '=' positive_float          { ls_option_shadowmap(4, $3); }
    | MINSAMPLES '=' positive_integer   { ls_option_shadowmap(5, $3); }
    | MINSIZE '=' positive_float        { ls_option_shadowmap(6, $3); }
    | SHADOWMAPSIZE '=' positive_integer
                                        { ls_option_shadowmap(7, $3); }
    | CULLINGOVERRIDE '=' culling_override
                                        { ls_option_shadowmap(8, $3); }
    ;
show_options_list
    : show_option
    | show_options_list ',' show_option
    ;
show_option
    : %empty
    | COLOUR '=' colour                 { ls_option_show(false, 0, 0); }
    | ENABLED '=' on_off                { ls_option_show(false, 1, $3); }
    | SCALE '=' expr                    { ls_option_show(false, 2, $3); }
    ;
show_tangent_list
    : show_tangent
    | show_tangent_list ',' show_tangent
    ;
show_tangent
    : %empty
    | COLOUR '=' colour                 { ls_option_show(true, 0, 0); }
    | ENABLED '=' on_off                { ls_option_show(true, 1, $3); }
    | SCALE '=' expr                    { ls_option_show(true, 2, $3); }
    ;
raytrace_options
    : raytrace_option
    | raytrace_options ',' raytrace_option
    ;
raytrace_option
    : %empty
    | AATHRESHOLD '=' positive_float    { ls_option_raytrace(0, $3); }
    | MINRAYCONTRIB '=' positive_float  { ls_option_raytrace(1, $3); }
    | MINRAYINTDIST '=' positive_float  { ls_option_raytrace(2, $3); }
    | TRACESHADOWS '=' on_off           { ls_option_raytrace(3, $3); }
    | TRACEREFLECTIONS '=' on_off       { ls_option_raytrace(4, $3); }
    | TRACEREFRACTION '=' on_off        { ls_option_raytrace(5, $3); }
    | ENAOBJSUBGRIDS '=' on_off         { ls_option_raytrace(6, $3); }
    | ENAHIERBBOXES '=' on_off          { ls_option_raytrace(7, $3); }
    | MAXOBJSUBGRIDDEPTH '=' positive_integer
                                        { ls_option_raytrace(8, $3); }
    | TRIANGPERVOXEL '=' positive_integer
                                        { ls_option_raytrace(9, $3); }
    | MAXSPAWNEDRAYS '=' positive_integer
                                        { ls_option_raytrace(10, $3); }
    ;
texture_option_list
    : texture_option
    | texture_option_list ',' texture_option
    ;
texture_option
    : %empty
    | ENABLED '=' on_off                { ls_option_texture(0, $3); }
    | FILTEROVERRIDE '=' DISABLED       { ls_option_texture(1, $3); }
    | FILTEROVERRIDE '=' sampling_method
                                        { ls_option_texture(1, $3); ls_option_texture_ewa_support(); }
    | COMPRESSMIPMAP '=' on_off         { ls_option_texture(2, $3); }
    | PRELOAD '=' on_off                { ls_option_texture(3, $3); }
    | SAVEMIPMAP '=' on_off             { ls_option_texture(4, $3); }
    ;
sampling_method
    : POINTSAMPLE                       { $$ = $1; ls_sampling_support(0, 0, 0); }
    | BILINEAR                          { $$ = $1; ls_sampling_support(0, 0, 0); }
    | MIPMAP                            { $$ = $1; ls_sampling_support(0, 0, 0); }
    | EWA                               { $$ = $1; ls_sampling_support(0, 0, 0); }
    | EWA '(' expr ')'                  { $$ = $1; ls_sampling_support(1, $3, 0); }
    | EWA '(' expr ',' expr ')'         { $$ = $1; ls_sampling_support(2, $3, $5); }
    ;
render_level
    : WIREFRAME                         { ls_render_method($1); }
    | ZBUFFER                           { ls_render_method($1); }
    | PAINTERS                          { ls_render_method($1); }
    | HIDDENRAS                         { ls_render_method($1); }
    | HIDDENRAS '(' PROCESSINGMODE '=' processing_mode ')'
                                        { ls_render_method($1); ls_option_code(Option_Code::processing_mode, $5); }
    | ZSCANLINE                         { ls_render_method($1); }
    | ZSCANLINE '(' PROCESSINGMODE '=' processing_mode ')'
                                        { ls_render_method($1); ls_option_code(Option_Code::processing_mode, $5); }
    | IRISPIPE                          { ls_render_method($1); }
    | IRISPIPE '(' MAXPOLYGONS '=' positive_float ')'
                                        { ls_render_method($1); ls_option_code(Option_Code::max_polygons, $5); }
    ;
processing_mode
    : PREPROCESS                        { $$ = 0; }
    | DEFERRED                          { $$ = 1; }
    ;
shading_mode
    : OFF | FLAT_SHADING | GOURAUD_SHADING | SMOOTH_SHADING
    ;
culling_mode
    : BACK | FRONT | OFF
    ;
field_mode
    : OFF | LOWER | UPPER
    ;
option_switch
    : BUMPMAPPING | CLIPPING | LINECLIPPING | ERASEDISPLAY | QUIET | SHADOWS | BOUNDINGBOX
    | SHOWPOLYGONS | SHOWBOUNDINGBOXES | TRANSPARENCY | PREVIEWMODE | SINGLESTEP | FASTWIREFRAME
    | CLOSEDEVICE
    ;
confirm_kind
    : AUTOREFLECTMAPS | OVERWRITES | SHADOWMAPS
    ;
subdivision_entries
    : %empty
    | subdivision_entry
    | subdivision_entries ',' subdivision_entry
    ;
subdivision_entry
    : subdivision_type '=' float_list   { ls_option_subdivisions($1); }
    | TRIANGLES '=' on_off              { ls_option_code(Option_Code::triangles, $3); }
    ;
subdivision_type
    : SPHERE | PATCH | REVOLVE | GENCYL | SUPERQUADRIC | NURBPATCH | DISC | SWEPTCYL | CONE | CYLINDER
    ;

/* ---- Cameras, eye moves, lights and shadow maps --------------------------- */

camera_statement
    : CAMERA ';'                        { ls_list_cameras(); }
    | CAMERA temp_handle_name camera_start '(' camera_options ')' ';'
                                        { ls_camera_end(); }
    | EYE ';'                           { ls_eye_show(); }
    | EYE eye_start '(' ')' ';'         { ls_eye_show(); }
    | EYE eye_start '?' ';'             { ls_eye_end(); }
    | EYE eye_start '(' eye_from ')' ';'
                                        { ls_eye_end(); }
    | EYE eye_start '(' eye_from ',' eye_at ')' ';'
                                        { ls_eye_end(); }
    | EYE eye_start '(' eye_from ',' eye_at ',' point3 ')' ';'
                                        { ls_eye_vector(2, false); ls_eye_end(); }
    | EYEROT '(' rotation_direction '=' expr ')' ';'
                                        { ls_eyerot($3, $5, false); }
    | EYEROT '(' rotation_direction '=' expr ',' ORIGIN '=' point1 ')' ';'
                                        { ls_eyerot($3, $5, true); }
    | EYETRANS '(' move_direction '=' expr ')' ';'
                                        { ls_eyetrans($3, $5); }
    | LIGHT temp_handle_name light_start '(' light_options ')' ';'
                                        { ls_light_end(); }
    | MOVE '(' LIGHT '=' light_name ',' point1 ')' ';'
                                        { ls_move_light(); }
    ;
camera_start
    : %empty                            { ls_camera_begin(); }
    ;
camera_options
    : camera_option
    | camera_options ',' camera_option
    ;
camera_option
    : %empty
    | ACTIVE                            { ls_camera_active(); }
    | BDFOVERWRITE '=' on_off           { ls_camera_bdfoverwrite($3); }
    | CAMVIEW '=' float_list            { ls_camera_camview(); }
    | CLIPPING '=' '(' positive_float ',' positive_float ')'
                                        { ls_camera_clipping($4, $6); }
    | FOCALDISTANCE '=' positive_float  { ls_camera_focal_distance($3); }
    | DRT_PARAMS '=' float_list         { ls_camera_drtparams(); }
    | FORMASPECTRATIO '=' expr          { ls_camera_form_aspect($3); }
    | FORMMAPPINGTYPE '=' form_mapping  { ls_camera_form_mapping($3); }
    | INVERT '(' ENABLED '=' on_off ')' { ls_camera_invert($5, false, 0); }
    | INVERT '(' ENABLED '=' on_off ',' point1 ',' point2 ',' point3 ')'
                                        { ls_camera_invert($5, true, 0); }
    | INVERT '(' ENABLED '=' on_off ',' point1 ',' point2 ',' point3 ',' member_node '=' node_name ')'
                                        { ls_camera_invert($5, true, $13); }
    | LOOK_FROM '=' point1              { ls_camera_vector(0, false); }
    | LOOK_FROM '=' '?'                 { ls_camera_vector(0, true); }
    | LOOK_AT '=' point2                { ls_camera_vector(1, false); }
    | LOOK_AT '=' '?'                   { ls_camera_vector(1, true); }
    | LOOK_UP '=' point3                { ls_camera_vector(2, false); }
    | PAROVERRIDE '=' expr              { ls_camera_par_override($3); }
    | PROJECTION '=' PERSPECTIVE        { ls_camera_projection($3); }
    | PROJECTION '=' ORTHOGRAPHIC       { ls_camera_projection($3); }
    | RESOLUTIONOVERRIDE '=' '(' expr ',' expr ')'
                                        { ls_camera_resolution($4, $6); }
    | TWIST '=' expr                    { ls_camera_twist($3); }
    | VIEWPORT '=' '(' normalised_float ',' normalised_float ',' normalised_float ',' normalised_float ')'
                                        { ls_camera_viewport($4, $6, $8, $10); }
    | WINDOW '=' float_list             { ls_camera_window($1); }
    | WINDOW2 '=' float_list            { ls_camera_window($1); }
    ;
member_node
    : INSTANCE | OBJECT
    ;
form_mapping
    : TYPE1 | TYPE2 | TYPE3 | TYPE4 | TYPE5
    ;
eye_start
    : %empty                            { ls_eye_begin(); }
    ;
eye_from
    : point1                            { ls_eye_vector(0, false); }
    | '?'
    ;
eye_at
    : point2                            { ls_eye_vector(1, false); }
    | '?'
    ;
rotation_direction
    : RIGHT | LEFT | UP | DOWN | CCW | CW
    ;
move_direction
    : RIGHT | LEFT | UP | DOWN | IN | OUT
    ;
light_start
    : %empty                            { ls_light_begin(); }
    ;
light_options
    : light_option
    | light_options ',' light_option
    ;
light_option
    : %empty
    | COLOUR '=' colour                 { ls_light_colour(); }
    | INTENSITY '=' expr                { ls_light_value(0, $3); }
    | ENABLED '=' on_off                { ls_light_value(1, $3); }
    | DIFFUSE_COMP '=' on_off           { ls_light_value(2, $3); }
    | SPECULAR_COMP '=' on_off          { ls_light_value(3, $3); }
    | CUTOFF '=' positive_float         { ls_light_value(4, $3); }
    | DELTA '=' positive_float          { ls_light_value(5, $3); }
    | DROPOFF '=' positive_float        { ls_light_value(6, $3); }
    | DECAY '=' positive_integer        { ls_light_value(7, $3); }
    | DECAYDISTANCEDIVISOR '=' positive_float
                                        { ls_light_value(8, $3); }
    | DISTANCE '=' positive_float       { ls_light_value(9, $3); }
    | SHINEFROM '=' point1              { ls_light_point(true); }
    | SHINEAT '=' point1                { ls_light_point(false); }
    | MODEL '=' light_model             { ls_light_model($3); }
    | SHADOWTYPE '=' shadow_type        { ls_light_shadowtype($3); }
    | SHADOWMAP node_name shadowmap_start '(' shadowmap_options ')'
                                        { ls_shadowmap_end(); }
    ;
light_model
    : AMBIENT_COMP | LIGHT_DIRECTION | LIGHT_POINT | LIGHT_SPOT
    ;
shadow_type
    : OFF | SHADOWMAP | RAYTRACE
    ;
shadowmap_start
    : %empty                            { ls_shadowmap_begin(); }
    ;
shadowmap_options
    : shadowmap_option
    | shadowmap_options ',' shadowmap_option
    ;
shadowmap_option
    : %empty
    | ATTENUATION2 '=' positive_float   { ls_shadowmap_value(0, $3); }
    | NUMSAMPLES '=' positive_integer   { ls_shadowmap_value(1, $3); }
    | RESFACTOR '=' positive_float      { ls_shadowmap_value(2, $3); }
    | BIAS0 '=' positive_float          { ls_shadowmap_value(3, $3); }
    | BIAS1 '=' positive_float          { ls_shadowmap_value(4, $3); }
    | MINSAMPLES '=' positive_integer   { ls_shadowmap_value(5, $3); }
    | MINSIZE '=' positive_float        { ls_shadowmap_value(6, $3); }
    | SHADOWMAPSIZE '=' positive_integer
                                        { ls_shadowmap_value(7, $3); }
    | CULLINGOVERRIDE '=' culling_override
                                        { ls_shadowmap_value(8, $3); }
    | ENABLED '=' on_off                { ls_shadowmap_value(9, $3); }
    | USEGLOBALVALUES '=' on_off        { ls_shadowmap_value(10, $3); }
    | SHADOWMAPFILENAME '=' file_name   { ls_shadowmap_file(); }
    | USECAMERA '=' temp_handle_name    { ls_shadowmap_camera(); }
    | REMOVE                            { ls_shadowmap_remove(); }
    | RENAME '=' temp_handle_name       { ls_shadowmap_rename(); }
    ;

/* ---- Atmosphere, background, output drivers, maps, flushes, projection ---- */

scene_render_statement
    : ATMOSPHERE atmosphere_start '(' atmosphere_items ')' ';'
                                        { ls_atmosphere_end(); }
    | BACKGROUND '(' background_options ')' ';'
    | OUTPUTDRIVER node_name outputdriver_start '(' outputdriver_options ')' ';'
    | SAVEWINDOW '(' IRISIMG ',' FILENAME '=' file_name ')' ';'
                                        { ls_savewindow(); }
    | SAVEWINDOW '(' RASTER ',' FILENAME '=' file_name ')' ';'
                                        { ls_savewindow(); }
    | MAKECUBICALENVMAP '(' INSTANCE '=' instance_name ',' FILENAME '=' file_name recompute_option ')' ';'
                                        { ls_make_envmap(true, $10); }
    | MAKEPLANARREFLECTMAP '(' INSTANCE '=' instance_name ',' FILENAME '=' file_name recompute_option ')' ';'
                                        { ls_make_envmap(false, $10); }
    | FLUSH '(' flush_map ')' ';'       { ls_flush($3, 0); }
    | FLUSH '(' flush_map ',' INSTANCE '=' instance_name ')' ';'
                                        { ls_flush($3, 1); }
    | FLUSH '(' flush_image ')' ';'     { ls_flush($3, 0); }
    | FLUSH '(' flush_image ',' TEXTURE '=' node_name ')' ';'
                                        { ls_flush($3, 2); }
    | FLUSH '(' POSTAGESTAMP ')' ';'    { ls_flush($3, 0); }
    | FLUSH '(' STRUCTURES ')' ';'      { ls_flush($3, 0); }
    | FLUSH '(' SHADOWMAPS ')' ';'      { ls_flush($3, 0); }
    | FLUSH '(' SHADOWMAPS ',' LIGHT '=' light_name ')' ';'
                                        { ls_flush($3, 3); }
    | FLUSH '(' SHADOWMAPS ',' LIGHT '=' light_name ',' SHADOWMAP '=' node_name ')' ';'
                                        { ls_flush($3, 4); }
    | TXTRPARAM '(' INSTANCE '=' node_name txtrparam_instance projection_options ')' ';'
                                        { ls_txtrparam_end(); }
    | TXTRPARAM '(' OBJECT '=' node_name txtrparam_object projection_options ')' ';'
                                        { ls_txtrparam_end(); }
    ;
atmosphere_start
    : %empty                            { ls_atmosphere_begin(); }
    ;
atmosphere_items
    : atmosphere_item
    | atmosphere_items ',' atmosphere_item
    ;
atmosphere_item
    : FOG '(' fog_options ')'
    | MIST '(' mist_options ')'
    ;
fog_options
    : fog_option
    | fog_options ',' fog_option
    ;
fog_option
    : %empty
    | BGFOGGED '=' on_off               { ls_fog_value(0, $3); }
    | ENABLED '=' on_off                { ls_fog_value(1, $3); }
    | USEBGCOLOUR '=' on_off            { ls_fog_value(2, $3); }
    | COLOUR '=' colour                 { ls_fog_value(3, 0); }
    | FARDISTANCE '=' expr              { ls_fog_value(4, $3); }
    | NEARDISTANCE '=' expr             { ls_fog_value(5, $3); }
    | FARBLEND '=' expr                 { ls_fog_value(6, $3); }
    | NEARBLEND '=' expr                { ls_fog_value(7, $3); }
    | TYPE '=' LINEAR                   { ls_fog_value(8, $3); }
    | TYPE '=' EXPONENTIAL              { ls_fog_value(8, $3); }
    ;
mist_options
    : mist_option
    | mist_options ',' mist_option
    ;
mist_option
    : %empty
    | BGMISTED '=' on_off               { ls_mist_value(0, $3); }
    | ENABLED '=' on_off                { ls_mist_value(1, $3); }
    | USEBGCOLOUR '=' on_off            { ls_mist_value(2, $3); }
    | COLOUR '=' colour                 { ls_mist_value(3, 0); }
    | DISTANCE '=' expr                 { ls_mist_value(4, $3); }
    | YACC_OFFSET '=' expr              { ls_mist_value(5, $3); }
    | SCALE '=' expr                    { ls_mist_value(6, $3); }
    | UPAXIS '=' axis                   { ls_mist_value(7, $3); }
    ;
background_options
    : background_option
    | background_options ',' background_option
    ;
background_option
    : %empty
    | COLOUR '=' colour                 { ls_background_colour(); }
    | COLOURMAP '(' FILENAME '=' file_name ')'
                                        { ls_background_colourmap(); }
    | ENABLED '=' on_off                { ls_background_enabled($3); }
    | GRADIENT '(' gradient_options ')'
    | PATTERN '(' pattern_options ')'
    | SURFACE '=' handle_name           { ls_background_surface(); }
    ;
gradient_options
    : gradient_option
    | gradient_options ',' gradient_option
    ;
gradient_option
    : %empty
    | COLOUR1 '=' colour                { ls_background_gradient(0, 0); }
    | COLOUR2 '=' colour                { ls_background_gradient(1, 0); }
    | COLOUR3 '=' colour                { ls_background_gradient(2, 0); }
    | COLOUR4 '=' colour                { ls_background_gradient(3, 0); }
    | HORIZBOT '=' on_off               { ls_background_gradient(4, $3); }
    | HORIZTOP '=' on_off               { ls_background_gradient(5, $3); }
    | HORIZPOS '=' expr                 { ls_background_gradient(6, $3); }
    ;
pattern_options
    : pattern_option
    | pattern_options ',' pattern_option
    ;
pattern_option
    : %empty
    | TYPE '=' pattern_type             { ls_background_pattern(0, $3); }
    | COLOUR1 '=' colour                { ls_background_pattern(1, 0); }
    | COLOUR2 '=' colour                { ls_background_pattern(2, 0); }
    | XREPEAT '=' expr                  { ls_background_pattern(3, $3); }
    | YREPEAT '=' expr                  { ls_background_pattern(4, $3); }
    ;
pattern_type
    : TYPE1 | TYPE2 | TYPE3 | TYPE4
    ;
outputdriver_start
    : %empty                            { ls_outputdriver_begin(); }
    ;
outputdriver_options
    : outputdriver_option
    | outputdriver_options ',' outputdriver_option
    ;
outputdriver_option
    : %empty
    | FILE_TOKEN '=' '(' image_file_type ',' file_name ')'
                                        { ls_outputdriver_file($4); }
    | POLYFILE '=' '(' LUMORA ',' file_name ')'
                                        { ls_outputdriver_polyfile(); }
    | FRAMEBUFFER '=' framebuffer_kind  { ls_outputdriver_framebuffer($3); }
    | DEVICEFILENAME '=' file_name      { ls_outputdriver_devicefilename(); }
    | DISPLAYGAMMA '=' expr             { ls_outputdriver_gamma($3); }
    | DITHER '=' on_off                 { ls_outputdriver_switch($1, $3); }
    | GRAYSCALE '=' on_off              { ls_outputdriver_switch($1, $3); }
    | ENABLED '=' on_off                { ls_outputdriver_switch($1, $3); }
    | IMAGEQUANTIZE '(' ENABLED '=' on_off ')'
                                        { ls_outputdriver_switch($1, $5); }
    | IMAGEQUANTIZE '(' NUMCOLORS '=' expr ')'
                                        { ls_outputdriver_quantize_count($5); }
    | MODE '=' output_mode              { ls_outputdriver_mode($3); }
    | OPTIONSTRING '=' temp_string      { ls_outputdriver_optionstring(); }
    | RGBSHADES '=' point1              { ls_outputdriver_rgbshades(); }
    | DEBUG                             { ls_outputdriver_debug(false); }
    | DEBUG float_list                  { ls_outputdriver_debug(true); }
    ;
image_file_type
    : BMP | SGI_IMG | PSD_IMG | DGPRLE | GIF | JPEG | TARGA | TIFFIMG | IFFIMG | EI_IMG
    | DXFLINES | POSTSCRIPT | IRISIMG | SUNRASTER | RASTER
    ;
framebuffer_kind
    : IBM | X | SGI_GL | MS_WINDOWS
    ;
output_mode
    : RGB | MODE_RGB | MODE_RGBA | MODE_RGBZ | MODE_RGBAZ | MODE_A | MODE_Z | MODE_AZ
    ;
recompute_option
    : %empty                            { $$ = 0; }
    | ',' RECOMPUTEIMAGES '=' on_off    { $$ = $4; }
    | ',' RECOMPUTEIMAGE '=' on_off     { $$ = $4; }
    ;
flush_map
    : AUTOCUBENVMAPS | AUTOREFLECTMAPS
    ;
flush_image
    : IMAGES | MIPMAPS
    ;
txtrparam_instance
    : %empty                            { ls_txtrparam_begin(true); }
    ;
txtrparam_object
    : %empty                            { ls_txtrparam_begin(false); }
    ;
projection_options
    : %empty
    | projection_options ',' projection_option
    ;
projection_option
    : %empty
    | ENABLED '=' on_off                { ls_txtrparam_value(0, $3); }
    | MODEL '=' projection_model        { ls_txtrparam_value(1, $3); }
    | COORDSYSTEM '=' projection_space  { ls_txtrparam_value(2, $3); }
    | ORIGIN '=' point1                 { ls_txtrparam_point(0); }
    | UPOINT '=' point1                 { ls_txtrparam_point(1); }
    | VPOINT '=' point1                 { ls_txtrparam_point(2); }
    | WPOINT '=' point1                 { ls_txtrparam_point(3); }
    ;
projection_model
    : ORTHOGRAPHIC | SPHERICAL | CYLINDRICAL | BOX
    ;
projection_space
    : PRIMITIVE | INSTANCE | OBJECT | WORLD
    ;

/* ---- Surfaces and their texture layers ----------------------------------- */

surface_statement
    : SURFACE temp_handle_name surface_start '(' surface_options ')' ';'
                                        { ls_surface_end(); }
    ;
surface_start
    : %empty                            { ls_surface_begin(); }
    ;
surface_options
    : surface_option
    | surface_options ',' surface_option
    ;
surface_option
    : %empty
    | COLOUR '=' colour                 { ls_surface_colour(0, 1); }
    | AMBIENTCOLOUR '(' ENABLED '=' on_off ',' COLOUR '=' colour ')'
                                        { ls_surface_colour(1, $5); }
    | SPECULARCOLOUR '(' ENABLED '=' on_off ',' COLOUR '=' colour ')'
                                        { ls_surface_colour(2, $5); }
    | LUMINOUSCOLOUR '(' ENABLED '=' on_off ',' COLOUR '=' colour ')'
                                        { ls_surface_colour(3, $5); }
    | SHADOWCATCHER '=' on_off          { ls_surface_flag(0, $3); }
    | PASSTOCHILDREN '=' on_off         { ls_surface_flag(1, $3); }
    | OPACITY '(' opacity_items ')'
    | SPECULARMODEL '(' TYPE '=' PHONG specular_phong phong_items ')'
    | SPECULARMODEL '(' TYPE '=' BLINN specular_blinn blinn_items ')'
    | SHADINGCOEFFS '(' coefficient_items ')'
    | SHADINGOVERRIDE '=' shading_override
                                        { ls_surface_shading_override($3); }
    | TEXTURELAYER node_name layer_name '(' layer_begin layer_options ')'
                                        { ls_layer_end(); }
    | TEXTURELAYER node_name layer_name '(' REMOVE ')'
                                        { ls_layer_remove(); }
    | TEXTURELAYER node_name layer_name '(' RENAME temp_handle_name ')'
                                        { ls_layer_rename(); }
    | SOLARIZEOVERRIDE '(' ENABLED '=' solarize_switch ',' FILENAME '=' file_name ')'
                                        { ls_surface_solarize($5, true); }
    | SOLARIZEOVERRIDE '(' ENABLED '=' solarize_switch ',' FILENAME '=' NULLSTRING ')'
                                        { ls_surface_solarize($5, false); }
    | REFLECTMAP map_reflect '(' reflect_items ')'
                                        { ls_surface_map_end(LX_LS_MAP_REFLECT); }
    | CHROME map_chrome '(' chrome_items ')'
    | CUBICALENVMAP map_cubical '(' cube_items ')'
                                        { ls_surface_map_end(LX_LS_MAP_CUBICAL); }
    | SPHENVMAP map_spherical '(' sphere_items ')'
                                        { ls_surface_map_end(LX_LS_MAP_SPHERICAL); }
    | RENDERMODEL map_render_model '(' render_model_items ')'
    ;
solarize_switch
    : DISABLED | ON | OFF
    ;
map_reflect
    : %empty                            { ls_surface_map_begin(LX_LS_MAP_REFLECT); }
    ;
map_chrome
    : %empty                            { ls_surface_map_begin(LX_LS_MAP_CHROME); }
    ;
map_cubical
    : %empty                            { ls_surface_map_begin(LX_LS_MAP_CUBICAL); }
    ;
map_spherical
    : %empty                            { ls_surface_map_begin(LX_LS_MAP_SPHERICAL); }
    ;
map_render_model
    : %empty                            { ls_surface_map_begin(LX_LS_MAP_RENDER_MODEL); }
    ;
reflect_items
    : reflect_item
    | reflect_items ',' reflect_item
    ;
reflect_item
    : %empty
    | AUTOMATIC '=' on_off              { ls_reflectmap(0, $3); }
    | ENABLED '=' on_off                { ls_reflectmap(1, $3); }
    | REFLECTCOEFF '=' normalised_float { ls_reflectmap(2, $3); }
    | FILTER '=' sampling_method        { ls_reflectmap(3, $3); }
    | TEXTUREIMAGE '=' '(' image_type ',' file_name ')'
                                        { ls_reflectmap(4, $4); }
    ;
chrome_items
    : chrome_item
    | chrome_items ',' chrome_item
    ;
chrome_item
    : %empty
    | COLOUR1 '=' colour                { ls_chrome(0, 0, 0); }
    | COLOUR2 '=' colour                { ls_chrome(1, 0, 0); }
    | COLOUR3 '=' colour                { ls_chrome(2, 0, 0); }
    | COLOUR4 '=' colour                { ls_chrome(3, 0, 0); }
    | ENABLED '=' on_off                { ls_chrome(4, $3, 0); }
    | REFLECTCOEFF '=' normalised_float { ls_chrome(5, $3, 0); }
    | RESETMATRIX                       { ls_chrome(6, 0, 0); }
    | ROTATE '(' axis ',' expr ')'      { ls_chrome(7, $3, $5); }
    ;
cube_items
    : cube_item
    | cube_items ',' cube_item
    ;
cube_item
    : %empty
    | AUTOMATIC '=' on_off              { ls_cubicalmap(0, $3, 0); }
    | ENABLED '=' on_off                { ls_cubicalmap(1, $3, 0); }
    | LOADFROMCUBFILE '=' file_name     { ls_cubicalmap(2, 0, 0); }
    | REFLECTCOEFF '=' normalised_float { ls_cubicalmap(3, $3, 0); }
    | FILTER '=' sampling_method        { ls_cubicalmap(4, $3, 0); }
    | cube_side '=' '(' image_type ',' file_name ')'
                                        { ls_cubicalmap(5, $4, $1); }
    ;
cube_side
    : FRONT | BACK | LEFT | RIGHT | TOP | BOTTOM
    ;
sphere_items
    : sphere_item
    | sphere_items ',' sphere_item
    ;
sphere_item
    : %empty
    | ENABLED '=' on_off                { ls_sphenvmap(0, $3, 0); }
    | REFLECTCOEFF '=' normalised_float { ls_sphenvmap(1, $3, 0); }
    | UOFFSET '=' expr                  { ls_sphenvmap(2, $3, 0); }
    | VOFFSET '=' expr                  { ls_sphenvmap(3, $3, 0); }
    | USCALE '=' expr                   { ls_sphenvmap(4, $3, 0); }
    | VSCALE '=' expr                   { ls_sphenvmap(5, $3, 0); }
    | RESETMATRIX                       { ls_sphenvmap(6, 0, 0); }
    | ROTATE '(' axis ',' expr ')'      { ls_sphenvmap(7, $3, $5); }
    | TEXTURELINK '=' handle_name       { ls_sphenvmap(8, 0, 0); }
    ;
render_model_items
    : render_model_item
    | render_model_items ',' render_model_item
    ;
render_model_item
    : %empty
    | ENABLED '=' on_off                { ls_render_model(0, $3); }
    | OUTLINE '(' outline_items ')'
    | POLYWIRE '(' polywire_items ')'
    | EXTRUDE '(' extrude_items ')'     { ls_render_model(12, 0); }
    | FAKESHADOW '(' fakeshadow_items ')'
    ;
outline_items
    : outline_item
    | outline_items ',' outline_item
    ;
outline_item
    : %empty
    | ENABLED '=' on_off                { ls_render_model(1, $3); }
    | COLOUR '=' colour                 { ls_render_model(2, 0); }
    ;
polywire_items
    : polywire_item
    | polywire_items ',' polywire_item
    ;
polywire_item
    : %empty
    | ENABLED '=' on_off                { ls_render_model(3, $3); }
    | LINEWIDTH '=' positive_float      { ls_render_model(4, $3); }
    | MODE '=' OUTLINE                  { ls_render_model(5, $3); }
    | MODE '=' INTERIOR                 { ls_render_model(5, $3); }
    | MININTERIORAREA '=' positive_float
                                        { ls_render_model(6, $3); }
    ;
extrude_items
    : extrude_item
    | extrude_items ',' extrude_item
    ;
extrude_item
    : %empty
    | ENABLED '=' on_off                { ls_render_model(7, $3); }
    | DEPTH '=' positive_float          { ls_render_model(8, $3); }
    | SIDECOLOUR '=' colour             { ls_render_model(9, 0); }
    | BACKCOLOUR '=' colour             { ls_render_model(10, 0); }
    | FACEENABLES '=' point2            { ls_render_model(11, 0); }
    | VANISHINGPOINT '=' point1         { ls_render_model(13, 0); }
    ;
fakeshadow_items
    : fakeshadow_item
    | fakeshadow_items ',' fakeshadow_item
    ;
fakeshadow_item
    : %empty
    | ENABLED '=' on_off                { ls_render_model(14, $3); }
    | PLANEENABLES '=' point1           { ls_render_model(15, 0); }
    | PLANEOFFSETS '=' point2           { ls_render_model(16, 0); }
    | SCALE '=' normalised_float        { ls_render_model(17, $3); }
    | COLOUR1 '=' colour                { ls_render_model(18, 0); }
    | COLOUR2 '=' colour                { ls_render_model(19, 0); }
    | COLOUR3 '=' colour                { ls_render_model(20, 0); }
    ;
opacity_items
    : opacity_item
    | opacity_items ',' opacity_item
    ;
opacity_item
    : %empty
    | FACECOEFF '=' normalised_float    { ls_surface_opacity(0, $3); }
    | REFLECTCOEFF '=' normalised_float { ls_surface_opacity(1, $3); }
    | EDGECOEFF '=' normalised_float    { ls_surface_opacity(2, $3); }
    | EDGEEXP '=' positive_float        { ls_surface_opacity(3, $3); }
    | EDGEENABLED '=' on_off            { ls_surface_opacity(4, $3); }
    ;
specular_phong
    : %empty                            { ls_surface_specular(lx_code::PHONG); }
    ;
specular_blinn
    : %empty                            { ls_surface_specular(lx_code::BLINN); }
    ;
phong_items
    : %empty
    | phong_items ',' SHININESS '=' positive_integer
                                        { ls_surface_specular_value(0, $5); }
    | phong_items ',' METAL '=' optional_normalised_float
                                        { ls_surface_specular_value(1, $5); }
    ;
blinn_items
    : %empty
    | blinn_items ',' C3 '=' normalised_float
                                        { ls_surface_specular_value(2, $5); }
    | blinn_items ',' INDEXREFRACT '=' positive_float
                                        { ls_surface_specular_value(3, $5); }
    | blinn_items ',' METAL '=' optional_normalised_float
                                        { ls_surface_specular_value(1, $5); }
    ;
coefficient_items
    : coefficient_item
    | coefficient_items ',' coefficient_item
    ;
coefficient_item
    : %empty
    | shading_coefficient '=' normalised_float
                                        { ls_surface_coefficient($1, $3); }
    | IOR_COMP '=' expr                 { ls_surface_ior($3); }
    ;
shading_coefficient
    : LUMINOUS_COMP | AMBIENT_COMP | DIFFUSE_COMP | SPECULAR_COMP | REFLECT_COMP
    ;
shading_override
    : DISABLED | OFF | FLAT_SHADING | GOURAUD_SHADING | SMOOTH_SHADING
    ;
layer_name
    : %empty                            { ls_layer_name(); }
    ;
layer_begin
    : %empty                            { ls_layer_begin(); }
    ;
layer_options
    : layer_option
    | layer_options ',' layer_option
    ;
layer_option
    : %empty
    | TEXTURELINK '=' handle_name       { ls_layer_texturelink(); }
    | UOFFSET '=' expr                  { ls_layer_value(0, $3); }
    | VOFFSET '=' expr                  { ls_layer_value(1, $3); }
    | USCALE '=' expr                   { ls_layer_value(2, $3); }
    | VSCALE '=' expr                   { ls_layer_value(3, $3); }
    | WORLDSPACE '=' on_off             { ls_layer_value(4, $3); }
    | ENABLED '=' on_off                { ls_layer_value(5, $3); }
    | MATTE '(' ENABLED '=' on_off ',' COLOUR '=' colour ')'
                                        { ls_layer_matte($5); }
    | MATRIX matrix                     { ls_layer_matrix(); }
    | TRANSLATE triple                  { ls_layer_matrix_op($1, 0, 0, 0); }
    | SCALE triple                      { ls_layer_matrix_op($1, 0, 0, 0); }
    | ROTATE '(' axis ',' expr ')'      { ls_layer_matrix_op($1, $3, $5, 1); }
    | SHEAR '(' expr ',' point1 ',' point2 ')'
                                        { ls_layer_matrix_op($1, 0, $3, 2); }
    | ROTATE3D '(' expr ',' point1 ',' point2 ')'
                                        { ls_layer_matrix_op($1, 0, $3, 2); }
    | layer_blend_mask '=' blend_source { ls_layer_blend_mask($1, $3); }
    | layer_blend '=' expr              { ls_layer_blend($1, $3); }
    | MIX '(' mix_items ')'
    | MODULATE '(' modulate_items ')'
    | MODULATESRC '(' modulatesrc_items ')'
    | MULTIPLIER layer_multiplier '(' factor_items ')'
    | BIAS layer_bias '(' factor_items ')'
    ;
layer_blend_mask
    : COLOURBLENDMASK | DIFFUSECOLOURBLENDMASK | AMBIENTCOLOURBLENDMASK | SPECULARCOLOURBLENDMASK
    | LUMINOUSCOLOURBLENDMASK
    ;
blend_source
    : RGB | ALPHACHAN | OFF
    ;
layer_blend
    : COLOURBLEND | DIFFUSECOLOURBLEND | AMBIENTCOLOURBLEND | SPECULARCOLOURBLEND | LUMINOUSCOLOURBLEND
    ;
mix_items
    : mix_item
    | mix_items ',' mix_item
    ;
mix_item
    : %empty
    | mix_target '=' expr               { ls_layer_mix($1, $3); }
    ;
mix_target
    : DIFFUSE_COMP | AMBIENT_COMP | LUMINOUS_COMP | REFLECT_COMP | SPECULAR_COMP | FACEOPACITY | REFLECTOPACITY
    ;
modulate_items
    : modulate_item
    | modulate_items ',' modulate_item
    ;
modulate_item
    : %empty
    | modulate_target '=' on_off        { ls_layer_modulate($1, $3, false); }
    | FACEOPACITY INVERT '=' on_off     { ls_layer_modulate($1, $4, true); }
    | REFLECTOPACITY INVERT '=' on_off  { ls_layer_modulate($1, $4, true); }
    ;
modulate_target
    : COLOUR | BUMP | FACEOPACITY | REFLECTOPACITY | AMBIENTCOLOUR | LUMINOUSCOLOUR | SPECULARCOLOUR
    | DIFFUSE_COMP | AMBIENT_COMP | LUMINOUS_COMP | REFLECT_COMP | SPECULAR_COMP
    ;
modulatesrc_items
    : modulatesrc_item
    | modulatesrc_items ',' modulatesrc_item
    ;
modulatesrc_item
    : %empty
    | colour_channel '=' modulation_source
                                        { ls_layer_source($1, $3); }
    | scalar_channel '=' modulation_source
                                        { ls_layer_source($1, $3); }
    ;
modulation_source
    : RGB | ALPHACHAN
    ;
layer_multiplier
    : %empty                            { ls_layer_factor_target(true); }
    ;
layer_bias
    : %empty                            { ls_layer_factor_target(false); }
    ;
factor_items
    : factor_item
    | factor_items ',' factor_item
    ;
factor_item
    : %empty
    | colour_channel '=' point1         { ls_layer_factor($1, 0); }
    | scalar_channel '=' expr           { ls_layer_factor($1, $3); }
    ;
colour_channel
    : COLOUR | AMBIENTCOLOUR | SPECULARCOLOUR | LUMINOUSCOLOUR
    ;
scalar_channel
    : BUMPU | BUMPV | FACEOPACITY | REFLECTOPACITY | DIFFUSE_COMP | AMBIENT_COMP | SPECULAR_COMP
    | LUMINOUS_COMP | REFLECT_COMP
    ;

/* ---- Textures ---------------------------------------------------------------- */

texture_statement
    : TEXTURE temp_handle_name texture_start '(' PROCEDURAL texture_procedural ',' procedural_items ')' ';'
                                        { ls_texture_end(); }
    | TEXTURE temp_handle_name texture_start '(' PROCEDURAL texture_procedural ')' ';'
                                        { ls_texture_end(); }
    | TEXTURE temp_handle_name texture_start '(' IMAGE_TOKEN texture_image ',' image_items ')' ';'
                                        { ls_texture_end(); }
    | TEXTURE temp_handle_name texture_start '(' IMAGE_TOKEN texture_image ')' ';'
                                        { ls_texture_end(); }
    ;
texture_start
    : %empty                            { ls_texture_begin(); }
    ;
texture_procedural
    : %empty                            { ls_texture_kind(true); }
    ;
texture_image
    : %empty                            { ls_texture_kind(false); }
    ;
procedural_items
    : procedural_item
    | procedural_items ',' procedural_item
    ;
procedural_item
    : %empty
    | COLOUR1 '=' colour                { ls_texture_colour(0); }
    | COLOUR2 '=' colour                { ls_texture_colour(1); }
    | COLOUR3 '=' colour                { ls_texture_colour(2); }
    | NAME '=' procedure                { ls_texture_procedure($3); }
    | ENABLED '=' on_off                { ls_texture_value(0, $3); }
    | FREQUENCY '=' positive_float      { ls_texture_value(1, $3); }
    | PARAM1 '=' expr                   { ls_texture_value(2, $3); }
    | PARAM2 '=' expr                   { ls_texture_value(3, $3); }
    | PARAM3 '=' expr                   { ls_texture_value(4, $3); }
    | PARAM4 '=' expr                   { ls_texture_value(5, $3); }
    | PARAM5 '=' expr                   { ls_texture_value(6, $3); }
    | PARAM6 '=' expr                   { ls_texture_value(7, $3); }
    | NUMOCTAVES '=' positive_integer   { ls_texture_value(8, $3); }
    | TURBSCALE '=' positive_float      { ls_texture_value(9, $3); }
    | COLOURMAP '(' FILENAME '=' file_name ')'
                                        { ls_texture_colourmap(); }
    ;
procedure
    : OFF | RGB | HSV | HLS | CMY | XYZ1 | YIQ | BUMP | PROC_TEXTURE
    ;
image_items
    : image_item
    | image_items ',' image_item
    ;
image_item
    : %empty
    | TEXTUREIMAGE '=' '(' image_type ',' file_name ')'
                                        { ls_texture_image($4); }
    | FILTER '=' sampling_method        { ls_texture_value(14, $3); }
    | ENABLED '=' on_off                { ls_texture_value(0, $3); }
    | MIPMAP_BLUR '=' normalised_float  { ls_texture_value(10, $3); }
    | WRAPU '=' on_off                  { ls_texture_value(11, $3); }
    | WRAPV '=' on_off                  { ls_texture_value(12, $3); }
    | COMPUTEMAP '=' on_off             { ls_texture_value(13, $3); }
    | CROPWINDOW '=' '(' normalised_float ',' normalised_float ',' normalised_float ',' normalised_float ')'
                                        { ls_texture_cropwindow($4, $6, $8, $10); }
    | ALPHACHANSRC '=' '(' alpha_items ')'
    ;
alpha_items
    : alpha_item
    | alpha_items ',' alpha_item
    ;
alpha_item
    : %empty
    | TYPE '=' alpha_type               { ls_texture_alpha(0, $3); }
    | INVERT '=' on_off                 { ls_texture_alpha(1, $3); }
    | CHROMAKEYCOLOR '=' colour         { ls_texture_alpha(2, 0); }
    | CHROMAKEYTOLERANCE '=' point1     { ls_texture_alpha(3, 0); }
    ;
alpha_type
    : OFF | TYPE1 | TYPE2 | TYPE3 | TYPE4 | TYPE5 | TYPE6 | TYPE7 | TYPE8 | TYPE9 | TYPE10
    ;
image_type
    : DGPRLE | RASTER | TIFFIMG | TARGA | GIF | FLIC | JPEG | BMP | IFFIMG | SOFT_PIC | SGI_IMG | PSD_IMG | EI_IMG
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
   (2-1 is two numbers), so a difference needs blanks: 2 - 1. Every
   computed number is held to the rule the lexer holds written ones to
   (HOLD_NUMBER). */
expr
    : product
    | expr '+' product                  { $$ = $1 + $3; HOLD_NUMBER($$, @$); }
    | expr '-' product                  { $$ = $1 - $3; HOLD_NUMBER($$, @$); }
    ;
product
    : factor
    | product '*' factor                { $$ = $1 * $3; HOLD_NUMBER($$, @$); }
    | product '/' factor                { $$ = $1 / $3; HOLD_NUMBER($$, @$); }
    ;
factor
    : f
    | '-' f                             { $$ = -$2; }
    ;
f
    : FLOAT_ARG
    | '(' expr ')'                      { $$ = $2; }
    | VARIABLE                          { $$ = lookup_variable(text_buf + 1); }
    | POWER expr ',' expr ')'           { $$ = static_cast<float>(std::pow(static_cast<double>($2), static_cast<double>($4)));
                                          HOLD_NUMBER($$, @$); }
    | FUNC expr ')'                     { $$ = static_cast<float>(eval_mathops(LX_Lumscript_Integer($1), $2));
                                          HOLD_NUMBER($$, @$); }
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
    | unsigned_expr '+' product         { $$ = $1 + $3; HOLD_NUMBER($$, @$); }
    | unsigned_expr '-' product         { $$ = $1 - $3; HOLD_NUMBER($$, @$); }
    ;
unsigned_product
    : f
    | unsigned_product '*' factor       { $$ = $1 * $3; HOLD_NUMBER($$, @$); }
    | unsigned_product '/' factor       { $$ = $1 / $3; HOLD_NUMBER($$, @$); }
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
