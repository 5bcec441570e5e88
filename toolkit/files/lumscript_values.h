// The value forms all Lumscript statements share, and the parse registers
// through which their results reach the statement actions: names, checked
// numbers, points, number lists, colours, switches and subdivision
// prefixes. Each register keeps its last value until overwritten.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/vecmath.h"

inline constexpr std::size_t LX_LUMSCRIPT_PATH_LENGTH = 511;
inline constexpr std::size_t LX_LUMSCRIPT_HANDLE_LENGTH = 29;
inline constexpr std::size_t LX_LUMSCRIPT_COLOUR_NAME_LENGTH = 19;
inline constexpr int LX_LUMSCRIPT_LIST_LENGTH = 10;

struct LumscriptParseRegisters {
  std::string path;          // file names and generic handle names
  std::string second_name;   // temporary handle names, setenv names, name patterns
  std::string object_name, instance_name, node_name, light_name;
  std::string colour_name, second_colour_name;
  std::string variable_name;  // the variable a statement sets, without '!'
  float point[3][4] = {};     // point 1 has a fourth place
  float triple[3] = {};
  LX_RGBA colour = {0, 0, 0, 1};
  std::int16_t list_count = 0;
  float list[LX_LUMSCRIPT_LIST_LENGTH] = {};
  LdToken switch_token = nullptr;
  LdMatrix matrix = {};
  std::int32_t status = 0;
  // Optional subdivision prefixes; -1 when omitted. The contour and v
  // subdivisions share one register.
  float path_subdiv = -1, contour_subdiv = -1, u_subdiv = -1;
};

extern LumscriptParseRegisters Lv_Lumscript_Registers;

// The name registers a handle name may go to.
enum class Lumscript_Name_Register { path, second, object, instance, node, light };

// text_buf as a file name into the path register: "~" and $(NAME) macros
// expanded, then checked; a refused name is the fatal YACC_BAD_FN.
void yacc_copy_verify_filename();
// text_buf as a handle name, cut to 29 characters, then checked; a refused
// name is the fatal YACC_BAD_HANDLENAME.
void yacc_copy_verify_handle_name(Lumscript_Name_Register which);
// An empty name (NULLSTRING) into the path register.
void yacc_copy_empty_name();
// text_buf, cut to 19 characters, as the first or second colour name.
void yacc_copy_colour_name(int second);
// text_buf unchecked into the second-name register (setenv, name patterns).
void yacc_copy_temp_string();
// text_buf (a VARIABLE token) without its '!' as the variable a statement sets.
void yacc_copy_variable_name();

// A number an expression computed, held to the rule written numbers are
// held to (LX_Number_Held): one the scene cannot hold (1 / 0, 0 / 0,
// 1e30 * 1e30) is said as an error at `at`, its statement's line and
// column, and refuses the statement (false; the grammar then leaves it).
struct LumscriptLocation;
bool yacc_computed_number_held(float value, const LumscriptLocation& at);

// Checked numbers: each returns the value or, after a warning, its
// replacement.
float yacc_positive_float(float value);  // < 0 (or not a number): YACC_FLOAT_POS, 1.0
float yacc_norm_float(float value);      // outside 0..1: YACC_FLOAT_NORM, 1.0
float yacc_positive_int(float value);    // < 0: YACC_INT, 0
float yacc_colour_term(float value);     // < 0: YACC_COLR_POS, 1.0
float yacc_spin_angle(float value);      // > 360: YACC_SPIN360, 0

// A float held by the grammar as a 32-bit integer, saturated at the ends of
// the range (not a number gives 0).
std::int32_t LX_Lumscript_Integer(float value);

// Point registers (which 0, 1, 2) and the fourth place of point 1.
void yacc_set_point(int which, float x, float y, float z);
void yacc_set_point_w(float w);
void yacc_set_triple(float x, float y, float z);

// The float-list register: a count and ten values, places beyond the count
// hold 0.
void yacc_set_float_list(int count, const float* values);
void yacc_clear_float_list();
// Appends a value; the eleventh and later are refused (YACC_LIST_LONG).
void yacc_append_float_list(float value);

// Colours into the colour register: by name from the colour-name database,
// or from one, three or four terms given in a model (264 RGB, 265 HSV ...),
// converted to RGB.
void yacc_colour_by_name();
void yacc_colour_terms(int count, float a, float b, float c, float d);
void yacc_convert_colour(int model);

// The switch register: 1 "on" (Lt_ON), 0 "off" (Lt_OFF).
float yacc_switch(int on);
