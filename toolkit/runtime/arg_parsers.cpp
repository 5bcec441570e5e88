// Value parsers of argument lists: numbers, vectors, arrays, rotations,
// on/off switches and keyword choices.
#include "toolkit/runtime/arg_parsers.h"

#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/surfaces_services.h"
#include "toolkit/runtime/unique_name.h"

namespace {

// Equals the code that kColorModels gives Lt_COLORNAME. LX_Parse_Color compares its model with
// this number to decide between reading text and reading three floats, so the two must change
// together.
constexpr std::int16_t kColorNameCode = 545;

bool tracing() { return LX_Scene_Verbose_Parsing(); }

// Compares the word's number and reads nothing behind it. Both markers (0, the end, and 1, the
// separator) have to be sorted out this way before a word is treated as text, because neither is a
// readable address.
bool is_marker(const void* value) {
  const auto w = reinterpret_cast<std::uintptr_t>(value);
  return w == 0 || w == 1;
}

// A value where a keyword is due: a token or a keyword text.
const char* keyword_word(const void* value) {
  // The markers are swapped for fixed texts before the cast, so a trace line can be written for a
  // word that has not been checked yet.
  return is_marker(value) ? (value ? "(separator)" : "(end of list)") : static_cast<const char*>(value);
}

// Copies the bytes instead of dereferencing, so the address need not be aligned for T. It reads
// sizeof(T) bytes without any test; callers check the address with LX_Is_Real_Pointer or record_at
// first.
template <typename T>
T read_value(const void* value) {
  T v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

// Returns 1 so that a parser can report and fail in one statement. It fits only messages whose
// arguments are the caller and the token text, in that order; reports with other arguments call
// Lx_Report_Error themselves.
int refuse(const char* key, const char* caller, LdToken param) {
  Lx_Report_Error(LX_RECOVERABLE, key, caller, LX_Token_Text(param));
  return 1;
}

// Shared first half of the float parsers. They pass a local variable here and store to their own
// out only after the range test, which is how a refused value leaves out untouched.
int float_at(const char* caller, const void* value, float* v, LdToken param) {
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_FLOATPTR", caller, param);
  *v = read_value<float>(value);
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_LdFLOAT", caller, LX_Token_Text(param), double{*v});
  return 0;
}

// The integer counterpart of float_at, used the same way: the value lands in the parser's local
// variable and is range-tested there.
int long_at(const char* caller, const void* value, std::int32_t* v, LdToken param) {
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_LONGPTR", caller, param);
  *v = read_value<std::int32_t>(value);
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_LdINT", caller, static_cast<int>(*v));
  return 0;
}

// The result is a pointer into the list's own memory, not a copy, so it is valid only as long as
// that memory. It is stored before the elements are tested: with count 3, unit_range set and
// values 0.2, 1.5, 0.4, the call fails at index 1 although *out already points at the array.
// Callers must go by the return value.
template <typename T>
int number_array(const char* caller, std::int16_t count, std::int16_t non_negative, std::int16_t unit_range,
                 const void* value, const T** out, LdToken param) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_LdFLOAT_ARR", caller);
  if (!LX_Is_Real_Pointer(value)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_FLOATPTR2", caller, static_cast<int>(count),
                    LX_Token_Text(param));
    return 1;
  }
  *out = static_cast<const T*>(value);
  // Without a range flag no element is read, so count then matters only for the report on a bad
  // address.
  if (!unit_range && !non_negative) return 0;
  for (int i = 0; i < count; ++i) {
    const T v = read_value<T>(static_cast<const T*>(value) + i);
    // Both bounds are inclusive: 0 and 1 themselves pass.
    if (unit_range && (v < 0 || v > 1)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NORM_FLOAT2", caller, LX_Token_Text(param), static_cast<int>(count));
      return 1;
    }
    // non_negative needs no test of its own here: the early return above leaves at least one flag
    // set, so a clear unit_range means that non_negative is set.
    if (!unit_range && v < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NEG_FLOAT2", caller, LX_Token_Text(param), static_cast<int>(count));
      return 1;
    }
  }
  return 0;
}

// A value that must be an address to read a record from: the end of the
// list there, or a token there, is refused before anything is read.
int record_at(const char* caller, const void* value, LdToken param) {
  // LX_Is_Real_Pointer would refuse the markers too. Testing them first only gives a list that
  // stops early its own message, apart from a token standing where the record should be.
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_PTR", caller, param);
  return 0;
}

