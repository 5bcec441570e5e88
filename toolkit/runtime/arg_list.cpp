// Argument lists: the word cursor, the list grammar, skipping after an
// unknown token and the inquiry answers.
#include "toolkit/runtime/arg_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// Serves variadic calls and lists built in memory through one forward-only cursor, so that parsers
// need not know which they read. LX_Data_Arg_List gathers values and words, and its list() makes a
// cursor of them. A parser alternates LX_Next_Option, the reading of values and LX_After_Values
// until the end marker. A word once read is consumed, even when a helper then reports it as wrong.
constexpr std::uintptr_t kEnd = 0;
constexpr std::uintptr_t kSep = 1;

std::uintptr_t word_of(const void* w) { return reinterpret_cast<std::uintptr_t>(w); }

}  // namespace

// Works on a copy, so the caller still has to end its own va_list.
LX_Arg_List::LX_Arg_List(va_list ap) : has_va_(true) { va_copy(ap_, ap); }

// For calls whose first word is a named parameter and so not part of the va_list; next() hands it
// out once, before the rest.
LX_Arg_List::LX_Arg_List(const void* first, va_list ap) : has_va_(true), first_(first), first_pending_(true) {
  va_copy(ap_, ap);
}

LX_Arg_List::LX_Arg_List(std::initializer_list<const void*> words) : words_(words) {}

LX_Arg_List::LX_Arg_List(std::span<const void* const> words) : words_(words.begin(), words.end()) {}

LX_Arg_List::LX_Arg_List(std::vector<const void*> words, LX_Arg_Origin origin)
    : words_(std::move(words)), origin_(origin) {}

LX_Arg_List::~LX_Arg_List() {
  if (has_va_) va_end(ap_);
}

// A list held in memory answers Lt_CMDEND again and again once exhausted. A variadic list has no
// such bound: reading beyond its last argument is undefined, so callers must stop at the end
// marker.
const void* LX_Arg_List::next() {
  if (first_pending_) {
    first_pending_ = false;
    return first_;
  }
  if (has_va_) return va_arg(ap_, const void*);
  return at_ < words_.size() ? words_[at_++] : Lt_CMDEND;
}

// Copies a value into a block owned by this object and lists its address. The rounding leaves at
// least one zero byte after the value: 63 bytes take (63 + 8) / 8 = 8 doubles, or 64 bytes; 64
// bytes take 9 doubles, or 72.
const void* LX_Data_Arg_List::keep(const void* bytes, std::size_t size) {
  // Zero-filled and at least a matrix long, whatever the value is.
  const std::size_t doubles = std::max<std::size_t>((size + sizeof(double)) / sizeof(double), 8);
  std::vector<double>& block = values_.emplace_back(doubles, 0.0);
  // An empty view may carry a null address, which memcpy must not get even for zero bytes.
  if (size) std::memcpy(block.data(), bytes, size);
  words_.push_back(block.data());
  return block.data();
}

// A word outside the token range becomes the address of a zeroed block. Pushed as it is, a null
// token would end the list early.
LX_Data_Arg_List& LX_Data_Arg_List::token(LdToken token) {
  if (LX_Is_Token(token))
    words_.push_back(token);
  else
    keep("", 0);
  return *this;
}

LX_Data_Arg_List& LX_Data_Arg_List::text(std::string_view text) {
  keep(text.data(), text.size());  // the zero fill terminates it
  return *this;
}

LX_Data_Arg_List& LX_Data_Arg_List::number(float value) {
  keep(&value, sizeof value);
  return *this;
}

LX_Data_Arg_List& LX_Data_Arg_List::integer(std::int32_t value) {
  keep(&value, sizeof value);
  return *this;
}

LX_Data_Arg_List& LX_Data_Arg_List::numbers(std::span<const float> values) {
  keep(values.data(), values.size_bytes());
  return *this;
}

LX_Data_Arg_List& LX_Data_Arg_List::separator() {
  words_.push_back(Lt_CMDSEP);
  return *this;
}

// The words are copied but still point into this object's blocks, so it must outlive the cursor.
// The end marker goes only into the copy, so more can be added here afterwards.
LX_Arg_List LX_Data_Arg_List::list() const {
  std::vector<const void*> words = words_;
  words.push_back(Lt_CMDEND);
  return LX_Arg_List(std::move(words), LX_Arg_Origin::data);
}

// Tests only the word's value; it does not tell whether the address can be read.
bool LX_Is_Real_Pointer(const void* value) {
  const std::uintptr_t w = word_of(value);
  return w != kEnd && w != kSep && !LX_Is_Token(value);
}

