// The shared value forms of Lumscript: names copied from the lexer's text
// and checked, numbers checked with a warning and a replacement, and the
// registers of points, lists, colours and switches.
#include "toolkit/files/lumscript_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/number_rule.h"
#include "toolkit/surfaces/colour.h"

// The scanner's text and the grammar's numbers end up in this one global record, from which
// statement actions take them, so a result must be used before the next call that writes the same
// register. The copy functions read text_buf as it stands and must run while it still holds the
// wanted token. The number checks keep no state and hand back a usable substitute, so a statement
// can go on after a warning. Colours are built in steps: terms or a name fill the colour register,
// and a model conversion then rewrites it in place.
LumscriptParseRegisters Lv_Lumscript_Registers;

namespace {

LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }

std::string cut(const char* text, std::size_t most) {
  std::string s = text ? text : "";
  if (s.size() > most) s.resize(most);
  return s;
}

std::string& name_register(Lumscript_Name_Register which) {
  switch (which) {
    case Lumscript_Name_Register::path: return regs().path;
    case Lumscript_Name_Register::second: return regs().second_name;
    case Lumscript_Name_Register::object: return regs().object_name;
    case Lumscript_Name_Register::instance: return regs().instance_name;
    case Lumscript_Name_Register::node: return regs().node_name;
    case Lumscript_Name_Register::light: return regs().light_name;
  }
  // Reached only by a value outside the enumerators, which then shares the path register.
  return regs().path;
}

}  // namespace

void yacc_copy_verify_filename() {
  std::string path = cut(text_buf, LX_LUMSCRIPT_PATH_LENGTH);
  if (path.find("$(") != std::string::npos) {
    std::string expanded;
    // When the macro expansion fails, the path is kept with its macros and still goes through the
    // check below.
    if (LX_Expand_Searchpath_Macros(path.c_str(), expanded) == 0) path = cut(expanded.c_str(), LX_LUMSCRIPT_PATH_LENGTH);
  }
  LX_Expand_Filename(path);
  // The expansion can lengthen the path, so the limit is applied once more before the name is
  // stored and checked.
  regs().path = cut(path.c_str(), LX_LUMSCRIPT_PATH_LENGTH);
  int valid = 0;
  Lx_Verify_Handle_Name(regs().path.c_str(), 1, &valid);
  if (!valid) Lx_Report_Error(LX_FATAL, "YACC_BAD_FN", kLumscriptCaller, regs().path.c_str());
}

void yacc_copy_verify_handle_name(Lumscript_Name_Register which) {
  std::string& target = name_register(which);
  // The target is the register itself, so a refused name has already replaced the earlier one when
  // the error is reported.
  target = cut(text_buf, LX_LUMSCRIPT_HANDLE_LENGTH);
  int valid = 0;
  Lx_Verify_Handle_Name(target.c_str(), 0, &valid);
  if (!valid) Lx_Report_Error(LX_FATAL, "YACC_BAD_HANDLENAME", kLumscriptCaller, target.c_str());
}

void yacc_copy_empty_name() { regs().path.clear(); }

void yacc_copy_colour_name(int second) {
  (second ? regs().second_colour_name : regs().colour_name) = cut(text_buf, LX_LUMSCRIPT_COLOUR_NAME_LENGTH);
}

// The limit is the 511 of paths, not the 29 of handle names, though handle names can go to the
// same register.
void yacc_copy_temp_string() { regs().second_name = cut(text_buf, LX_LUMSCRIPT_PATH_LENGTH); }

void yacc_copy_variable_name() { regs().variable_name = text_buf[0] == '!' ? text_buf + 1 : text_buf; }

bool yacc_computed_number_held(float value, const LumscriptLocation& at) {
  if (LX_Number_Held(value)) [[likely]]
    return true;
  Lx_Report_Error(LX_RECOVERABLE, "YACC_NUMBER_NOT_HELD", kLumscriptCaller, static_cast<long>(at.first_line),
                  at.first_column);
  LX_Lumscript_Note_Lexical_Error();
  return false;
}