// Holds the address of the token variable, not its value, so the tables below compare with
// whatever the variable holds at the time of the lookup and copy no token when they are set up.
struct Code_Row {
  LdToken* token;
  std::int16_t code;
};

// Also decides which operations LX_Parse_Transformations accepts. A row added here needs a
// matching operand branch there, or the operation is read as a single vector.
const Code_Row kTransformations[] = {
    {&Lt_TRANSLATE, 282}, {&Lt_SCALE, 283}, {&Lt_ROTATE, 284}, {&Lt_ROTATE3D, 330}, {&Lt_MATRIX, 360}, {&Lt_SHEAR, 365},
};
// Must have a row for each token that LX_Parse_Color_Type allows, since that function uses the row
// found without testing it for null.
const Code_Row kColorModels[] = {
    {&Lt_RGB, 264},  {&Lt_HSV, 265},  {&Lt_HLS, 266},  {&Lt_CMY, 267},  {&Lt_XYZ1, 268},
    {&Lt_YIQ, 269},  {&Lt_RGB2, 498}, {&Lt_XYZ2, 499}, {&Lt_XYZ3, 500}, {&Lt_xyY1, 501},
    {&Lt_xyY2, 502}, {&Lt_xyY3, 503}, {&Lt_COLORNAME, 545},
};
// Must cover the three tokens allowed by LX_Parse_Axis, which follows the found row without a null
// test.
const Code_Row kAxes[] = {{&Lt_XAXIS, 291}, {&Lt_YAXIS, 292}, {&Lt_ZAXIS, 293}};

// Returns the row itself, which lives as long as the program, or null when there is none. A null
// token matches no row, even if a token variable in the table were null.
template <std::size_t N>
const Code_Row* find_row(const Code_Row (&rows)[N], LdToken token) {
  for (const auto& row : rows)
    if (token && *row.token == token) return &row;
  return nullptr;
}

}  // namespace

// Only the word itself is judged; nothing behind the address is read, so what it points at remains
// the caller's matter.
int LX_Parse_Ptr(const char* caller, const void* value, const void** out, LdToken param) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ABOUT_TO", caller, "general purpose pointer.");
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_PTR", caller, param);
  *out = value;
  return 0;
}

// The list is consulted for its origin alone; value has already been taken from it. The origin
// test comes first, so a word from data is refused whatever it looks like.
int LX_Parse_Raw_Address(const char* caller, const LX_Arg_List& list, const void* value, const void** out,
                         LdToken param) {
  // File and script data never become addresses the toolkit would call or follow.
  if (!list.compiled()) return refuse("ERR_ADDRESS_FROM_DATA", caller, param);
  return LX_Parse_Ptr(caller, value, out, param);
}

int LX_Parse_Filename(const char* caller, std::int16_t allow_empty, const void* value, const char** out,
                      LdToken param) {
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_FN_PTR", caller, param);
  const char* name = static_cast<const char*>(value);
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_FILENAME", caller, name);
  // An empty name skips LX_Check_Name only when allow_empty is set; otherwise it goes through the
  // check like other names. What is stored afterwards is the pointer to the list's text, not a
  // copy.
  if (!(allow_empty && name[0] == '\0') && !LX_Check_Name(caller, name, 1)) return 1;
  *out = name;
  return 0;
}

int LX_Parse_Float(const char* caller, const void* value, float* out, LdToken param) {
  float v;
  if (float_at(caller, value, &v, param)) return 1;
  *out = v;
  return 0;
}

int LX_Parse_Pos_Float(const char* caller, const void* value, float* out, LdToken param) {
  float v;
  if (float_at(caller, value, &v, param)) return 1;
  // Zero passes; only values below it are refused.
  if (v < 0.0f) return refuse("ERR_BAD_NEG_FLOAT", caller, param);
  *out = v;
  return 0;
}

int LX_Parse_Pos_NZ_Float(const char* caller, const void* value, float* out, LdToken param) {
  float v;
  if (float_at(caller, value, &v, param)) return 1;
  // The comparison is made in double precision. The float nearest to 1e-6 is slightly smaller than
  // the double 1e-6, so passing 1e-6f is refused. Written as a negated "greater than", the test
  // also refuses NaN, for which each comparison is false.
  if (!(static_cast<double>(v) > 1e-6)) return refuse("ERR_POS_FLOAT", caller, param);
  *out = v;
  return 0;
}

