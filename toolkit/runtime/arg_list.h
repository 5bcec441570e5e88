// The argument lists of the Lx_ calls: a cursor over the list's words, the
// list grammar (token, values, separator, ..., end), skipping after an
// unknown token, and the inquiry answers written through result addresses.
//
// A call reads its list like this:
//
//   int Lx_Example(LdToken token, ...) {
//     va_list ap;
//     va_start(ap, token);
//     LX_Arg_List list(token, ap);
//     int status = lx_example(list);  // the loop of LX_Next_Option / LX_After_Values
//     va_end(ap);
//     return status;
//   }
#pragma once
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/api/lx_arguments.h"
#include "toolkit/runtime/api/lx_tokens.h"

// Where a list's words come from. Only compiled code can hand over raw
// addresses (callbacks, node pointers, client records); a list built from
// file or script data holds nothing but tokens and its own copies of texts
// and numbers.
enum class LX_Arg_Origin : std::uint8_t { compiled, data };

// The cursor: each word is one pointer-sized value.
class LX_Arg_List {
 public:
  // The variadic tail of a call, read from ap.
  explicit LX_Arg_List(va_list ap);
  // The same, when the call's last named parameter is the list's first word.
  LX_Arg_List(const void* first, va_list ap);
  // A list written out by compiled code (tests, the toolkit itself).
  LX_Arg_List(std::initializer_list<const void*> words);
  // The same from words gathered at run time (a table of lists).
  explicit LX_Arg_List(std::span<const void* const> words);
  LX_Arg_List(const LX_Arg_List&) = delete;
  LX_Arg_List& operator=(const LX_Arg_List&) = delete;
  ~LX_Arg_List();

  // The next word. A built list reads Lt_CMDEND past its last word.
  const void* next();
  bool compiled() const { return origin_ == LX_Arg_Origin::compiled; }

 private:
  friend class LX_Data_Arg_List;
  LX_Arg_List(std::vector<const void*> words, LX_Arg_Origin origin);

  va_list ap_;
  bool has_va_ = false;
  const void* first_ = nullptr;
  bool first_pending_ = false;
  std::vector<const void*> words_;
  std::size_t at_ = 0;
  LX_Arg_Origin origin_ = LX_Arg_Origin::compiled;
};

// A list made from file or script data. Every value is the list's own copy,
// at least as large as the largest fixed-size value a parser reads (a
// matrix), so no parser reads past it; there is no way to add an address.
class LX_Data_Arg_List {
 public:
  // A keyword token; anything that is not a token goes in as an empty text.
  LX_Data_Arg_List& token(LdToken token);
  LX_Data_Arg_List& text(std::string_view text);
  LX_Data_Arg_List& number(float value);
  LX_Data_Arg_List& integer(std::int32_t value);
  // Several floats in one value: a vector, colour, matrix or float array.
  LX_Data_Arg_List& numbers(std::span<const float> values);
  LX_Data_Arg_List& separator();
  // A cursor over the words so far and a closing Lt_CMDEND. The cursor
  // points into this object, which must outlive it.
  LX_Arg_List list() const;

 private:
  const void* keep(const void* bytes, std::size_t size);
  std::vector<const void*> words_;
  std::deque<std::vector<double>> values_;
};

// True when value is neither the end, nor the separator, nor a token: an
// address where the parsers accept one.
bool LX_Is_Real_Pointer(const void* value);
// A word for a message: the end, a separator, a keyword, or "a value"
// (a word that may point at a number is never read as text).
std::string LX_Describe_Word(const void* value);
// A token's text for a message; "(none)" for a null token.
const char* LX_Token_Text(LdToken token);

// Results of the list-grammar steps.
enum LX_List_Step : int {
  LX_LIST_END = 0,     // the list is over
  LX_LIST_MORE = 1,    // a token follows (or was read)
  LX_LIST_FAILED = 2,  // reported; the call fails
};

// Reads the next option token, passing over stray separators: LX_LIST_MORE
// with *token set, LX_LIST_END, or LX_LIST_FAILED when the word is no token.
int LX_Next_Option(const char* caller, LX_Arg_List& list, LdToken* token);
// After a token's values: LX_LIST_END at the end, LX_LIST_MORE at a
// separator, else ERR_CMDSEP_EXPECTED and LX_LIST_FAILED.
int LX_After_Values(const char* caller, LX_Arg_List& list, LdToken token);
// Calls of one token: 0 when the list ends here, else ERR_CMDEND_EXPECTED, 1.
int LX_Expect_End(const char* caller, LX_Arg_List& list, LdToken token);
// Calls of fixed arguments only: 0 when the list ends here, else
// ERR_CMDEND_EXPECTED2, 1.
int LX_Expect_End2(const char* caller, LX_Arg_List& list);

// ERR_BAD_TOKEN2 for a token the call does not take, then drops words up to
// and including the next separator (0: go on) or end (1: the call fails).
int LX_ShowError_And_SkiptoNext(const char* caller, LdToken token, LX_Arg_List& list);
// 0 when value is the expected token; 1 after a report otherwise.
int LX_Check_Against_Expected_Token(const char* caller, LdToken expected, const void* value);

// The next word as an inquiry's result address; null after a report when
// the list ends there or a token stands there.
void* LX_Get_Inquiry_Data_Ptr(const char* caller, LdToken param, LX_Arg_List& list);
// Three floats (r, g, b or x, y, z) to a result address.
void LX_Retrieve_Color(void* result, const LX_RGBA* colour);
void LX_Retrieve_Vector(void* result, const LdVector* vector);
// Lt_ENABLED, then a result address that receives Lt_ON or Lt_OFF.
int LX_Retrieve_Enabled_OnOff(const char* caller, std::int16_t flag, LdToken param, LX_Arg_List& list);