float yacc_positive_float(float value) {
  // Not a number fails every comparison, so testing for the good case replaces it too; a test for
  // value < 0 would let it through.
  if (value >= 0) return value;
  Lx_Report_Error(LX_WARNING, "YACC_FLOAT_POS", kLumscriptCaller, static_cast<double>(value));
  return 1.0f;
}

float yacc_norm_float(float value) {
  if (value >= 0 && value <= 1) return value;
  Lx_Report_Error(LX_WARNING, "YACC_FLOAT_NORM", kLumscriptCaller, static_cast<double>(value));
  return 1.0f;
}

// Only the sign is checked: 2.7 comes back as 2.7, and making it whole is left to the caller.
float yacc_positive_int(float value) {
  if (value >= 0) return value;
  Lx_Report_Error(LX_WARNING, "YACC_INT", kLumscriptCaller, static_cast<double>(value));
  return 0.0f;
}

float yacc_colour_term(float value) {
  if (value >= 0) return value;
  Lx_Report_Error(LX_WARNING, "YACC_COLR_POS", kLumscriptCaller, static_cast<double>(value));
  return 1.0f;
}

float yacc_spin_angle(float value) {
  if (value <= 360) return value;
  Lx_Report_Error(LX_WARNING, "YACC_SPIN360", kLumscriptCaller, static_cast<double>(value));
  return 0.0f;
}

std::int32_t LX_Lumscript_Integer(float value) {
  if (std::isnan(value)) return 0;
  // 2147483520 is the largest float below 2^31. The next one is 2^31 itself, which does not fit,
  // and casting it would be undefined.
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

void yacc_set_point(int which, float x, float y, float z) {
  // An index out of range goes to the nearest point, so 5 writes the last one. The fourth place is
  // not touched and keeps its earlier value.
  float* p = regs().point[std::clamp(which, 0, 2)];
  p[0] = x;
  p[1] = y;
  p[2] = z;
}

void yacc_set_point_w(float w) { regs().point[0][3] = w; }

void yacc_set_triple(float x, float y, float z) {
  regs().triple[0] = x;
  regs().triple[1] = y;
  regs().triple[2] = z;
}

void yacc_set_float_list(int count, const float* values) {
  // A count of 12 becomes 10 without a report, unlike an append to a full list. With null values
  // the count still stands, so 3 gives three zeros.
  const int n = std::clamp(count, 0, LX_LUMSCRIPT_LIST_LENGTH);
  regs().list_count = static_cast<std::int16_t>(n);
  for (int i = 0; i < LX_LUMSCRIPT_LIST_LENGTH; ++i) regs().list[i] = i < n && values ? values[i] : 0.0f;
}

void yacc_clear_float_list() { yacc_set_float_list(0, nullptr); }

void yacc_append_float_list(float value) {
  if (regs().list_count >= LX_LUMSCRIPT_LIST_LENGTH) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_LIST_LONG", kLumscriptCaller, LX_LUMSCRIPT_LIST_LENGTH);
    return;
  }
  regs().list[regs().list_count++] = value;
}

void yacc_colour_by_name() {
  regs().colour = {0, 0, 0, 1};
  lookup_colour(regs().colour_name.c_str(), &regs().colour);
  // Alpha is set again after the lookup, so a named colour is opaque whatever the lookup wrote
  // there.
  regs().colour.a = 1.0f;
}

// The terms are stored raw, still in their own model. A single 0.5 becomes 0.5, 0, 0 with alpha 1;
// any count other than 1 or 3 takes all four, the last as alpha.
void yacc_colour_terms(int count, float a, float b, float c, float d) {
  if (count == 1)
    regs().colour = {a, 0, 0, 1};
  else if (count == 3)
    regs().colour = {a, b, c, 1};
  else
    regs().colour = {a, b, c, d};
}

void yacc_convert_colour(int model) { convert_colour(static_cast<std::int16_t>(model), &regs().colour); }

float yacc_switch(int on) {
  regs().switch_token = on ? Lt_ON : Lt_OFF;
  return on ? 1.0f : 0.0f;
}