int LX_Parse_Norm_Float(const char* caller, const void* value, float* out, LdToken param) {
  float v;
  if (float_at(caller, value, &v, param)) return 1;
  // The negated form refuses NaN as well as values outside the range; testing v < 0 or v > 1
  // instead would let NaN through.
  if (!(v >= 0.0f && v <= 1.0f)) return refuse("ERR_BAD_NORM_FLOAT", caller, param);
  *out = v;
  return 0;
}

int LX_Parse_Long(const char* caller, const void* value, std::int32_t* out, LdToken param) {
  std::int32_t v;
  if (long_at(caller, value, &v, param)) return 1;
  *out = v;
  return 0;
}

int LX_Parse_Pos_Long(const char* caller, const void* value, std::int32_t* out, LdToken param) {
  std::int32_t v;
  if (long_at(caller, value, &v, param)) return 1;
  if (v < 0) return refuse("ERR_BAD_NEG_LONG", caller, param);
  *out = v;
  return 0;
}

int LX_Parse_Pos_NZ_Long(const char* caller, const void* value, std::int32_t* out, LdToken param) {
  std::int32_t v;
  if (long_at(caller, value, &v, param)) return 1;
  // Zero is refused here, unlike in LX_Parse_Pos_Long.
  if (v <= 0) return refuse("ERR_BAD_POSNZ_LONG", caller, param);
  *out = v;
  return 0;
}

int LX_Parse_Vector(const char* caller, const void* value, LdVector* out, LdToken param) {
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_VECTOR", caller, param);
  // The three components are copied out in one piece and carry no range test.
  const auto v = read_value<LdVector>(value);
  if (tracing())
    Lx_Report_Error(LX_INFO, "INFO_PARSING_LdVECTOR", caller, LX_Token_Text(param), double{v.x}, double{v.y},
                    double{v.z});
  *out = v;
  return 0;
}

int LX_Parse_PtrToLdFloatArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                               std::int16_t unit_range, const void* value, const float** out, LdToken param) {
  // The type of out selects the element type, float here and double in the next function; the
  // reports use the same message keys for both.
  return number_array(caller, count, non_negative, unit_range, value, out, param);
}

int LX_Parse_PtrToLdDoubleArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                                std::int16_t unit_range, const void* value, const double** out, LdToken param) {
  return number_array(caller, count, non_negative, unit_range, value, out, param);
}

// Has its own loop beside number_array because its messages differ and integers have no unit-range
// test. As there, the pointer is stored before the elements are looked at, so a refusal for a
// negative element leaves *out set.
int LX_Parse_PtrToLdIntArray(const char* caller, std::int16_t count, std::int16_t non_negative,
                             const void* value, const std::int32_t** out, LdToken param) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_LdINT_ARR", caller, value);
  if (!LX_Is_Real_Pointer(value)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_LONGPTR2", caller, static_cast<int>(count),
                    LX_Token_Text(param));
    return 1;
  }
  *out = static_cast<const std::int32_t*>(value);
  if (!non_negative) return 0;
  for (int i = 0; i < count; ++i) {
    if (read_value<std::int32_t>(static_cast<const std::int32_t*>(value) + i) < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NEG_LONG2", caller, LX_Token_Text(param), static_cast<int>(count));
      return 1;
    }
  }
  return 0;
}

int LX_Parse_Quaternion(const char* caller, const void* value, LdQuaternion* out, LdToken param) {
  if (record_at(caller, value, param)) return 1;
  *out = read_value<LdQuaternion>(value);
  return 0;
}

int LX_Parse_AngleAxis(const char* caller, const void* value, LdAngleAxis* out, LdToken param) {
  if (record_at(caller, value, param)) return 1;
  LdAngleAxis aa = read_value<LdAngleAxis>(value);
  // Works on the local copy, so the caller's record keeps its axis as given. The angle is not
  // touched.
  Lx_Vector_Normalize(&aa.axis);
  *out = aa;
  return 0;
}