std::string LX_Describe_Word(const void* value) {
  const std::uintptr_t w = word_of(value);
  if (w == kEnd) return "the end of the list";
  if (w == kSep) return "a separator";
  // Only a token's text is known to be text; any other word may point at
  // a number, so it is not read.
  if (LX_Is_Token(value)) return std::string("'") + static_cast<const char*>(value) + "'";
  return "a value";
}

int LX_Next_Option(const char* caller, LX_Arg_List& list, LdToken* token) {
  *token = nullptr;
  for (;;) {
    const void* w = list.next();
    if (word_of(w) == kEnd) return LX_LIST_END;
    // Empty steps are skipped: separator, separator, end gives LX_LIST_END.
    if (word_of(w) == kSep) continue;
    *token = LX_Lookup_Token(caller, w);
    return *token ? LX_LIST_MORE : LX_LIST_FAILED;
  }
}

// On failure the offending word is consumed and the rest is not skipped.
int LX_After_Values(const char* caller, LX_Arg_List& list, LdToken token) {
  const void* w = list.next();
  if (word_of(w) == kEnd) return LX_LIST_END;
  if (word_of(w) == kSep) return LX_LIST_MORE;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDSEP_EXPECTED", caller, LX_Describe_Word(w).c_str(), LX_Token_Text(token));
  return LX_LIST_FAILED;
}

// Stricter than LX_After_Values: a separator is an error here too.
int LX_Expect_End(const char* caller, LX_Arg_List& list, LdToken token) {
  const void* w = list.next();
  if (word_of(w) == kEnd) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED", caller, LX_Describe_Word(w).c_str(), LX_Token_Text(token));
  return 1;
}

int LX_Expect_End2(const char* caller, LX_Arg_List& list) {
  if (word_of(list.next()) == kEnd) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
  return 1;
}

// Skips the rest of one option: 0 means the cursor stands at the next option, 1 that the list has
// ended. Words are only compared, never followed, so values of unknown type do no harm.
int LX_ShowError_And_SkiptoNext(const char* caller, LdToken token, LX_Arg_List& list) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN2", caller, LX_Token_Text(token));
  for (;;) {
    const std::uintptr_t w = word_of(list.next());
    if (w == kSep) return 0;
    if (w == kEnd) return 1;
  }
}

int LX_Check_Against_Expected_Token(const char* caller, LdToken expected, const void* value) {
  LdToken found = LX_Lookup_Token(caller, value);
  if (!found) return 1;
  if (found == expected) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN", caller, found, LX_Token_Text(expected));
  return 1;
}

void* LX_Get_Inquiry_Data_Ptr(const char* caller, LdToken param, LX_Arg_List& list) {
  const void* w = list.next();
  const std::uintptr_t v = word_of(w);
  if (v == kEnd || v == kSep) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", caller, LX_Token_Text(param));
    return nullptr;
  }
  // An answer written through a token would overwrite the keyword table.
  if (LX_Is_Token(w)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_PTR", caller, LX_Token_Text(param));
    return nullptr;
  }
  return const_cast<void*>(w);
}

// Alpha is left out, because the caller's colour has room for three floats only.
void LX_Retrieve_Color(void* result, const LX_RGBA* colour) {
  const float rgb[3] = {colour->r, colour->g, colour->b};
  std::memcpy(result, rgb, sizeof rgb);
}

void LX_Retrieve_Vector(void* result, const LdVector* vector) {
  const float xyz[3] = {vector->x, vector->y, vector->z};
  std::memcpy(result, xyz, sizeof xyz);
}

int LX_Retrieve_Enabled_OnOff(const char* caller, std::int16_t flag, LdToken param, LX_Arg_List& list) {
  if (LX_Scene_Verbose_Parsing()) Lx_Report_Error(LX_INFO, "INFO_PARSING_ENABLED", caller);
  const void* w = list.next();
  if (word_of(w) == kEnd || word_of(w) == kSep) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", caller, LX_Token_Text(param));
    return 1;
  }
  LX_Check_Against_Expected_Token(caller, Lt_ENABLED, w);  // reported; the inquiry goes on
  void* result = LX_Get_Inquiry_Data_Ptr(caller, param, list);
  if (!result) return 1;
  // The answer is a token, so the caller's address must have room for a pointer, not a number.
  const LdToken answer = flag ? Lt_ON : Lt_OFF;
  std::memcpy(result, &answer, sizeof answer);
  return 0;
}

// Keeps a null token out of the printf arguments of reports.
const char* LX_Token_Text(LdToken token) { return token ? token : "(none)"; }