// Unlike the number parsers, this one changes out on failure too: it is 0 after each refusal, so 0
// with a return value of 1 does not mean "off".
int LX_Parse_OnOff(const char* caller, const void* value, std::int16_t* out, LdToken param) {
  *out = 0;
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ONOFF", caller, keyword_word(value));
  // Has to come before the strcmp calls below, which would otherwise read from address 0 or 1.
  if (is_marker(value)) return refuse("ERR_BAD_PARAMS_ONOFF", caller, param);
  const bool token = LX_Is_Token(value);
  const char* text = static_cast<const char*>(value);
  // Tokens are compared by identity and plain texts by content, with case significant: the text
  // "on" gives 1, while "ON" matches neither branch and ends in ERR_BAD_TOKEN.
  if (value == Lt_ON || (!token && std::strcmp(text, "on") == 0)) {
    *out = 1;
    return 0;
  }
  if (value == Lt_OFF || (!token && std::strcmp(text, "off") == 0)) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, text);
  return 1;
}

int LX_Parse_Enabled_OnOff(const char* caller, std::int16_t* out, LdToken param, LX_Arg_List& list) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ENABLED", caller);
  const void* first = list.next();
  // Stops before a second word is taken. If the first word was the end of a variadic list, another
  // next() would read beyond the call's arguments.
  if (is_marker(first)) return refuse("ERR_UNEXPECTED_END", caller, param);
  // The result is dropped on purpose of the flow: a wrong first word followed by Lt_ON is
  // reported, yet the call returns 0 with out set to 1.
  LX_Check_Against_Expected_Token(caller, Lt_ENABLED, first);  // reported; parsing goes on
  return LX_Parse_OnOff(caller, list.next(), out, param);
}

// The span refers to the initializer list's array, which lives until the caller's full expression
// ends, so it outlasts this call. The span must not be kept.
int LX_Parse_Token_List(const char* caller, const void* value, LdToken param, LdToken* out,
                        std::initializer_list<LdToken> allowed) {
  return LX_Parse_Token_List(caller, value, param, out, std::span<const LdToken>(allowed.begin(), allowed.size()));
}

int LX_Parse_Token_List(const char* caller, const void* value, LdToken param, LdToken* out,
                        std::span<const LdToken> allowed) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ABOUT_TO", caller, "list of tokens");
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  // When the lookup finds no token, out keeps its old value and control falls through to the
  // refusal. A known token outside allowed takes the same path, but after out has been stored.
  if (LdToken token = LX_Lookup_Token(caller, value)) {
    *out = token;
    for (LdToken a : allowed)
      if (a == token) return 0;
  }
  refuse("ERR_BAD_TOKEN_LIST", caller, param);
  int n = 0;
  // Numbering starts at 1 and follows the order of allowed; a refused axis, for example, is
  // followed by three notices.
  for (LdToken a : allowed) {
    const std::string line = "     Sub-token no. " + std::to_string(++n) + " = '" + LX_Token_Text(a) + "'\n";
    LX_Deliver_Notice(LX_RECOVERABLE, line);
  }
  return 1;
}

int LX_Parse_Axis(const char* caller, const void* value, LdToken param, LdToken* out, std::int16_t* code) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_AXIS", caller, keyword_word(value));
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  // On a refusal out may already hold the wrong token, while code is still unchanged. On success
  // the lookup in kAxes finds a row, because the tokens allowed here are those of the table:
  // Lt_YAXIS gives 292.
  if (LX_Parse_Token_List(caller, value, param, out, {Lt_XAXIS, Lt_YAXIS, Lt_ZAXIS})) return 1;
  *code = find_row(kAxes, *out)->code;
  return 0;
}

int LX_Parse_Color_Type(const char* caller, const void* value, LdToken param, std::int16_t* code) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_COLORTYPE", caller, keyword_word(value));
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  // A local token keeps the early store of LX_Parse_Token_List away from the caller, who sees only
  // the code, and that only on success: Lt_HSV gives 265.
  LdToken token = nullptr;
  if (LX_Parse_Token_List(caller, value, param, &token,
                          {Lt_RGB, Lt_HSV, Lt_HLS, Lt_CMY, Lt_XYZ1, Lt_YIQ, Lt_RGB2, Lt_XYZ2, Lt_XYZ3, Lt_xyY1,
                           Lt_xyY2, Lt_xyY3, Lt_COLORNAME}))
    return 1;
  *code = find_row(kColorModels, token)->code;
  return 0;
}

int LX_Parse_Color(const char* caller, const void* value, LX_RGBA* out, std::int16_t model, LdToken param) {
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_COLOR", caller, static_cast<int>(model));
  if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_COLOR", caller, param);
  // The model decides how the bytes behind value are understood, so it must be the one the list
  // was written for: a text for 545, an LdColor for the rest.
  if (model == kColorNameCode) {
    const char* name = static_cast<const char*>(value);
    if (!LX_Check_Name(caller, name, 0)) return 1;
    Lv_Runtime_Surfaces_Seam.lookup_colour(name, out);
    return 0;
  }
  const auto rgb = read_value<LdColor>(value);
  // Only the lower bound is tested; a component of 1.5 passes. The test runs on the components as
  // given, before conversion.
  if (rgb.r < 0 || rgb.g < 0 || rgb.b < 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_COLOR_COMP", caller, static_cast<int>(model));
    return 1;
  }
  *out = {rgb.r, rgb.g, rgb.b, 1.0f};
  // Converts in place: out holds the model's own components on entry, so the store above must come
  // first.
  Lv_Runtime_Surfaces_Seam.convert_colour(model, out);
  return 0;
}

// Writes only the outputs its operation uses and leaves the others alone: matrix for Lt_MATRIX;
// axis, then angle, for Lt_ROTATE; first, second and angle for Lt_ROTATE3D and Lt_SHEAR; xyz for
// Lt_TRANSLATE and Lt_SCALE. code is stored before the operands are read, so it changes even when
// an operand is refused. The words are taken in that order, and on success the word after the last
// operand is still unread.
int LX_Parse_Transformations(LdToken operation, std::int16_t* code, LdMatrix* matrix, float* angle,
                             std::int16_t* axis, LdVector* first, LdVector* second, LdVector* xyz,
                             LX_Arg_List& list) {
  static const char* const caller = "LX_Parse_Transformations()";
  if (tracing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ABOUT_TO", caller, "transformation");
  // Refuses an unknown operation before a word is read, so the list still stands at its operands.
  const Code_Row* row = find_row(kTransformations, operation);
  if (!row) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, LX_Token_Text(operation));
    return 1;
  }
  *code = row->code;
  if (operation == Lt_MATRIX) {
    const void* value = list.next();
    if (!LX_Is_Real_Pointer(value)) return refuse("ERR_BAD_PARAMS_PTR", caller, operation);
    const auto m = read_value<LdMatrix>(value);
    LX_Matrix_Convert(&m, matrix);
    return 0;
  }
  if (operation == Lt_ROTATE) {
    LdToken axis_token = nullptr;
    // Each operand needs its own statement: the words must be taken in list order, and a failure
    // must stop before the next one is read.
    if (LX_Parse_Axis(caller, list.next(), operation, &axis_token, axis)) return 1;
    return LX_Parse_Float(caller, list.next(), angle, operation);
  }
  if (operation == Lt_ROTATE3D || operation == Lt_SHEAR) {
    if (LX_Parse_Vector(caller, list.next(), first, operation)) return 1;
    if (LX_Parse_Vector(caller, list.next(), second, operation)) return 1;
    return LX_Parse_Float(caller, list.next(), angle, operation);
  }
  // Only Lt_TRANSLATE and Lt_SCALE get here, as the table lookup has refused other tokens and the
  // branches above have returned.
  return LX_Parse_Vector(caller, list.next(), xyz, operation);
}

int LX_Parse_AnimChannel_Types(const char* caller, const void* value, LdToken param, LdToken* out) {
  // Gives an ended list the same report as the shared token parser would, but before that parser
  // writes its trace line.
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  return LX_Parse_Token_List(caller, value, param, out,
                             {Lt_TRANSFORM, Lt_TRANSLATE, Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_SCALE,
                              Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE, Lt_EULERROTATE, Lt_XROTATE, Lt_YROTATE, Lt_ZROTATE,
                              Lt_QUATROTATE, Lt_TRANSLATEPATH, Lt_LOOKAT, Lt_XLOOKAT, Lt_YLOOKAT, Lt_ZLOOKAT,
                              Lt_ROLL, Lt_FOV});
}

// Only the token is handed back, with no numeric code. As with the channel types, a known token
// outside the list is stored in out even though the call fails.
int LX_Parse_AnimController_Types(const char* caller, const void* value, LdToken param, LdToken* out) {
  if (is_marker(value)) return refuse("ERR_UNEXPECTED_END", caller, param);
  return LX_Parse_Token_List(caller, value, param, out,
                             {Lt_KFCONSTANT, Lt_KFLINEAR, Lt_KFBEZIER, Lt_KFTCB, Lt_TRANSLATEPATH, Lt_NOISE});
}
